#include "recording/RecorderEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace recording {
namespace {

CaptureEngine *installed = nullptr;
CaptureEngine *loaded = nullptr;
QString loadError;

} // namespace

QStringList moduleSearchPaths() {
  QStringList paths;
  const QString override = qEnvironmentVariable("KORVEL_RECORDER_MODULE");
  if (!override.isEmpty())
    return {override};
  const QString appDir = QCoreApplication::applicationDirPath();
  paths << appDir + "/" + kModuleFileName;
  paths << QDir::cleanPath(appDir + "/../lib/korvel/" + kModuleFileName);
  // Where the build puts it, for runs from the build tree.
  paths << QStringLiteral(KORVEL_RECORDER_BUILD_PATH);
  return paths;
}

CaptureEngine *loadEngineModule(const QStringList &paths, QString *error) {
  QStringList tried;
  for (const QString &path : paths) {
    if (!QFileInfo::exists(path)) {
      tried << path;
      continue;
    }
    // The module stays loaded when `lib` goes (only unload() would drop it):
    // sessions and their threads live in the module.
    QLibrary lib(path);
    using Entry = CaptureEngine *(*)();
    auto entry = reinterpret_cast<Entry>(lib.resolve(kModuleEntry));
    if (!entry) {
      if (error)
        *error = QCoreApplication::translate("recording",
                                             "The recording module %1 could not be loaded: %2")
                     .arg(path, lib.errorString());
      return nullptr;
    }
    return entry();
  }
  if (error)
    *error = QCoreApplication::translate("recording",
                                         "The recording module (%1) is missing; looked in %2.")
                 .arg(QString::fromLatin1(kModuleFileName), tried.join(", "));
  return nullptr;
}

CaptureEngine *engine(QString *error) {
  if (installed)
    return installed;
  if (!loaded && loadError.isEmpty())
    loaded = loadEngineModule(moduleSearchPaths(), &loadError);
  if (!loaded && error)
    *error = loadError;
  return loaded;
}

void setEngine(CaptureEngine *e) {
  installed = e;
  if (!e)
    loadError.clear(); // look again on the next call
}

} // namespace recording
