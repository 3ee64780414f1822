/*
 * Writes watermark images into one folder, lists them as file-URL text and turns such text back
 * into an image. Nothing is cached: a listing reads the folder afresh, so the files on disk are
 * the state the methods share. A reference is compared with the built-in name first, and otherwise
 * has to pass localPathForReference before its file is opened.
 */
#include "drawing/WatermarkManager.h"

#include "drawing/ImageUtilities.h"
#include "drawing/watermark/WatermarkGalleryWindowController.h"
#include "platform/Folders.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Registers the resources by hand, which Qt needs when they are linked in from a static library.
// The macro does not work inside a namespace, so this function has to stay at global scope.
static void initWatermarkResources() {
  Q_INIT_RESOURCE(drawing_resources);
}

const char *const WatermarkManager::DefaultWatermarkName = "default_watermark";

WatermarkManager &WatermarkManager::shared() {
  static WatermarkManager *manager = new WatermarkManager();
  return *manager;
}

QString WatermarkManager::watermarkFolderLocalPath() const {
  const QString path = platform::Folders::documents() + QStringLiteral("/Watermark");
  // mkpath also succeeds when the folder already exists, so callers can ask for the path each
  // time. As a result, merely listing watermarks creates the folder.
  if (!QDir().mkpath(path))
    return {};
  return path;
}

QString WatermarkManager::watermarkFolderPath() const {
  const QString path = watermarkFolderLocalPath();
  return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

WatermarkManager::SaveResult WatermarkManager::saveWatermarkImage(const QImage &image) const {
  SaveResult result;
  const QString folder = watermarkFolderLocalPath();
  if (folder.isEmpty()) {
    result.error = QStringLiteral("The watermark folder could not be created.");
    return result;
  }
  const QString stem = QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy-HH-mm-ss"));
  QString path = folder + QLatin1Char('/') + stem + QStringLiteral(".png");
  // The stem changes once a second, so a second save within that second would reuse the name. The
  // loop takes the first free suffix.
  for (int n = 1; QFileInfo::exists(path); ++n)
    path = folder + QLatin1Char('/') + stem + QStringLiteral("-%1.png").arg(n);
  QString error;
  const bool written = NSImage::pngWriteTo(image, path, &error);
  std::printf("%s\n", written ? "image saved" : "image not saved");
  std::fflush(stdout);
  if (!written) {
    result.error = error.isEmpty() ? QStringLiteral("The watermark could not be saved.") : error;
    return result;
  }
  result.saved = true;
  result.reference = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
  return result;
}

QStringList WatermarkManager::watermarkList() const {
  QStringList list = watermarkFileURLs();
  list << QString::fromLatin1(DefaultWatermarkName);
  return list;
}

QStringList WatermarkManager::watermarkFileURLs() const {
  const QString folder = watermarkFolderLocalPath();
  if (folder.isEmpty())
    return {};
  QDir dir(folder);
  if (!dir.isReadable())
    return {};
  QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
  // The suffix test is case-sensitive: "logo.png" stays, "logo.PNG" is left out.
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [](const QFileInfo &info) {
                                 return info.isHidden() || info.fileName().startsWith('.') ||
                                        info.suffix() != QLatin1String("png");
                               }),
                entries.end());
  // Files with the same modification time keep the order in which the directory returned them.
  std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
    return a.lastModified().toMSecsSinceEpoch() > b.lastModified().toMSecsSinceEpoch();
  });
  QStringList urls;
  for (const QFileInfo &info : entries)
    urls << QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
  return urls;
}

QImage WatermarkManager::greyWatermarkImage(const QImage &image) const {
  return NSImage::imageToGreyImage(image);
}

QString WatermarkManager::localPathForReference(const QString &reference) {
  // A plain path such as "/a/b.png" has no file scheme and is turned down by the next check.
  const QUrl url(reference, QUrl::StrictMode);
  if (!url.isValid() || !url.isLocalFile())
    return {};
  // The canonical path resolves links and ".." parts, and is empty for a file that does not exist.
  // A link inside the folder that points elsewhere therefore fails the prefix test below.
  const QString canonicalFile = QFileInfo(url.toLocalFile()).canonicalFilePath();
  const QString canonicalFolder =
      QFileInfo(platform::Folders::documents() + QStringLiteral("/Watermark")).canonicalFilePath();
  if (canonicalFile.isEmpty() || canonicalFolder.isEmpty())
    return {};
  // The added slash makes the match end at a folder boundary; without it a file in a sibling
  // folder "Watermark2" would pass.
  if (!canonicalFile.startsWith(canonicalFolder + QLatin1Char('/')))
    return {};
  return canonicalFile;
}

bool WatermarkManager::isAcceptedReference(const QString &reference) {
  if (reference == QLatin1String(DefaultWatermarkName))
    return true;
  // This covers existence and place, not content: an accepted file may still fail to decode, and
  // then getWaterMarkImageWithPath gives a null image.
  return !localPathForReference(reference).isEmpty();
}

QImage WatermarkManager::getWaterMarkImageWithPath(const QString &reference) const {
  if (reference == QLatin1String(DefaultWatermarkName)) {
    initWatermarkResources();
    return QImage(QStringLiteral(":/drawing/images/default_watermark.png"));
  }
  const QString path = localPathForReference(reference);
  if (path.isEmpty())
    return {};
  return QImage(path);
}

QRectF WatermarkManager::getBoundingRectAfterRotationWithRect_angle(const QRectF &rect,
                                                                    float angle) {
  // Absolute values make the result the same for either direction of turn. For a 100 x 50
  // rectangle at (0, 0) turned by a quarter turn, s is 1 and c about 0, so the box is 50 x 100 at
  // (25, -25), still centred on (50, 25).
  const float s = std::fabs(std::sin(angle));
  const float c = std::fabs(std::cos(angle));
  const float w = float(rect.width()), h = float(rect.height());
  const float x = float(rect.x()), y = float(rect.y());
  const float newWidth = s * h + c * w;
  const float newHeight = s * w + c * h;
  const float newX = (w - newWidth) * 0.5f + x;
  const float newY = (h - newHeight) * 0.5f + y;
  return QRectF(double(newX), double(newY), double(newWidth), double(newHeight));
}

void WatermarkManager::showWaterMarkWindowWithController(QObject *) {
  auto *picker = new WatermarkGalleryWindowController();
  // The pointer is not kept anywhere, so the window would leak without this attribute. Each call
  // opens another window.
  picker->setAttribute(Qt::WA_DeleteOnClose);
  picker->show();
  picker->raise();
  picker->activateWindow();
}
