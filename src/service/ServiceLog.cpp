#include "service/ServiceLog.h"

#include "ui/LogRedaction.h"

#include <QLoggingCategory>

#include <cstdio>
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
  if (sink) {
    sink(0, line);
    return;
  }
  // Standard error is the console log once the logger has redirected it.
  // The line is masked once more, in case a caller missed a secret.
  const QByteArray text = (LogRedaction::redact(line) + QLatin1Char('\n')).toUtf8();
  static std::mutex consoleMutex;
  std::lock_guard lock(consoleMutex);
  std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
  std::fflush(stderr);
}

void setSink(Sink file, Sink cons) {
  std::lock_guard lock(mutex);
  fileSink = std::move(file);
  consoleSink = std::move(cons);
}

} // namespace ServiceLog
