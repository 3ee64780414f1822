#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// SVG drawings rendered to images through Qt's SVG image plugin, which
// brings Qt SVG with it the first time one is drawn: the tray starts
// without it.
namespace SvgImage {

// The drawing `svg` rendered to fill `pixels` (its own size when empty), on
// a transparent background; null when it cannot be read.
QImage render(const QByteArray &svg, const QSize &pixels = QSize());

// The drawing's own size; empty when it cannot be read.
QSize size(const QByteArray &svg);

// The same for a file (resources included).
QImage renderFile(const QString &path, const QSize &pixels = QSize());

} // namespace SvgImage
