#pragma once

#include <QWidget>

class QLabel;

// The grey strip added under a capture: application name, version, system
// and window title. FullWidthImageInfo spans the capture; HalfWidthImageInfo
// is the compact strip used for narrow captures.
class ImageInfoStripView : public QWidget {
  Q_OBJECT
public:
  QLabel *lblAppName = nullptr;
  QLabel *lblAppVersion = nullptr;
  QLabel *lblDeviceInfo = nullptr;
  QLabel *lblTabName = nullptr;

protected:
  explicit ImageInfoStripView(QWidget *parent = nullptr);
};

class FullWidthImageInfo : public ImageInfoStripView {
  Q_OBJECT
public:
  static constexpr int kHeight = 36;
  // Label font: 12 points scaled with the screen's backing scale factor b,
  // 12 × (b × 0.5 + 0.5).
  explicit FullWidthImageInfo(qreal backingScale, QWidget *parent = nullptr);
};

class HalfWidthImageInfo : public ImageInfoStripView {
  Q_OBJECT
public:
  static constexpr int kWidth = 360;
  static constexpr int kHeight = 64;
  explicit HalfWidthImageInfo(QWidget *parent = nullptr);
};
