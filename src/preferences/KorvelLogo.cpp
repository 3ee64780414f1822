/*
 * Builds a row widget with the logo's mark, rendered from the SVG resource, and the product name
 * in bold.
 */
#include "preferences/KorvelLogo.h"

#include "ui/SvgImage.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace KorvelLogo {

QWidget *make(QWidget *parent, int markSize) {
  auto *box = new QWidget(parent);
  auto *layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(markSize / 4);
  auto *mark = new QLabel(box);
  // The mark alone, without the dark wordmark: the drawing's view narrowed
  // to the mark's square.
  QByteArray svg;
  QFile file(QStringLiteral(":/images/korvel_logo.svg"));
  if (file.open(QIODevice::ReadOnly))
    svg = file.readAll();
  // This works only while the file holds exactly this text; otherwise the drawing keeps its full
  // view.
  svg.replace(R"(width="160" height="48" viewBox="0 0 160 48")",
              R"(width="32" height="32" viewBox="4 8 32 32")");
  // Rendered in device pixels for a sharp image: size 40 at ratio 2 draws 80 by 80 pixels, shown
  // as 40 by 40.
  const qreal dpr = box->devicePixelRatioF();
  QPixmap pm = QPixmap::fromImage(SvgImage::render(svg, QSize(markSize, markSize) * dpr));
  pm.setDevicePixelRatio(dpr);
  mark->setPixmap(pm);
  auto *name = new QLabel(QStringLiteral("Korvel"), box);
  QFont f = name->font();
  f.setBold(true);
  f.setPixelSize(markSize * 3 / 4);
  name->setFont(f);
  layout->addWidget(mark);
  layout->addWidget(name);
  return box;
}

} // namespace KorvelLogo
