/*
 * Shows the state of a long job in a modal dialog and keeps the application's menu items off from
 * showWithTitle until closeWindow, so the two calls belong together.
 */
#include "output/maker/MakerProgressWindow.h"

#include "appcore/AppDelegate.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

MakerProgressWindow::MakerProgressWindow(QWidget *parent)
    : QDialog(parent), label_(new QLabel(this)), bar_(new QProgressBar(this)) {
  setWindowTitle(QStringLiteral("Korvel"));
  setWindowModality(Qt::ApplicationModal);
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  auto *layout = new QVBoxLayout(this);
  label_->setAlignment(Qt::AlignCenter);
  layout->addWidget(label_);
  layout->addWidget(bar_);
  setFixedWidth(320);
}

void MakerProgressWindow::showWithTitle(const QString &text) {
  label_->setText(text);
  setFraction(-1);
  if (auto *app = AppDelegate::getAppDelegate())
    app->enableMenuItems(false);
  open();
}

// The fraction runs from 0 to 1 and is cut to a whole percent: 0.456 shows 45. A 0 to 0 range
// makes the bar run as busy.
void MakerProgressWindow::setFraction(double fraction) {
  if (fraction < 0) {
    bar_->setRange(0, 0);
  } else {
    bar_->setRange(0, 100);
    bar_->setValue(int(fraction * 100));
  }
}

// A window that is not up leaves the menu items untouched.
void MakerProgressWindow::closeWindow() {
  if (!isVisible())
    return;
  hide();
  if (auto *app = AppDelegate::getAppDelegate())
    app->enableMenuItems(true);
}

QString MakerProgressWindow::text() const {
  return label_->text();
}
