#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace platform {

// Parts of the program that only some windows need live in modules of their
// own, loaded the first time they are used, so the tray starts without
// their libraries.

// Where the module file `fileName` is looked for, in order: only the file
// that `overrideVariable` names when that variable is set; else beside the
// executable, under ../lib/korvel (installed), and at `buildPath` (where
// the build put it, for runs from the build tree; may be empty).
QStringList moduleSearchPaths(const QString &fileName, const char *overrideVariable,
                              const QString &buildPath);

// Loads the first of `paths` that exists with QPluginLoader and answers its
// root object (the module stays loaded). Null when none exists or the
// module cannot be loaded; `error` then names `what`, the module file and
// the files tried, or the loader's reason.
QObject *loadPluginModule(const QStringList &paths, const QString &what, QString *error);

// "<fileName> is not <what>."
QString notTheModule(const QString &fileName, const QString &what);

// The module `fileName` (looked for as moduleSearchPaths says) as the
// interface it offers (a Q_DECLARE_INTERFACE). Null when it cannot be
// loaded or offers another interface; `error` then says which, naming the
// module as `what` ("the print module").
template <typename Interface>
Interface *loadModuleInterface(const QString &fileName, const char *overrideVariable,
                               const QString &buildPath, const QString &what, QString *error) {
  QString reason;
  QObject *root = loadPluginModule(moduleSearchPaths(fileName, overrideVariable, buildPath),
                                   what.left(1).toUpper() + what.mid(1), &reason);
  auto *found = qobject_cast<Interface *>(root);
  if (root && !found)
    reason = notTheModule(fileName, what);
  if (!found && error)
    *error = reason;
  return found;
}

} // namespace platform
