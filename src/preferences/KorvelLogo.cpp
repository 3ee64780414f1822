#include "preferences/KorvelLogo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace KorvelLogo {

QWidget *make(QWidget *parent, int markSize) {
  auto *box = new QWidget(parent);
  auto *layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(markSize / 4);
  auto *mark = new QLabel(box);
  QSvgRenderer svg(QStringLiteral(":/images/korvel_logo.svg"));
  svg.setViewBox(QRectF(4, 8, 32, 32)); // the mark alone, without the dark wordmark
  const qreal dpr = box->devicePixelRatioF();
  QPixmap pm(QSize(markSize, markSize) * dpr);
  pm.fill(Qt::transparent);
  {
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p);
  }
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
