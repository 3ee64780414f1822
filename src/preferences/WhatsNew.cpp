/*
 * Shows the release text in a modal dialog once per program version and remembers that it was
 * seen. displayWhatNew asks isDue, which compares the running version with the stored one, then
 * runs the dialog. The button's signal goes from the view to accept, and every ending reaches
 * done, which stores the version. A program without a version string neither shows the dialog nor
 * stores anything.
 */
#include "preferences/WhatsNew.h"

#include "platform/Settings.h"
#include "preferences/KorvelLogo.h"
#include "preferences/SharedConstants.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Pixels left for the window manager's borders on each side.
constexpr int kFrameAllowance = 8;

// A local static is built on first use, so a runner can be set at any time without depending on
// the order in which globals are initialised.
WhatsNewManager::Runner &runner() {
  static WhatsNewManager::Runner r;
  return r;
}

} // namespace

WhatsNewViewController::WhatsNewViewController(QWidget *parent)
    : QWidget(parent), textView_(new QTextEdit(this)), startCapturing_(new QPushButton(this)),
      version_(new QLabel(this)) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(12);
  layout->addWidget(KorvelLogo::make(this, 40), 0, Qt::AlignHCenter);
  version_->setText(SW_CONSTANTS::versionNumberText(QCoreApplication::applicationVersion()));
  version_->setAlignment(Qt::AlignCenter);
  layout->addWidget(version_);
  textView_->setPlainText(SW_CONSTANTS::whatsNewtext());
  textView_->setReadOnly(true);
  textView_->setTextInteractionFlags(Qt::NoTextInteraction);
  // On a small screen the text gives way (it scrolls), not the button.
  textView_->setMinimumHeight(textView_->fontMetrics().lineSpacing() * 3);
  // The stretch of 1 makes the text take up spare height and give it back first; the other rows
  // keep their own height.
  layout->addWidget(textView_, 1);
  startCapturing_->setText(SW_CONSTANTS::startCapture());
  startCapturing_->setCursor(Qt::PointingHandCursor);
  startCapturing_->setMinimumHeight(34);
  startCapturing_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; "
                                                "border: none; border-radius: 3px; "
                                                "padding: 6px 24px; font-weight: bold; }")
                                     .arg(SW_CONSTANTS::orangeColor().name()));
  layout->addWidget(startCapturing_, 0, Qt::AlignHCenter);
  connect(startCapturing_, &QPushButton::clicked, this,
          &WhatsNewViewController::btnContinueDidClicked);
}

WhatsNewWindowController::WhatsNewWindowController(QWidget *parent)
    : QDialog(parent), view_(new WhatsNewViewController(this)) {
  setObjectName(QStringLiteral("WhatsNewWindowController"));
  setWindowTitle(QStringLiteral("What's New in Korvel"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  resize(480, 440);
  connect(view_, &WhatsNewViewController::btnContinueDidClicked, this, &QDialog::accept);
}

void WhatsNewWindowController::setVisible(bool visible) {
  // Only a change from hidden to visible fits the size, so a repeated show leaves the current size
  // alone.
  if (visible && !isVisible()) {
    // The screen a dialog without a parent opens on: the pointer's.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    // screenAt finds nothing when the pointer lies outside all screens.
    if (!screen)
      screen = this->screen();
    if (screen) {
      // Room for the frame the window manager adds around it.
      const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
      const QSize room =
          screen->availableGeometry().size() - QSize(2 * kFrameAllowance, title + kFrameAllowance);
      // The minimum is applied last and so wins over the screen. With a free area of 1280 x 400
      // and a title bar of 24, room is 1264 x 368, and 480 x 440 becomes 480 x 368 unless the
      // layout needs more.
      resize(size().boundedTo(room).expandedTo(minimumSizeHint()));
    }
  }
  QDialog::setVisible(visible);
}

// QDialog sends accept, reject and the closing of a visible dialog through done, so saving here
// covers them in one place.
void WhatsNewWindowController::done(int result) {
  WhatsNewManager::saveWhatsNewVersion();
  QDialog::done(result);
}

bool WhatsNewManager::isDue() {
  const QString version = QCoreApplication::applicationVersion();
  if (version.isEmpty())
    return false;
  // Any difference counts, so going back to an earlier version shows the window again too.
  return settings::whatsNewVersion.get() != version;
}

void WhatsNewManager::saveWhatsNewVersion() {
  const QString version = QCoreApplication::applicationVersion();
  if (version.isEmpty())
    return;
  settings::whatsNewVersion.set(version);
}

void WhatsNewManager::setRunner(Runner r) {
  runner() = std::move(r);
}

void WhatsNewManager::displayWhatNew() {
  if (!isDue())
    return;
  WhatsNewWindowController window;
  if (runner())
    runner()(window);
  else
    window.exec();
  // A runner may return with the window still open; closing it then goes through done and marks
  // the version as seen. After exec it is already hidden.
  window.close();
}
