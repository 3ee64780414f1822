/*
 * Chooses the picture of an upload row: rowImage sends a non-zero content-type code through
 * iconNameForCode and named to a bundled SVG, and decodes the item's own bytes or file for code 0.
 * A null image stands for a missing icon as well as an unreadable picture, so callers must test
 * for it.
 */
#include "sharing/share/FileTypeIcons.h"

#include "service/upload/FileAttachmentWrapper.h"

#include <QBuffer>
#include <QFile>
#include <QIcon>
#include <QImageReader>

namespace FileTypeIcons {

QString iconNameForCode(qint32 code) {
  switch (code) {
  case 0:
    return {};
  case 11:
    return QStringLiteral("file_mp3");
  case 1:
    return QStringLiteral("file_mp4");
  case 3:
    return QStringLiteral("file_docx");
  case 5:
    return QStringLiteral("file_text");
  case 4:
    return QStringLiteral("file_pdf");
  case 2:
    return QStringLiteral("file_zip");
  case 6:
    return QStringLiteral("file_ppt");
  case 10:
    return QStringLiteral("file_xls");
  default:
    return QStringLiteral("file_blankdocument");
  }
}

QPixmap named(const QString &name, const QSize &size) {
  const QString path = QStringLiteral(":/images/%1.svg").arg(name);
  if (!QFile::exists(path))
    return {};
  return QIcon(path).pixmap(size);
}

QImage rowImage(const FileAttachmentWrapper &item, const QSize &size) {
  if (item.iContentType != 0)
    return named(iconNameForCode(item.iContentType), size).toImage();
  // Declared before the reader so that it is destroyed after it; the reader keeps a bare pointer
  // to this device.
  QBuffer buffer;
  QImageReader reader;
  if (item.hasFileData) {
    buffer.setData(item.iFileData);
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
  } else {
    reader.setFileName(item.iFileStoragePath);
  }
  const QSize full = reader.size();
  // For a 32x32 box a 4000x3000 photo is decoded straight to 32x24, and a 16x16 one grows to
  // 32x32. Formats that cannot tell their size beforehand skip this step and are reduced after
  // reading when too wide.
  if (full.isValid())
    reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio)); // decoded small
  const QImage image = reader.read();
  if (image.isNull())
    return {};
  return image.size() == size || image.width() <= size.width()
             ? image
             : image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace FileTypeIcons
