/*
 * Finds a plugin file among candidate paths and loads it, turning a failure into a translated
 * text. moduleSearchPaths builds the list; loadPluginModule walks it to the first file that
 * exists, and loading that one settles the result.
 */
#include "platform/PluginModules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace platform {

QStringList moduleSearchPaths(const QString &fileName, const char *overrideVariable,
                              const QString &buildPath) {
  const QString override = qEnvironmentVariable(overrideVariable);
  // A variable set to an empty text counts as not set.
  if (!override.isEmpty())
    return {override};
  const QString appDir = QCoreApplication::applicationDirPath();
  // For a program in /opt/app/bin, the second path is cleaned to /opt/app/lib/korvel/ plus the
  // file name.
  QStringList paths{appDir + QLatin1Char('/') + fileName,
                    QDir::cleanPath(appDir + QLatin1String("/../lib/korvel/") + fileName)};
  if (!buildPath.isEmpty() && !paths.contains(buildPath))
    paths << buildPath;
  return paths;
}

QObject *loadPluginModule(const QStringList &paths, const QString &what, QString *error) {
  QStringList tried;
  for (const QString &path : paths) {
    if (!QFileInfo::exists(path)) {
      tried << path;
      continue;
    }
    // Destroying a QPluginLoader does not unload its plugin, so the root object outlives this
    // scope.
    QPluginLoader loader(path);
    if (QObject *root = loader.instance())
      return root;
    if (error)
      *error = QCoreApplication::translate("platform", "%1 (%2) could not be loaded: %3")
                   .arg(what, path, loader.errorString());
    // A file that exists but does not load ends the search, so its own reason is reported and
    // later paths are not tried.
    return nullptr;
  }
  if (error)
    *error = QCoreApplication::translate("platform", "%1 is missing: no %2 in %3.")
                 .arg(what, paths.isEmpty() ? QString() : QFileInfo(paths.first()).fileName(),
                      tried.join(QLatin1String(", ")));
  return nullptr;
}

QString notTheModule(const QString &fileName, const QString &what) {
  return QCoreApplication::translate("platform", "%1 is not %2.").arg(fileName, what);
}

} // namespace platform
