#include "platform/CaptureDevices.h"

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <optional>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

// One node, or nothing when it is not a video capture device.
std::optional<CaptureDevice> readNode(const QString &path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  v4l2_capability cap{};
  int r;
  do
    r = ::ioctl(fd, VIDIOC_QUERYCAP, &cap);
  while (r < 0 && errno == EINTR);
  ::close(fd);
  if (r < 0)
    return std::nullopt;
  const quint32 caps = cap.capabilities & V4L2_CAP_DEVICE_CAPS ? cap.device_caps : cap.capabilities;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE))
    return std::nullopt;
  return CaptureDevice{QFile::encodeName(path),
                       QString::fromUtf8(reinterpret_cast<const char *>(cap.card)),
                       QString::fromUtf8(reinterpret_cast<const char *>(cap.bus_info))};
}

} // namespace

CaptureDevices::CaptureDevices(QObject *parent, const QString &deviceFolder)
    : QObject(parent), folder_(deviceFolder) {
  // Nodes come and go with the hardware; a short delay lets a new node
  // finish its set-up before it is read.
  auto *watcher = new QFileSystemWatcher(this);
  watcher->addPath(folder_);
  auto *settle = new QTimer(this);
  settle->setSingleShot(true);
  settle->setInterval(500);
  connect(watcher, &QFileSystemWatcher::directoryChanged, settle, qOverload<>(&QTimer::start));
  connect(settle, &QTimer::timeout, this, &CaptureDevices::devicesChanged);
}

CaptureDevices::~CaptureDevices() = default;

QList<CaptureDevice> CaptureDevices::videoDevices() const {
  return videoDevicesIn(folder_);
}

QList<CaptureDevice> CaptureDevices::videoDevicesIn(const QString &folder) {
  // The folder's names are read as they are: a listing through QDir would
  // look at every node of /dev (and match the names with a regular
  // expression) at each launch.
  QStringList nodes;
  if (DIR *dir = ::opendir(QFile::encodeName(folder).constData())) {
    while (const dirent *e = ::readdir(dir))
      if (std::strncmp(e->d_name, "video", 5) == 0)
        nodes << QFile::decodeName(e->d_name);
    ::closedir(dir);
  }
  // Numeric order: video2 before video10.
  std::sort(nodes.begin(), nodes.end(), [](const QString &a, const QString &b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  QList<CaptureDevice> list;
  for (const QString &node : std::as_const(nodes))
    if (auto device = readNode(folder + QLatin1Char('/') + node))
      list << *device;
  return list;
}

bool CaptureDevices::hasVideoInput() {
  return !videoDevicesIn(QStringLiteral("/dev")).isEmpty();
}

bool CaptureDevices::hasAudioInput() {
  const QString server = qEnvironmentVariable("PULSE_SERVER");
  if (!server.isEmpty())
    return true;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFile::exists(runtime + QLatin1String("/pulse/native")))
    return true;
  // ALSA capture nodes end in "c": pcmC0D0c.
  const QDir snd(QStringLiteral("/dev/snd"));
  for (const QString &node : snd.entryList({QStringLiteral("pcmC*c")}, QDir::System))
    if (::access(QFile::encodeName(snd.filePath(node)).constData(), R_OK | W_OK) == 0)
      return true;
  return false;
}

} // namespace platform
