// Screen recording under X (run it under Xvfb with a 4K screen to get both
// sizes: xvfb-run -a -s '-screen 0 3840x2160x24' bench_recording): Korvel's
// engine beside `ffmpeg -f x11grab` at the same settings (30 fps, x264
// veryfast crf 23, AAC), alternating over several rounds in the same run,
// at 1920x1080 and, when the screen is large enough, 3840x2160.
//
// Each movie is decoded in full and its frames hashed: "unique fps" counts
// the frames that differ from the one before (a moving pattern changes at
// 60 Hz, so every frame that was really grabbed differs; repeats are frames
// the recorder filled in). Also: dropped frames, CPU cores (all threads of
// the recorder while it records), the sound's offset against the picture at
// the end, and bytes. Goal: 30 unique fps at 1080p with under 1 core, and no
// more CPU than ffmpeg's x11grab.
//
// Usage: bench_recording [seconds per round=10] [rounds=3]. A child process
// draws the pattern, so its drawing is not counted.
#include "recording/RecorderEngine.h"

#include "../BenchReference.h"
#include "../BenchStats.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>

extern "C" recording::CaptureEngine *korvel_recorder_engine();

namespace {

double selfCpuSeconds() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Full-screen bars with a moving square, a moving line and a frame counter,
// redrawn at 60 Hz.
class MovingPattern : public QWidget {
public:
  MovingPattern() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {
    setGeometry(QGuiApplication::primaryScreen()->geometry());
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
    const int w = width(), h = height();
    for (int i = 0; i < 6; ++i)
      p.fillRect(i * w / 6, 0, w / 6 + 1, h, bars[i]);
    p.fillRect((t_ * 7) % w, h / 4, 200, 200, Qt::black);
    p.fillRect(0, (t_ * 5) % h, w, 40, Qt::white);
    p.setPen(Qt::black);
    p.setFont(QFont("Sans", 48));
    p.drawText(100, 1000, QString::number(t_));
  }

private:
  QTimer timer_;
  int t_ = 0;
};

struct Setting {
  QSize size;
  int fps = 30;
};

recording::MediaInput screen(const Setting &s) {
  return {"x11grab",
          qEnvironmentVariable("DISPLAY"),
          {{"video_size", QStringLiteral("%1x%2").arg(s.size.width()).arg(s.size.height())},
           {"framerate", QString::number(s.fps)},
           {"draw_mouse", "1"}}};
}

recording::MediaInput sound() {
  if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
    return {"pulse", "default", {}};
  return {"lavfi", "sine=frequency=440:sample_rate=48000,arealtime", {}};
}

// What a movie holds, read back: frames, frames that differ from the one
// before, its streams' durations, whether it decodes without an error.
struct Movie {
  bool decodes = false;
  qint64 bytes = 0;
  int frames = 0;
  int unique = 0;
  double videoSeconds = 0;
  double audioSeconds = 0;
};

Movie readBack(const QString &path) {
  Movie m;
  m.bytes = QFileInfo(path).size();
  QByteArray hashes;
  const bench::Run decode = bench::spawn(
      {"ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-f", "framemd5", "-"}, &hashes);
  m.decodes = decode.ok;
  QByteArray previous;
  for (const QByteArray &line : hashes.split('\n')) {
    if (line.startsWith('#') || line.trimmed().isEmpty())
      continue;
    const QByteArray hash = line.split(',').last().trimmed();
    ++m.frames;
    if (hash != previous)
      ++m.unique;
    previous = hash;
  }
  QByteArray probe;
  bench::spawn({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type,duration", "-of",
                "json", path},
               &probe);
  for (const QJsonValue v : QJsonDocument::fromJson(probe).object().value("streams").toArray()) {
    const QJsonObject s = v.toObject();
    const double d = s.value("duration").toString().toDouble();
    if (s.value("codec_type").toString() == "video")
      m.videoSeconds = d;
    else if (s.value("codec_type").toString() == "audio")
      m.audioSeconds = d;
  }
  return m;
}

struct Round {
  bool ok = false;
  Movie movie;
  double cores = 0;
  double dropped = 0;
  QString error;
};

Round recordWithKorvel(const Setting &s, int seconds, const QString &path) {
  Round r;
  auto session = korvel_recorder_engine()->createSession();
  std::atomic<bool> done{false};
  session->setCallbacks({nullptr,
                         [&](const QString &, const QString &e) {
                           r.error = e;
                           done = true;
                         },
                         nullptr});
  QString error;
  if (!session->setVideoInput(screen(s), &error) || !session->setAudioInput(sound(), &error)) {
    r.error = error;
    return r;
  }
  session->startRunning();
  QThread::msleep(300);
  const double cpu0 = selfCpuSeconds();
  QElapsedTimer wall;
  wall.start();
  if (!session->startRecording(path, {s.fps, false}, &error)) {
    r.error = error;
    return r;
  }
  QThread::msleep(seconds * 1000);
  session->stopRecording();
  while (!done)
    QThread::msleep(10);
  r.cores = (selfCpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9);
  r.dropped = double(session->stats().framesDropped);
  session.reset();
  r.movie = readBack(path);
  r.ok = r.error.isEmpty() && r.movie.decodes;
  return r;
}

Round recordWithFfmpeg(const Setting &s, int seconds, const QString &path) {
  Round r;
  const recording::MediaInput a = sound();
  QStringList args = {
      "ffmpeg",      "-hide_banner",
      "-loglevel",   "error",
      "-nostats",    "-y",
      "-f",          "x11grab",
      "-framerate",  QString::number(s.fps),
      "-video_size", QStringLiteral("%1x%2").arg(s.size.width()).arg(s.size.height()),
      "-draw_mouse", "1",
      "-i",          qEnvironmentVariable("DISPLAY"),
      "-f",          a.format,
      "-i",          a.url,
      "-c:v",        "libx264",
      "-preset",     "veryfast",
      "-crf",        "23",
      "-pix_fmt",    "yuv420p",
      "-c:a",        "aac",
      "-t",          QString::number(seconds),
      "-progress",   "pipe:1",
      path};
  QByteArray progress;
  const bench::Run run = bench::spawn(args, &progress);
  r.cores = run.seconds > 0 ? run.cpuSeconds / run.seconds : 0;
  const auto last = [&](const char *key) {
    QString v;
    for (auto it = QRegularExpression(QString("%1=([0-9.]+)").arg(key))
                       .globalMatch(QString::fromUtf8(progress));
         it.hasNext();)
      v = it.next().captured(1);
    return v.toDouble();
  };
  r.dropped = last("drop_frames") + last("dup_frames");
  r.movie = readBack(path);
  r.ok = run.ok && r.movie.decodes;
  if (!run.ok)
    r.error = QStringLiteral("ffmpeg failed");
  return r;
}

double uniqueFps(const Round &r) {
  return r.movie.videoSeconds > 0 ? r.movie.unique / r.movie.videoSeconds : 0;
}

void report(const char *who, const QList<Round> &rounds) {
  std::vector<double> fps, cores, dropped, offset, mib;
  int frames = 0, unique = 0;
  for (const Round &r : rounds) {
    fps.push_back(uniqueFps(r));
    cores.push_back(r.cores);
    dropped.push_back(r.dropped);
    offset.push_back(r.movie.audioSeconds - r.movie.videoSeconds);
    mib.push_back(r.movie.bytes / 1048576.0);
    frames += r.movie.frames;
    unique += r.movie.unique;
  }
  std::printf("  %-15s unique fps %5.1f (median; %d of %d frames differ from the one before), "
              "dropped or repeated %4.0f, CPU %.2f cores, A/V offset at end %+.3f s, %.1f MiB\n",
              who, median(fps), unique, frames, median(dropped), median(cores), median(offset),
              median(mib));
}

} // namespace

