/*
 * Finds the cameras and microphones a recording can use and turns a chosen camera into an input to
 * open. Cameras come from asking each video node under /dev what it is and which picture sizes it
 * offers, while microphone lists are passed on from the engine. Nothing is cached: each call reads
 * the hardware again, so a listener answers devicesChanged by asking for fresh lists. One
 * process-wide pointer decides whether callers get the system's catalog or an installed one.
 */
#include "recording/DeviceCatalog.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QTimer>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace recording {

namespace {
DeviceCatalog *installedCatalog = nullptr;

// A signal can interrupt the call before it is done, which is no answer from the driver, so EINTR
// alone is retried.
int xioctl(int fd, unsigned long request, void *arg) {
  int r;
  do
    r = ioctl(fd, request, arg);
  while (r < 0 && errno == EINTR);
  return r;
}
} // namespace

bool CameraInfo::supports(const QSize &size) const {
  for (const CameraFormat &f : formats)
    if (f.size == size)
      return true;
  return false;
}

// An empty QSize is -1 x -1 with area 1, so ordinary picture sizes beat it; 64-bit products keep
// large sizes from overflowing. On equal areas the earlier format stays, and without formats the
// result is invalid.
QSize CameraInfo::largestSize() const {
  QSize best;
  for (const CameraFormat &f : formats)
    if (qint64(f.size.width()) * f.size.height() > qint64(best.width()) * best.height())
      best = f.size;
  return best;
}

DeviceCatalog *DeviceCatalog::current() {
  if (!installedCatalog) {
    static SystemDeviceCatalog system;
    return &system;
  }
  return installedCatalog;
}

// Passing null brings the system's catalog back. No signal is sent, and existing connections stay
// with the catalog they were made to.
void DeviceCatalog::setCurrent(DeviceCatalog *catalog) {
  installedCatalog = catalog;
}

SystemDeviceCatalog::SystemDeviceCatalog(QObject *parent) : DeviceCatalog(parent) {
  // Device nodes come and go with the hardware; a short delay lets a new
  // node finish its set-up before it is read.
  auto *watcher = new QFileSystemWatcher(this);
  watcher->addPath(QStringLiteral("/dev"));
  if (QDir(QStringLiteral("/dev/snd")).exists())
    watcher->addPath(QStringLiteral("/dev/snd"));
  auto *settle = new QTimer(this);
  settle->setSingleShot(true);
  settle->setInterval(500);
  // Each change restarts the 500 ms wait, so a burst of node changes ends in one devicesChanged.
  connect(watcher, &QFileSystemWatcher::directoryChanged, settle, qOverload<>(&QTimer::start));
  connect(settle, &QTimer::timeout, this, &DeviceCatalog::devicesChanged);
}

CameraInfo SystemDeviceCatalog::readCamera(const QString &devicePath) {
  CameraInfo info;
  const int fd = ::open(QFile::encodeName(devicePath).constData(), O_RDWR | O_NONBLOCK);
  if (fd < 0)
    return info;
  v4l2_capability cap{};
  if (xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
    // One camera may own several nodes. device_caps describes this node alone, while capabilities
    // covers the whole device and could make a metadata node look like a capture node.
    const quint32 caps =
        cap.capabilities & V4L2_CAP_DEVICE_CAPS ? cap.device_caps : cap.capabilities;
    if (caps & V4L2_CAP_VIDEO_CAPTURE) {
      // The id is set only here, so a node without the capture bit stays a null camera and
      // cameras() drops it.
      info.id = devicePath;
      info.name = QString::fromUtf8(reinterpret_cast<const char *>(cap.card));
      info.modelId = QString::fromUtf8(reinterpret_cast<const char *>(cap.bus_info));
      v4l2_fmtdesc fmt{};
      fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      for (fmt.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &fmt) == 0; ++fmt.index) {
        v4l2_frmsizeenum size{};
        size.pixel_format = fmt.pixelformat;
        for (size.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
          // A stepwise or continuous range is a single entry, not a list of sizes, so it adds no
          // format.
          if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
            break;
          CameraFormat f;
          f.size = QSize(int(size.discrete.width), int(size.discrete.height));
          v4l2_frmivalenum ival{};
          ival.pixel_format = fmt.pixelformat;
          ival.width = size.discrete.width;
          ival.height = size.discrete.height;
          // An interval is seconds per frame, so the rate is its inverse: 1/30 gives 30. Otherwise
          // the default of 30 stays.
          if (xioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &ival) == 0 &&
              ival.type == V4L2_FRMIVAL_TYPE_DISCRETE && ival.discrete.numerator > 0)
            f.maxFps = double(ival.discrete.denominator) / ival.discrete.numerator;
          // Pixel formats often repeat a size; it is listed again only if its rate differs.
          if (!info.formats.contains(f))
            info.formats << f;
        }
      }
    }
  }
  ::close(fd);
  return info;
}

QList<CameraInfo> SystemDeviceCatalog::cameras() {
  QList<CameraInfo> list;
  // QDir::System is needed because device nodes are not regular files. Names sort as text, so
  // video10 comes before video2.
  const QStringList nodes =
      QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System, QDir::Name);
  for (const QString &node : nodes) {
    const CameraInfo camera = readCamera(QStringLiteral("/dev/") + node);
    if (!camera.isNull())
      list << camera;
  }
  return list;
}

QList<AudioInputInfo> SystemDeviceCatalog::microphones() {
  CaptureEngine *e = engine();
  return e ? e->audioInputs() : QList<AudioInputInfo>();
}

AudioInputInfo SystemDeviceCatalog::defaultMicrophone() {
  CaptureEngine *e = engine();
  return e ? e->defaultAudioInput() : AudioInputInfo();
}

MediaInput SystemDeviceCatalog::cameraInput(const CameraInfo &camera, const QSize &size) {
  MediaInput in{QStringLiteral("video4linux2"), camera.id, {}};
  // An invalid size adds no option, leaving the picture size open; 1280 by 720 becomes "1280x720".
  if (size.isValid())
    in.options.insert(QStringLiteral("video_size"),
                      QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
  return in;
}

} // namespace recording
