// Fuzz target: the crash-report reader of the next start. The report and
// its marker sit in a folder of the user's; whatever they hold must be read
// or ignored without crashing, and never lead outside the folder.

#include "preferences/CrashHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>

namespace {
QString g_folder;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  static QCoreApplication *app = new QCoreApplication(*argc, *argv);
  (void)app;
  g_folder = QDir::tempPath() +
             QStringLiteral("/korvel-fuzz-crash-%1").arg(QCoreApplication::applicationPid());
  QDir().mkpath(g_folder);
  return 0;
}

// The input is the marker's text, a newline, then the report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const qsizetype cut = bytes.indexOf('\n');
  const QByteArray marker = cut < 0 ? bytes : bytes.left(cut);
  const QByteArray report = cut < 0 ? QByteArray() : bytes.mid(cut + 1);
  {
    QFile m(g_folder + QStringLiteral("/.crash-pending"));
    if (!m.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return 0;
    m.write(marker);
    QFile r(g_folder + QStringLiteral("/Korvel_1.crash"));
    if (!r.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return 0;
    r.write(report);
  }
  const auto crash = CrashHandler::pendingCrash(g_folder);
  if (crash) {
    if (!crash->reportPath.startsWith(g_folder + QLatin1Char('/')) ||
        crash->reportPath.mid(g_folder.size() + 1).contains(QLatin1Char('/')))
      __builtin_trap(); // the marker led outside the folder
    (void)CrashHandler::logText(*crash);
  }
  return 0;
}
