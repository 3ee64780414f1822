#pragma once

// A sound server of a test's own: PulseAudio with one null sink, reached
// through PULSE_SERVER while the object lives. What is played on it can be
// recorded from the sink's monitor with parec; the monitor is also the
// server's default source (a microphone), fed by `extraModules` such as
// "module-sine sink=korvel_null frequency=440".

#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace testing_support {

class PrivateSoundServer {
public:
  static constexpr const char *kSink = "korvel_null";

  // False (with the reason) when no server can run here.
  bool start(QString *why, const QStringList &extraModules = {}) {
    const QString exe = QStandardPaths::findExecutable("pulseaudio");
    if (exe.isEmpty()) {
      *why = "no pulseaudio program on this machine";
      return false;
    }
    if (!dir_.isValid()) {
      *why = "no temporary folder for the server";
      return false;
    }
    socket_ = dir_.filePath("native");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", dir_.path());
    env.insert("HOME", dir_.path());
    env.remove("DISPLAY");
    env.remove("PULSE_SERVER");
    server_.setProcessEnvironment(env);
    server_.setProgram(exe);
    server_.setArguments({"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                          "--disallow-module-loading=no", "-L",
                          "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1",
                          "-L", QString("module-null-sink sink_name=%1").arg(kSink)});
    QStringList arguments = server_.arguments();
    for (const QString &module : extraModules)
      arguments << "-L" << module;
    server_.setArguments(arguments);
    server_.start();
    if (!server_.waitForStarted(3000) || !waitUntil([&] { return QFile::exists(socket_); })) {
      *why = "the pulseaudio server did not start: " + server_.readAllStandardError();
      return false;
    }
    if (qEnvironmentVariableIsSet("PULSE_SERVER"))
      previous_ = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", address().toUtf8());
    pointedAt_ = true;
    return true;
  }

  QString address() const { return "unix:" + socket_; }

  // Records the sink's monitor as s16le stereo at 48 kHz into `file`;
  // true once the recording runs.
  bool startRecording(const QString &file) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PULSE_SERVER", address());
    recorder_.setProcessEnvironment(env);
    recorder_.start("parec", {"-d", QString(kSink) + ".monitor", "--raw", "--format=s16le",
                              "--rate=48000", "--channels=2", "--latency-msec=20", file});
    return recorder_.waitForStarted(3000) && waitUntil([&] { return QFileInfo(file).size() > 0; });
  }
  void stopRecording() { end(recorder_); }

  ~PrivateSoundServer() {
    if (pointedAt_ && previous_) // the caller's server again, had it one
      qputenv("PULSE_SERVER", *previous_);
    else if (pointedAt_)
      qunsetenv("PULSE_SERVER");
    end(recorder_);
    end(server_);
  }

private:
  static void end(QProcess &p) {
    if (p.state() == QProcess::NotRunning)
      return;
    p.terminate();
    if (!p.waitForFinished(3000))
      p.kill();
    p.waitForFinished(1000);
  }

  QTemporaryDir dir_{"/tmp/korvel-pulse-XXXXXX"}; // a socket path must stay short
  QString socket_;
  QProcess server_;
  QProcess recorder_;
  std::optional<QByteArray> previous_;
  bool pointedAt_ = false; // PULSE_SERVER was set to this server
};

} // namespace testing_support
