#include "platform/CaptureDevices.h"

#include <QCameraDevice>
#include <QMediaDevices>

namespace platform {

CaptureDevices::CaptureDevices(QObject *parent) : QObject(parent), media_(new QMediaDevices(this)) {
  connect(media_, &QMediaDevices::videoInputsChanged, this, &CaptureDevices::devicesChanged);
}

CaptureDevices::~CaptureDevices() = default;

QList<CaptureDevice> CaptureDevices::videoDevices() const {
  QList<CaptureDevice> list;
  for (const QCameraDevice &d : QMediaDevices::videoInputs())
    list.append({d.id(), d.description(), QString::fromUtf8(d.id())});
  return list;
}

} // namespace platform
