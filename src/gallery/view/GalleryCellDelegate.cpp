/*
 * Draws one gallery cell from the model's roles and keeps a cache of the icons it needs.
 * CellGeometry::forRect splits the cell rectangle, and the view uses the same split for hit
 * testing, so drawing and clicks agree. In paint the blocks lie over one another from the card up
 * to the border, so their order decides what covers what. The delegate's own state is the hovered
 * index; the rest is read from the index on each call.
 */
#include "gallery/view/GalleryCellDelegate.h"

#include "gallery/view/GalleryFilesModel.h"
#include "ui/ColorManager.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// GalleryCollectionView::paintHeader writes the same RGB values out itself, so a new accent has to
// be set there too.
const QColor kAccent(232, 78, 19);

// Entries are keyed by name, colour with alpha, and size, and are never evicted; a null image is
// kept as well and not asked for again. The reference points into the hash, so it must be used
// before the next call, whose insertion may move the entries.
const QImage &glyph(const QString &name, const QColor &color, int size) {
  static QHash<QString, QImage> cache;
  const QString key = name + color.name(QColor::HexArgb) + QString::number(size);
  auto it = cache.find(key);
  if (it == cache.end())
    it = cache.insert(key, FontManager::icon(name, color, QSizeF(size, size)));
  return *it;
}

} // namespace

// For a 155 by 170 cell at 0,0 the preview area is 145 by 130 at 5,5. bottom() is 169, so the
// label starts at y 141. With tags the label covers x 6 to 121 and the button x 128 to 147.
CellGeometry CellGeometry::forRect(const QRect &cell, bool hasTags) {
  CellGeometry g;
  g.card = cell;
  g.thumbnail = QRect(cell.x() + 5, cell.y() + 5, cell.width() - 10, cell.height() - 40);
  const int labelTop = cell.bottom() - 28;
  g.nameLabel = QRect(cell.x() + 6, labelTop, cell.width() - 12, 22);
  if (hasTags) {
    g.nameLabel.setWidth(g.nameLabel.width() - 27);
    g.tagsButton = QRect(cell.right() - 26, labelTop + 2, 20, 18);
  }
  return g;
}

// The collection view places its cells by StickyHeaderFlowLayout::itemSize, which holds the same
// numbers; change both together.
QSize GalleryCellDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
  return {155, 170};
}

