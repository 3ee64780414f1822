/*
 * Builds the two widget layouts that are rendered into the strip under a capture. The shared base
 * creates the four labels and the grey ground; the subclasses only choose fonts and arrange the
 * labels, whose texts the caller sets afterwards. The labels are children of the strip and are
 * destroyed with it.
 */
#include "app/capture/ImageInfoStrip.h"
#include "ui/FixedGround.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QLabel *makeLabel(QWidget *parent, const char *name) {
  auto *label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  // Window titles come from other programs; plain text shows any markup in them literally.
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("color: rgb(60, 60, 60);"));
  return label;
}
} // namespace

ImageInfoStripView::ImageInfoStripView(QWidget *parent) : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground);
  // The same grey fills the margins beside a narrower image in mergeImageWithInfoStrip, so change
  // both together.
  ui::holdGround(this, QColor(232, 232, 232));
  lblAppName = makeLabel(this, "lblAppName");
  lblAppVersion = makeLabel(this, "lblAppVersion");
  lblDeviceInfo = makeLabel(this, "lblDeviceInfo");
  lblTabName = makeLabel(this, "lblTabName");
}

FullWidthImageInfo::FullWidthImageInfo(qreal backingScale, QWidget *parent)
    : ImageInfoStripView(parent) {
  QFont font = this->font();
  // Scale 1 gives 12 points, scale 2 gives 18.
  font.setPointSizeF(12.0 * (backingScale * 0.5 + 0.5));
  for (QLabel *l : {lblAppName, lblAppVersion, lblDeviceInfo, lblTabName})
    l->setFont(font);
  lblTabName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(10, 0, 10, 0);
  row->setSpacing(16);
  row->addWidget(lblAppName);
  row->addWidget(lblAppVersion);
  row->addWidget(lblDeviceInfo);
  row->addStretch(1);
  // Spare width is shared 2 to 1 between the title and the gap before it.
  row->addWidget(lblTabName, 2);
  // Only the height is fixed; the caller sets the width to suit the capture.
  setFixedHeight(kHeight);
}

HalfWidthImageInfo::HalfWidthImageInfo(QWidget *parent) : ImageInfoStripView(parent) {
  QFont small = font();
  small.setPointSizeF(9);
  QFont bold = small;
  bold.setBold(true);
  lblAppName->setFont(bold);
  for (QLabel *l : {lblAppVersion, lblDeviceInfo, lblTabName})
    l->setFont(small);
  auto *grid = new QGridLayout(this);
  grid->setContentsMargins(8, 4, 8, 4);
  grid->setVerticalSpacing(2);
  grid->addWidget(lblAppName, 0, 0);
  grid->addWidget(lblAppVersion, 0, 1, Qt::AlignRight);
  // The title and the device text span both columns, as they can be long.
  grid->addWidget(lblTabName, 1, 0, 1, 2);
  grid->addWidget(lblDeviceInfo, 2, 0, 1, 2);
  setFixedSize(kWidth, kHeight);
}
