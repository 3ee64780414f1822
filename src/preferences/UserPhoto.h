#pragma once

#include <QImage>
#include <QPixmap>
#include <QUrl>

class QLabel;

// The account photo of the Preferences window, fetched with a plain https
// download (no disk cache yet). A new load on the same label cancels the
// one before; a failed load leaves the label as it was.
namespace UserPhoto {

constexpr qint64 kMaxBytes = 5 * 1024 * 1024;

void load(QLabel *label, const QUrl &url);

// The image cut to a circle of the given diameter.
QPixmap rounded(const QImage &image, int diameter);

} // namespace UserPhoto
