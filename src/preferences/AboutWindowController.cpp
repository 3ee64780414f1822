/*
 * Builds the About window: a view that stacks the logo, the version and the maker's line in one
 * centred column, and a top-level window that holds the view without margins. The texts are set
 * once, in the view's constructor, so the application version has to be set before the window is
 * made.
 */
#include "preferences/AboutWindowController.h"

#include "preferences/PreferenceSettings.h"
#include "ui/FixedGround.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

AboutView::AboutView(QWidget *parent)
    : QWidget(parent), logo_(new QLabel(this)), version_(new QLabel(this)),
      company_(new QLabel(this)) {
  ui::holdGroundInk(this, Qt::white); // a white card in both appearances
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(10);
  logo_->setPixmap(QIcon(QStringLiteral(":/images/korvel_logo.svg")).pixmap(QSize(200, 60)));
  layout->addWidget(logo_, 0, Qt::AlignHCenter);
  version_->setText(QStringLiteral("Version %1").arg(QCoreApplication::applicationVersion()));
  layout->addWidget(version_, 0, Qt::AlignHCenter);
  company_->setText(PreferenceSettings::makerLine());
  layout->addWidget(company_, 0, Qt::AlignHCenter);
}

// Only the exposed rectangle is filled. The labels are child widgets and paint after their parent,
// so the white stays behind them.
void AboutView::paintEvent(QPaintEvent *event) {
  QWidget::paintEvent(event);
  QPainter(this).fillRect(event->rect(), Qt::white);
}

AboutWindowController::AboutWindowController(QWidget *parent)
    : QWidget(parent, Qt::Window), view_(new AboutView(this)) {
  setObjectName(QStringLiteral("AboutWindowController"));
  setWindowTitle(QStringLiteral("About Korvel"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  resize(320, 200);
}
