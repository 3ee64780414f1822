#pragma once

// Helpers of the media engine's tests: short synthetic movies made with the
// ffmpeg tool, and the ffmpeg/ffprobe tools as independent readers.

#include "platform/media/MediaEngine.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>

namespace media_test {

inline QByteArray runTool(const QString &tool, const QStringList &args, bool *ok = nullptr) {
  QProcess p;
  p.start(tool, args);
  const bool finished = p.waitForFinished(120000);
  const bool good = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (ok)
    *ok = good;
  if (!good)
    ADD_FAILURE() << tool.toStdString() << " " << args.join(' ').toStdString() << "\n"
                  << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput();
}

// ffmpeg with the given arguments; the output file goes last.
inline bool ffmpeg(const QStringList &args) {
  bool ok = false;
  runTool("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args, &ok);
  return ok;
}

// A test movie of `seconds` at `size` and `rate` (testsrc2), with a sine
// tone when `audio`; extra output options before the file name.
inline bool makeMovie(const QString &path, double seconds, const QString &size = "320x180",
                      const QString &rate = "30", bool audio = true,
                      const QStringList &extra = {}) {
  QStringList args{
      "-f", "lavfi", "-i",
      QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size, rate).arg(seconds)};
  if (audio)
    args << "-f"
         << "lavfi"
         << "-i" << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds);
  args << "-c:v"
       << "libx264"
       << "-preset"
       << "ultrafast"
       << "-pix_fmt"
       << "yuv420p";
  if (audio)
    args << "-c:a"
         << "aac";
  args << extra << path;
  return ffmpeg(args);
}

// A copy of `movie` flagged to be shown a quarter turn clockwise, as phones
// store portrait movies (display matrix -90°; the ffmpeg tool's "rotate"
// tag of 270 writes it).
inline bool turnClockwise(const QString &movie, const QString &turned) {
  return ffmpeg({"-i", movie, "-c", "copy", "-metadata:s:v:0", "rotate=270", turned});
}

// ffprobe's JSON for streams and format.
inline QJsonObject probeJson(const QString &path) {
  const QByteArray out =
      runTool("ffprobe", {"-v", "error", "-show_streams", "-show_format", "-of", "json", path});
  return QJsonDocument::fromJson(out).object();
}

inline QJsonObject streamOfType(const QJsonObject &probe, const QString &type) {
  for (const auto &s : probe.value("streams").toArray())
    if (s.toObject().value("codec_type").toString() == type)
      return s.toObject();
  return {};
}

// Presentation times of the video frames, read by ffprobe.
inline std::vector<double> videoFrameTimes(const QString &path) {
  const QByteArray out =
      runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                          "frame=pts_time", "-of", "csv=p=0", path});
  std::vector<double> times;
  for (const QByteArray &line : out.split('\n'))
    if (!line.trimmed().isEmpty())
      times.push_back(line.trimmed().toDouble());
  return times;
}

// The frame ffmpeg decodes at `seconds` (with its automatic rotation).
inline QImage ffmpegFrame(const QString &movie, double seconds, const QString &png) {
  if (!ffmpeg({"-ss", QString::number(seconds), "-i", movie, "-frames:v", "1", png}))
    return {};
  return QImage(png);
}

// Mean colour of a rectangle.
inline QColor meanColor(const QImage &image, const QRect &area) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  double r = 0, g = 0, b = 0;
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = rgb.pixel(x, y);
      r += qRed(p), g += qGreen(p), b += qBlue(p), ++n;
    }
  return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

inline bool isRed(const QColor &c) {
  return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

// Mean absolute difference per channel, 0..255.
inline double difference(const QImage &a, const QImage &b) {
  if (a.size() != b.size())
    return 255;
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * x.width() * x.height());
}

// A sparse file of exactly `bytes` (no data blocks written).
inline bool makeSparse(const QString &path, qint64 bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.resize(bytes);
}

// Bytes this process has read through read(2) and friends so far.
inline qint64 bytesReadByProcess() {
  QFile io("/proc/self/io");
  if (!io.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : io.readAll().split('\n'))
    if (line.startsWith("rchar:"))
      return line.mid(6).trimmed().toLongLong();
  return -1;
}

} // namespace media_test