void GalleryCellDelegate::paint(QPainter *p, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const {
  const FilesPtr r = index.data(GalleryFilesModel::RecordRole).value<FilesPtr>();
  if (!r)
    return;
  const qint64 tab = index.data(GalleryFilesModel::TabRole).toLongLong();
  const bool dark = NSApplication::rsIsDarkMode();
  const bool selected = index.data(GalleryFilesModel::SelectedRole).toBool();
  const bool hovered = hovered_.isValid() && hovered_ == index;
  const bool highlight = isMediaTab(tab) ? selected : hovered;
  const CellGeometry g = CellGeometry::forRect(option.rect, !r->m_tags.isEmpty());

  // The view paints all its cells and then the headers with one painter, so pen, brush, font and
  // antialiasing must not leak out of here.
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // Card.
  const QColor cardColor = dark ? QColor(52, 52, 54) : Qt::white;
  p->fillRect(g.card, cardColor);
  // Preview area.
  const QColor well = dark ? QColor(36, 36, 38) : QColor(244, 244, 244);
  p->fillRect(g.thumbnail, well);
  const QImage preview = index.data(GalleryFilesModel::PreviewRole).value<QImage>();
  if (!preview.isNull()) {
    // A 300 by 200 preview becomes 145 by 96 in the 145 by 130 area. center() rounds down to y 69,
    // hence the + 1: the image starts at 69 - 48 + 1 = 22, with 17 free above and below.
    const QSize s = preview.size().scaled(g.thumbnail.size(), Qt::KeepAspectRatio);
    const QRect target(g.thumbnail.center().x() - s.width() / 2 + 1,
                       g.thumbnail.center().y() - s.height() / 2 + 1, s.width(), s.height());
    p->drawImage(target, preview);
  } else if (r->m_docType != 6 && tab != 5) { // a video shows its play badge alone
    // Placeholder: the kind of file, in grey.
    const QString name = r->m_docType == 4 ? FontName::imageMedia() : FontName::imageFile();
    const QImage &icon = glyph(name, dark ? QColor(90, 90, 92) : QColor(200, 200, 200), 40);
    if (!icon.isNull())
      p->drawImage(g.thumbnail.center() - QPoint(icon.width() / 2, icon.height() / 2), icon);
  }
  // Play badge.
  if (r->m_docType == 6 || tab == 5) {
    const QRect badge(g.thumbnail.center() - QPoint(18, 18), QSize(36, 36));
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0, 0, 0, 102));
    p->drawEllipse(badge);
    QPainterPath tri;
    // The tip reaches 10 to the right but the base only 6 to the left, which puts the triangle's
    // centre of mass close to the middle of the circle.
    tri.moveTo(badge.center().x() - 6, badge.center().y() - 9);
    tri.lineTo(badge.center().x() + 10, badge.center().y());
    tri.lineTo(badge.center().x() - 6, badge.center().y() + 9);
    tri.closeSubpath();
    p->fillPath(tri, Qt::white);
  }
  // Virus warning: the icon always, the overlay with the highlight.
  if (r->isVirus) {
    if (highlight) {
      p->fillRect(g.thumbnail, ColorManager::colorGalleryVirusViewBackground());
      p->setPen(QPen(kAccent, 1));
      p->drawRect(g.thumbnail.adjusted(0, 0, -1, -1));
      p->setPen(ColorManager::colorGalleryVirusAlert());
      p->drawText(g.thumbnail.adjusted(4, 40, -4, 0),
                  Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                  QObject::tr("This file may contain a virus."));
    }
    const QImage &alert =
        glyph(FontName::imageAlertExclamation(), ColorManager::colorGalleryVirusAlert(), 30);
    if (!alert.isNull())
      p->drawImage(QPoint(g.thumbnail.center().x() - alert.width() / 2, g.thumbnail.y() + 6),
                   alert);
  }
  // Download progress.
  const int percent = index.data(GalleryFilesModel::DownloadPercentRole).toInt();
  // The model answers -1 when no download runs, so a download at 0 still shows its box.
  if (percent >= 0) {
    const QRect box(g.thumbnail.center() - QPoint(28, 14), QSize(56, 28));
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(80, 80, 80, 200));
    p->drawRoundedRect(box, 6, 6);
    p->setPen(Qt::white);
    p->drawText(box, Qt::AlignCenter, QStringLiteral("%1%").arg(percent));
  }
  // Name and tags button.
  QFont f = option.font;
  f.setPixelSize(12);
  p->setFont(f);
  p->setPen(dark ? QColor(230, 230, 230) : QColor(38, 38, 38));
  p->drawText(g.nameLabel, Qt::AlignVCenter | Qt::AlignLeft,
              p->fontMetrics().elidedText(r->m_fileName, Qt::ElideMiddle, g.nameLabel.width()));
  if (!g.tagsButton.isEmpty()) {
    p->setPen(Qt::NoPen);
    p->setBrush(dark ? QColor(90, 90, 92) : QColor(120, 120, 120));
    p->drawRoundedRect(g.tagsButton, 4, 4);
    const QImage &tag = glyph(FontName::imageTag(), Qt::white, 13);
    if (!tag.isNull())
      p->drawImage(g.tagsButton.center() - QPoint(tag.width() / 2 - 1, tag.height() / 2 - 1), tag);
  }
  // Border: the accent 3 pt when highlighted, else a light grey hairline.
  if (highlight) {
    // A pen is centred on its path, so the rectangle is inset by half the pen width: 1.5 here and
    // 0.5 for the hairline. The stroke then stays inside the cell and does not spill into the gap
    // between cells.
    p->setPen(QPen(kAccent, 3));
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRectF(g.card).adjusted(1.5, 1.5, -1.5, -1.5));
  } else {
    p->setPen(QPen(dark ? QColor(70, 70, 72) : QColor(211, 211, 211), 1));
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRectF(g.card).adjusted(0.5, 0.5, -0.5, -0.5));
  }
  p->restore();
}
