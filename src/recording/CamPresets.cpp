/*
 * Turns the webcam window's preset names into picture sizes for a given camera. sizeFor resolves a
 * name against the camera's own formats, and available uses it to drop candidates the camera
 * cannot give. Nothing is stored between calls.
 */
#include "recording/CamPresets.h"

#include <algorithm>

namespace recording::presets {

QList<PresetEntry> candidates(bool phone) {
  if (phone)
    return {{"Default(Highest)", "High"}, {"Medium", "Medium"}, {"Low", "Low"}};
  return {{"Default(Highest)", "High"}, {"320x240", "320x240"}, {"352x288", "352x288"},
          {"640x480", "640x480"},       {"960x540", "960x540"}, {"1280x720", "1280x720"}};
}

namespace {
QList<QSize> sortedSizes(const CameraInfo &camera) {
  QList<QSize> sizes;
  for (const CameraFormat &f : camera.formats)
    if (!sizes.contains(f.size))
      sizes << f.size;
  // Ordered by area, so 640x480 (307200) comes before 960x540 (518400). The product is taken in 64
  // bits so that large sizes cannot overflow an int.
  std::sort(sizes.begin(), sizes.end(), [](const QSize &a, const QSize &b) {
    return qint64(a.width()) * a.height() < qint64(b.width()) * b.height();
  });
  return sizes;
}
} // namespace

QSize sizeFor(const QString &preset, const CameraInfo &camera) {
  const QList<QSize> sizes = sortedSizes(camera);
  if (sizes.isEmpty())
    return {};
  if (preset == QLatin1String("High"))
    return sizes.last();
  // The upper middle for an even count: four sizes give index 2. With a single size, Low, Medium
  // and High are all the same.
  if (preset == QLatin1String("Medium"))
    return sizes.at(sizes.size() / 2);
  if (preset == QLatin1String("Low"))
    return sizes.first();
  const QStringList wh = preset.split(QLatin1Char('x'));
  if (wh.size() != 2)
    return {};
  const QSize size(wh[0].toInt(), wh[1].toInt());
  return camera.supports(size) ? size : QSize();
}

QList<PresetEntry> available(const CameraInfo &camera) {
  const bool phone = camera.isNull() || camera.isPhone();
  const QList<PresetEntry> all = candidates(phone);
  if (camera.isNull())
    return all; // no camera: nothing to refuse a preset
  // "High" stays for a camera with at least one valid format size; a camera without formats gets
  // an empty list.
  QList<PresetEntry> list;
  for (const PresetEntry &e : all)
    if (sizeFor(e.preset, camera).isValid())
      list << e;
  return list;
}

QString frameRateLabel(double minFps, double maxFps) {
  if (minFps != maxFps)
    return QString::asprintf("FPS: %0.2f-%0.2f", minFps, maxFps);
  return QString::asprintf("FPS: %0.2f", minFps);
}

QString videoFormatLabel(const QString &formatName, const QSize &size) {
  return QStringLiteral("%1, %2 x %3").arg(formatName).arg(size.width()).arg(size.height());
}

} // namespace recording::presets
