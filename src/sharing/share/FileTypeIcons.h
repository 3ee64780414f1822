#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

class FileAttachmentWrapper;

// Pictures of the upload rows: the named bundle images and the picture of
// one item (an image file shows itself, other kinds their type's icon).
namespace FileTypeIcons {

// "file_pdf", "file_zip", ... for a content-type code; images have none.
QString iconNameForCode(qint32 code);

// A named image of resources/images drawn at the size; null when missing.
QPixmap named(const QString &name, const QSize &size);

// The row picture of an item: for code 0 the file itself scaled to fit (a
// null image when it cannot be read), else the icon of its type.
QImage rowImage(const FileAttachmentWrapper &item, const QSize &size);

} // namespace FileTypeIcons
