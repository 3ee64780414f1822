#pragma once

#include <QString>

#include <functional>

// Where the hosted-service client writes its log lines: type 1 lines always
// matter, type 0 are information. Callers pass texts that are already masked.
namespace ServiceLog {

using Sink = std::function<void(int type, const QString &line)>;

void write(int type, const QString &line); // the log file
void console(const QString &line);         // the console log (standard error)
// Points the log at the program's logger; an empty sink restores the default.
void setSink(Sink fileSink, Sink consoleSink = {});

} // namespace ServiceLog
