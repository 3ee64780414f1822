// Screen recording at 1080p30 under X (run it under Xvfb): achieved frame
// rate, dropped frames, CPU use, A/V offset at the end and start latency of
// Korvel's engine, beside `ffmpeg -f x11grab` at the same settings in the
// same run. Usage: bench_recording [seconds=30]. A moving test pattern is
// drawn by a child process so its drawing is not counted.
#include "recording/RecorderEngine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdio>

extern "C" recording::CaptureEngine *korvel_recorder_engine();

namespace {

double cpuSeconds(int who) {
  rusage r{};
  getrusage(who, &r);
  return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

class MovingPattern : public QWidget {
public:
  MovingPattern() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {
    setGeometry(0, 0, 1920, 1080);
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer_.setInterval(16);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      ++t_;
      update();
    });
    timer_.start();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    const QColor bars[] = {Qt::red, Qt::green, Qt::yellow, Qt::blue, Qt::magenta, Qt::cyan};
    for (int i = 0; i < 6; ++i)
      p.fillRect(i * 320, 0, 320, 1080, bars[i]);
    p.fillRect((t_ * 7) % 1920, 300, 200, 200, Qt::black);
    p.fillRect(0, (t_ * 5) % 1080, 1920, 40, Qt::white);
    p.setPen(Qt::black);
    p.setFont(QFont("Sans", 48));
    p.drawText(100, 1000, QString::number(t_));
  }

private:
  QTimer timer_;
  int t_ = 0;
};

recording::MediaInput screen(int fps) {
  return {"x11grab",
          qEnvironmentVariable("DISPLAY"),
          {{"video_size", "1920x1080"}, {"framerate", QString::number(fps)}, {"draw_mouse", "1"}}};
}

recording::MediaInput sound() {
  if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
    return {"pulse", "default", {}};
  return {"lavfi", "sine=frequency=440:sample_rate=48000,arealtime", {}};
}

} // namespace

int main(int argc, char **argv) {
  if (argc > 1 && QString(argv[1]) == "--pattern") {
    QApplication app(argc, argv);
    MovingPattern w;
    w.show();
    return app.exec();
  }
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? QString(argv[1]).toInt() : 30;
  const int fps = 30;
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::printf("bench_recording: needs an X display (run under xvfb-run)\n");
    return 0;
  }
  QProcess pattern;
  pattern.start(QCoreApplication::applicationFilePath(), {"--pattern"});
  pattern.waitForStarted();
  QThread::msleep(1500);
  QTemporaryDir dir;

  // Korvel's engine.
  auto session = korvel_recorder_engine()->createSession();
  std::atomic<bool> done{false};
  QString finishError;
  session->setCallbacks({nullptr,
                         [&](const QString &, const QString &e) {
                           finishError = e;
                           done = true;
                         },
                         nullptr});
  QString error;
  if (!session->setVideoInput(screen(fps), &error) || !session->setAudioInput(sound(), &error)) {
    std::printf("bench_recording: %s\n", qPrintable(error));
    return 1;
  }
  session->startRunning();
  QThread::msleep(300);
  const double cpu0 = cpuSeconds(RUSAGE_SELF);
  QElapsedTimer wall;
  wall.start();
  if (!session->startRecording(dir.filePath("korvel.mov"), {fps, false}, &error)) {
    std::printf("bench_recording: %s\n", qPrintable(error));
    return 1;
  }
  QThread::msleep(seconds * 1000);
  session->stopRecording();
  while (!done)
    QThread::msleep(10);
  const double elapsed = wall.nsecsElapsed() / 1e9;
  const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
  const recording::RecordingStats s = session->stats();
  session.reset();

  std::printf("bench_recording: %d s of 1920x1080 at %d fps, x264 veryfast crf 23 + AAC\n", seconds,
              fps);
  std::printf("  korvel engine : %.2f fps achieved, %lld dropped, CPU %.2f cores, "
              "A/V offset at end %+.3f s, start latency %.1f ms%s\n",
              s.framesWritten / s.videoSeconds, s.framesDropped, cpu / elapsed,
              s.audioSeconds - s.videoSeconds, s.firstFrameLatencyUs / 1000.0,
              finishError.isEmpty() ? "" : qPrintable(" (error: " + finishError + ")"));

  // ffmpeg's own x11grab at the same settings.
  const double child0 = cpuSeconds(RUSAGE_CHILDREN);
  QProcess ff;
  QStringList args = {"-hide_banner",
                      "-nostats",
                      "-y",
                      "-f",
                      "x11grab",
                      "-framerate",
                      QString::number(fps),
                      "-video_size",
                      "1920x1080",
                      "-draw_mouse",
                      "1",
                      "-i",
                      qEnvironmentVariable("DISPLAY")};
  const recording::MediaInput a = sound();
  args << "-f" << a.format << "-i" << a.url << "-c:v"
       << "libx264"
       << "-preset"
       << "veryfast"
       << "-crf"
       << "23"
       << "-pix_fmt"
       << "yuv420p"
       << "-c:a"
       << "aac"
       << "-t" << QString::number(seconds) << "-stats_period"
       << "1"
       << "-progress"
       << "pipe:1" << dir.filePath("ffmpeg.mov");
  QElapsedTimer ffWall;
  ffWall.start();
  ff.start("ffmpeg", args);
  ff.waitForFinished((seconds + 60) * 1000);
  const double ffElapsed = ffWall.nsecsElapsed() / 1e9;
  const QString progress = QString::fromUtf8(ff.readAllStandardOutput());
  const auto last = [&](const char *key) {
    const auto matches = QRegularExpression(QString("%1=([0-9.]+)").arg(key)).globalMatch(progress);
    QString v;
    for (auto it = matches; it.hasNext();)
      v = it.next().captured(1);
    return v.toDouble();
  };
  const double ffCpu = cpuSeconds(RUSAGE_CHILDREN) - child0;
  std::printf(
      "  ffmpeg x11grab: %.2f fps achieved, %.0f dropped, %.0f duplicated, CPU %.2f cores\n",
      last("frame") / seconds, last("drop_frames"), last("dup_frames"), ffCpu / ffElapsed);
  pattern.kill();
  pattern.waitForFinished();
  return 0;
}
