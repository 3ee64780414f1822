#pragma once

// The media benches' reference side: the workloads they share (made once
// with the ffmpeg tool, kept in a folder between runs), child processes
// timed with their CPU and peak memory, and picture-quality figures.
// Header-only: each bench is one executable.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace bench {

// One child process: wall time, CPU of all its threads, peak memory.
struct Run {
  bool ok = false;
  double seconds = 0;
  double cpuSeconds = 0; // user + system, all threads
  double peakMiB = 0;
};

// Runs a program as a child; its standard output goes to `out` when given.
inline Run spawn(const QStringList &argv, QByteArray *out = nullptr) {
  std::vector<QByteArray> bytes;
  for (const QString &a : argv)
    bytes.push_back(a.toLocal8Bit());
  std::vector<char *> args;
  for (QByteArray &b : bytes)
    args.push_back(b.data());
  args.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out && pipe(pipeFds) == 0) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  }
  QElapsedTimer clock;
  clock.start();
  pid_t pid = 0;
  Run run;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (pipeFds[1] >= 0)
    close(pipeFds[1]);
  if (rc != 0) {
    if (pipeFds[0] >= 0)
      close(pipeFds[0]);
    return run;
  }
  if (out && pipeFds[0] >= 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
      out->append(buffer, n);
    close(pipeFds[0]);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0)
    return run;
  run.seconds = double(clock.nsecsElapsed()) / 1e9;
  run.peakMiB = double(usage.ru_maxrss) / 1024.0;
  run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

inline QStringList ffmpegTool(const QStringList &args) {
  return QStringList{"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"} + args;
}

inline bool ffmpeg(const QStringList &args) {
  return spawn(ffmpegTool(args)).ok;
}

// The 60 s 1080p30 movie with a 440 Hz tone, a key frame every 10 s: the
// export and conversion workload.
inline QString referenceMovie(const QString &dir) {
  QDir().mkpath(dir);
  const QString path = dir + "/movie-1080p-60s.mp4";
  if (QFileInfo::exists(path) ||
      ffmpeg({"-f",   "lavfi",   "-i",       "testsrc2=size=1920x1080:rate=30:duration=60",
              "-f",   "lavfi",   "-i",       "sine=frequency=440:sample_rate=44100:duration=60",
              "-c:v", "libx264", "-preset",  "veryfast",
              "-g",   "300",     "-pix_fmt", "yuv420p",
              "-c:a", "aac",     "-b:a",     "128k",
              path}))
    return path;
  return {};
}

// 20 frames at 1920x1080 (10 photo-like, 10 screen-like) as
// frames/f01.png .. f20.png, and the 400x300 overlay picture.
inline bool referencePictures(const QString &dir) {
  QDir().mkpath(dir + "/frames");
  bool ok = true;
  if (!QFile::exists(dir + "/frames/f20.png")) {
    ok &= ffmpeg({"-f", "lavfi", "-i", "mandelbrot=size=1920x1080:rate=1", "-frames:v", "10",
                  "-start_number", "1", dir + "/frames/f%02d.png"});
    ok &= ffmpeg({"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=1", "-frames:v", "10",
                  "-start_number", "11", dir + "/frames/f%02d.png"});
  }
  if (!QFile::exists(dir + "/overlay.png"))
    ok &= ffmpeg({"-f", "lavfi", "-i", "color=c=red@1:size=400x300", "-frames:v", "1",
                  dir + "/overlay.png"});
  return ok;
}

inline QStringList referenceFramePaths(const QString &dir) {
  QStringList paths;
  for (int i = 1; i <= 20; ++i)
    paths << QStringLiteral("%1/frames/f%2.png").arg(dir).arg(i, 2, 10, QChar('0'));
  return paths;
}

// PSNR of two RGB pictures over R, G and B (99 when identical).
inline double psnr(const QImage &a, const QImage &b) {
  if (a.size() != b.size() || a.isNull())
    return 0;
  const QImage p = a.convertToFormat(QImage::Format_RGB32),
               q = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int y = 0; y < p.height(); ++y) {
    const auto *s = reinterpret_cast<const QRgb *>(p.constScanLine(y));
    const auto *t = reinterpret_cast<const QRgb *>(q.constScanLine(y));
    for (int x = 0; x < p.width(); ++x) {
      const int dr = qRed(s[x]) - qRed(t[x]), dg = qGreen(s[x]) - qGreen(t[x]),
                db = qBlue(s[x]) - qBlue(t[x]);
      sum += dr * dr + dg * dg + db * db;
    }
  }
  const double mse = sum / (3.0 * p.width() * p.height());
  return mse <= 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Average PSNR (all planes, from the mean squared error) of a movie
