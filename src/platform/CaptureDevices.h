#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace platform {

// One camera the program can record from.
struct CaptureDevice {
  QByteArray uniqueID; // the device node, "/dev/video0"
  QString localizedName;
  QString modelID; // contains "iOS" for a phone or tablet screen offered as a camera
  bool operator==(const CaptureDevice &) const = default;
};

// The cameras of this computer: the Video4Linux capture nodes, read with
// the V4L2 queries (no media framework is loaded for a list), announced
// again when a node is added or removed.
class CaptureDevices : public QObject {
  Q_OBJECT
public:
  // `deviceFolder` is where the nodes live ("/dev"; tests pass another).
  explicit CaptureDevices(QObject *parent = nullptr,
                          const QString &deviceFolder = QStringLiteral("/dev"));
  ~CaptureDevices() override;

  QList<CaptureDevice> videoDevices() const;

  // The capture nodes ("video*") of a folder that answer the V4L2 queries
  // as video capture devices, in name order.
  static QList<CaptureDevice> videoDevicesIn(const QString &folder);
  // Whether this user can open a camera.
  static bool hasVideoInput();
  // Whether this user can record sound: a PulseAudio (or PipeWire) server
  // socket, or an ALSA capture node that can be opened.
  static bool hasAudioInput();

signals:
  void devicesChanged();

private:
  QString folder_;
};

} // namespace platform
