#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QMediaDevices;

namespace platform {

// One camera the program can record from.
struct CaptureDevice {
  QByteArray uniqueID;
  QString localizedName;
  QString modelID; // contains "iOS" for a phone or tablet screen offered as a camera
  bool operator==(const CaptureDevice &) const = default;
};

// The cameras of this computer, listed through Qt Multimedia and announced
// again when one is connected or disconnected.
class CaptureDevices : public QObject {
  Q_OBJECT
public:
  explicit CaptureDevices(QObject *parent = nullptr);
  ~CaptureDevices() override;

  QList<CaptureDevice> videoDevices() const;

signals:
  void devicesChanged();

private:
  QMediaDevices *media_ = nullptr;
};

} // namespace platform