int main(int argc, char **argv) {
  if (argc > 1 && QString(argv[1]) == "--pattern") {
    QApplication app(argc, argv);
    MovingPattern w;
    w.show();
    return app.exec();
  }
  QGuiApplication app(argc, argv);
  const int seconds = argc > 1 ? qMax(2, QString(argv[1]).toInt()) : 10;
  const int rounds = argc > 2 ? qMax(1, QString(argv[2]).toInt()) : 3;
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    std::printf("bench_recording: needs an X display (run under xvfb-run)\n");
    return 0;
  }
  const QSize screenSize = QGuiApplication::primaryScreen()->size();
  QList<Setting> settings = {{QSize(1920, 1080)}};
  if (screenSize.width() >= 3840 && screenSize.height() >= 2160)
    settings << Setting{QSize(3840, 2160)};

  QProcess pattern;
  pattern.start(QCoreApplication::applicationFilePath(), {"--pattern"});
  pattern.waitForStarted();
  QThread::msleep(1500);
  QTemporaryDir dir;

  std::printf("bench_recording: %d rounds of %d s, alternating, x264 veryfast crf 23 + AAC, "
              "screen %dx%d, %d cores here\n",
              rounds, seconds, screenSize.width(), screenSize.height(),
              QThread::idealThreadCount());
  bool allOk = true;
  for (const Setting &s : settings) {
    QList<Round> korvel, ffmpeg;
    for (int i = 0; i < rounds; ++i) {
      korvel << recordWithKorvel(s, seconds, dir.filePath(QStringLiteral("korvel%1.mov").arg(i)));
      ffmpeg << recordWithFfmpeg(s, seconds, dir.filePath(QStringLiteral("ffmpeg%1.mov").arg(i)));
      for (const Round *r : {&korvel.last(), &ffmpeg.last()})
        if (!r->ok) {
          allOk = false;
          std::printf("  round %d failed: %s\n", i + 1, qPrintable(r->error));
        }
    }
    std::printf("%dx%d at %d fps:\n", s.size.width(), s.size.height(), s.fps);
    report("korvel engine", korvel);
    report("ffmpeg x11grab", ffmpeg);
    std::vector<double> kf, ff, kc, fc;
    for (const Round &r : korvel) {
      kf.push_back(uniqueFps(r));
      kc.push_back(r.cores);
    }
    for (const Round &r : ffmpeg) {
      ff.push_back(uniqueFps(r));
      fc.push_back(r.cores);
    }
    reportPair("  CPU while recording (median)", "cores", median(kc), median(fc), Goal::RatioAtMost,
               1.0);
    if (s.size == QSize(1920, 1080)) {
      std::printf("  unique fps (median): korvel %.1f, ffmpeg %.1f\n", median(kf), median(ff));
      const bool met = median(kf) >= 29.5 && median(kc) < 1.0 && median(kc) <= median(fc);
      std::printf("  goal: 30 unique fps with under 1 core and at most ffmpeg's CPU: %s\n",
                  met ? "met" : "NOT MET");
    }
  }
  pattern.kill();
  pattern.waitForFinished();
  return allOk ? 0 : 1;
}
