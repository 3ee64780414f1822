#pragma once

#include "recording/RecorderEngine.h"

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

namespace recording {

struct CameraFormat {
  QSize size;
  double maxFps = 30;
  bool operator==(const CameraFormat &) const = default;
};

// One camera the webcam window can show.
struct CameraInfo {
  QString id;                 // "/dev/video0"
  QString name;               // what the menus show
  QString modelId;            // contains "iOS" for a phone or tablet screen offered as a camera
  bool providesAudio = false; // the camera carries its own sound
  QList<CameraFormat> formats;
  bool isPhone() const { return modelId.contains(QLatin1String("iOS")); }
  bool isNull() const { return id.isEmpty(); }
  bool supports(const QSize &size) const;
  QSize largestSize() const;
  bool operator==(const CameraInfo &) const = default;
};

// The cameras and microphones of this computer and how to open them. The
// system's catalog lists Video4Linux cameras and the engine's microphones
// and announces plugged and unplugged devices; tests install a fake.
class DeviceCatalog : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  virtual QList<CameraInfo> cameras() = 0;
  virtual QList<AudioInputInfo> microphones() = 0;
  virtual AudioInputInfo defaultMicrophone() = 0;
  // The input that shows the camera at that picture size.
  virtual MediaInput cameraInput(const CameraInfo &camera, const QSize &size) = 0;

  // The catalog in use: the system's unless one is installed (not owned).
  static DeviceCatalog *current();
  static void setCurrent(DeviceCatalog *catalog);

signals:
  void devicesChanged();
};

// Video4Linux capture devices under /dev, read with the V4L2 queries; the
// microphones come from the engine.
class SystemDeviceCatalog : public DeviceCatalog {
  Q_OBJECT
public:
  explicit SystemDeviceCatalog(QObject *parent = nullptr);
  QList<CameraInfo> cameras() override;
  QList<AudioInputInfo> microphones() override;
  AudioInputInfo defaultMicrophone() override;
  MediaInput cameraInput(const CameraInfo &camera, const QSize &size) override;
  // One device node; a null camera when it is not a video capture device.
  static CameraInfo readCamera(const QString &devicePath);
};

} // namespace recording