// against a reference made by an ffmpeg filter graph over further inputs
// (`inputArgs`, e.g. {"-i", a, "-loop", "1", "-i", b}); `graph` must end in
// [ref] and the movie is input 0. Frames whose 0-based index lies in one of
// `leaveOut`'s closed ranges are not counted. Returns 0 when it cannot be
// measured.
inline double moviePsnr(const QString &movie, const QStringList &inputArgs, const QString &graph,
                        const std::vector<std::pair<int, int>> &leaveOut = {}) {
  const QString stats = movie + ".psnr.log";
  QFile::remove(stats);
  QStringList args{"-hide_banner", "-nostats", "-i", movie};
  args << inputArgs;
  args << "-filter_complex" << graph + ";[0:v][ref]psnr=stats_file=" + stats << "-f"
       << "null"
       << "-";
  QProcess tool;
  tool.start("ffmpeg", args);
  if (!tool.waitForFinished(-1) || tool.exitCode() != 0)
    return 0;
  QFile file(stats);
  if (!file.open(QIODevice::ReadOnly))
    return 0;
  // Lines read "n:1 mse_avg:6.84 mse_y:... psnr_avg:..." (n counts from 1).
  double sum = 0;
  int counted = 0;
  for (const QByteArray &line : file.readAll().split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 2 || !fields[0].startsWith("n:") || !fields[1].startsWith("mse_avg:"))
      continue;
    const int index = fields[0].mid(2).toInt() - 1;
    if (std::any_of(leaveOut.begin(), leaveOut.end(),
                    [index](auto r) { return index >= r.first && index <= r.second; }))
      continue;
    sum += fields[1].mid(8).toDouble();
    ++counted;
  }
  file.close();
  QFile::remove(stats);
  if (counted == 0)
    return 0;
  const double mse = sum / counted;
  return mse <= 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Whole-stream quality of a movie or GIF against its source, by ffmpeg's
// own filters: PSNR from the mean squared error over every frame and plane
// (not the mean of per-frame PSNRs, which rewards uneven quality) and the
// mean SSIM of the frames. Both are compared in RGB (gbrp). `inputArgs`
// gives the source as input 1 (e.g. {"-framerate", "1", "-i", "f%03d.png"}).
struct StreamQuality {
  double psnr = 0, ssim = 0; // 0 when it cannot be measured
};

inline StreamQuality streamQuality(const QString &candidate, const QStringList &inputArgs) {
  QStringList args{"-hide_banner", "-nostats", "-i", candidate};
  args << inputArgs;
  args << "-filter_complex"
       << "[0:v]format=gbrp,split[a0][a1];[1:v]format=gbrp,split[b0][b1];"
          "[a0][b0]psnr[p];[a1][b1]ssim[s]"
       << "-map"
       << "[p]"
       << "-f"
       << "null"
       << "-"
       << "-map"
       << "[s]"
       << "-f"
       << "null"
       << "-";
  QProcess tool;
  tool.start("ffmpeg", args);
  StreamQuality q;
  if (!tool.waitForFinished(-1) || tool.exitCode() != 0)
    return q;
  // "... PSNR r:.. g:.. b:.. average:31.52 min:.. max:.." and
  // "... SSIM R:.. G:.. B:.. All:0.951 (13.1)".
  const QString err = QString::fromUtf8(tool.readAllStandardError());
  for (const QString &line : err.split('\n')) {
    if (const qsizetype at = line.indexOf("average:"); at >= 0 && line.contains("PSNR"))
      q.psnr = line.mid(at + 8).section(' ', 0, 0).toDouble();
    if (const qsizetype at = line.indexOf("All:"); at >= 0 && line.contains("SSIM"))
      q.ssim = line.mid(at + 4).section(' ', 0, 0).toDouble();
  }
  if (q.psnr == 0 && err.contains("average:inf"))
    q.psnr = 99;
  return q;
}

// The colour of one pixel in each of the given frames (0-based indexes) of
// a movie, as decoded by ffmpeg; empty when it cannot be read.
inline std::vector<QRgb> moviePixels(const QString &movie, const std::vector<int> &frames,
                                     QPoint at) {
  QStringList picks;
  for (int n : frames)
    picks << QStringLiteral("eq(n\\,%1)").arg(n);
  QProcess tool;
  tool.start("ffmpeg", {"-hide_banner", "-v", "error", "-i", movie, "-an", "-vf",
                        QStringLiteral("select='%1',format=rgb24,crop=1:1:%2:%3")
                            .arg(picks.join('+'))
                            .arg(at.x())
                            .arg(at.y()),
                        "-fps_mode", "passthrough", "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
  if (!tool.waitForFinished(-1) || tool.exitCode() != 0)
    return {};
  const QByteArray bytes = tool.readAllStandardOutput();
  if (bytes.size() != qsizetype(frames.size()) * 3)
    return {};
  std::vector<QRgb> colours;
  for (qsizetype i = 0; i < bytes.size(); i += 3)
    colours.push_back(qRgb(uchar(bytes[i]), uchar(bytes[i + 1]), uchar(bytes[i + 2])));
  return colours;
}

// Whether ffmpeg decodes every packet of a file without an error.
inline bool decodesCleanly(const QString &path) {
  QProcess tool;
  tool.start("ffmpeg", {"-hide_banner", "-v", "error", "-i", path, "-f", "null", "-"});
  return tool.waitForFinished(-1) && tool.exitCode() == 0 &&
         tool.readAllStandardError().trimmed().isEmpty();
}

inline double fileMiB(const QString &path) {
  return double(QFileInfo(path).size()) / 1048576.0;
}

inline const char *met(bool ok) {
  return ok ? "met" : "NOT MET";
}

} // namespace bench
