#pragma once

#include "recording/DeviceCatalog.h"

#include <QList>
#include <QSize>
#include <QString>

// The webcam window's session presets and the labels of formats and frame
// rates.
namespace recording::presets {

struct PresetEntry {
  QString name;   // the menu title, "Default(Highest)"
  QString preset; // "High", "Medium", "Low" or "<w>x<h>"
  bool operator==(const PresetEntry &) const = default;
};

// In menu order: a phone or tablet (or no camera at all) gets High, Medium
// and Low; any other camera the highest and five fixed sizes.
QList<PresetEntry> candidates(bool phone);
// The candidates this camera can show (a null camera: the phone list).
QList<PresetEntry> available(const CameraInfo &camera);
// The picture size a preset gives on a camera; invalid when it cannot.
QSize sizeFor(const QString &preset, const CameraInfo &camera);
// "High" for a camera's own default.
inline const QString kHigh = QStringLiteral("High");

// "FPS: 30.00", or "FPS: 15.00-30.00" for a range.
QString frameRateLabel(double minFps, double maxFps);
// "<format name>, 1280 x 720"
QString videoFormatLabel(const QString &formatName, const QSize &size);

} // namespace recording::presets
