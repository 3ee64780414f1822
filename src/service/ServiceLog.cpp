#include "service/ServiceLog.h"

#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcService, "korvel.service", QtWarningMsg)

namespace ServiceLog {
namespace {
std::mutex mutex;
Sink fileSink;
Sink consoleSink;
} // namespace

void write(int type, const QString &line) {
  Sink sink;
  {
    std::lock_guard lock(mutex);
    sink = fileSink;
  }
  if (sink)
    sink(type, line);
  else if (type == 1)
    qCInfo(lcService).noquote() << line;
  else
    qCDebug(lcService).noquote() << line;
}

void console(const QString &line) {
  Sink sink;
  {
    std::lock_guard lock(mutex);
    sink = consoleSink;
  }
  if (sink)
    sink(0, line);
  else
    qCDebug(lcService).noquote() << line;
}

void setSink(Sink file, Sink cons) {
  std::lock_guard lock(mutex);
  fileSink = std::move(file);
  consoleSink = std::move(cons);
}

} // namespace ServiceLog
