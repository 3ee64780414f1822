// The status item in the system tray and its menu.
#include "appcore/AppDelegate.h"

#include "platform/Settings.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace {

QIcon statusBarImage() {
  if (QFile::exists(":/images/statusbarimage.png"))
    return QIcon(":/images/statusbarimage.png");
  // A plain brand-orange mark until the artwork is in the resources.
  QPixmap pm(22, 22);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(232, 78, 19));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(2, 2, 18, 18), 4, 4);
  // The letter in strokes rather than from a font: the tray icon is up
  // before the font database has been read, which nothing at launch needs.
  QPen pen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.drawLine(QPointF(7.5, 6), QPointF(7.5, 16));
  p.drawLine(QPointF(14.5, 6), QPointF(8, 11.5));
  p.drawLine(QPointF(10, 10), QPointF(14.5, 16));
  return QIcon(pm);
}

// The tray's commands are the application object's operations of the same
// names (the capture commands close the popover and go to the capture road).
class TrayCommands final : public StatusMenuCommands {
public:
  explicit TrayCommands(AppDelegate &app) : app_(app) {}

  void pasteFromClipboard() override { app_.pasteFromClipboard(); }
  void startScreenRecording() override { app_.startScreenRecording(); }
  void Click() override { app_.Click(); }
  void ClickCreateGif() override { app_.ClickCreateGif(); }
  void ClickFixedRegionCapture(int regionTag) override { app_.ClickFixedRegionCapture(regionTag); }
  void ClickCustomizeRegion() override {
    app_.closePopover();
    app_.ClickCustomizeRegion();
  }
  void FullScreenCapture() override { app_.FullScreenCapture(); }
  void startCamCapture(int deviceIndex) override { app_.startCamCapture(deviceIndex); }
  void startCamRecoding(int deviceIndex) override { app_.startCamRecoding(deviceIndex); }
  void showShareFileWindow() override { app_.showShareFileWindow(); }
  void onlineHistory() override { app_.onlineHistory(); }
  void gotoWeb() override { app_.gotoWeb(); }
  void ShowPreferencesWindow() override { app_.ShowPreferencesWindow(); }
  void ShowReportProblem() override { app_.ShowReportProblem(); }
  void ShowZCLoginWindowController() override { app_.ShowZCLoginWindowController(); }
  void QuitApplication() override { app_.QuitApplication(); }

private:
  AppDelegate &app_;
};

} // namespace

QString AppDelegate::ownServiceDomain() {
  const QString d = settings::ownServiceDomain.get();
  return d.isEmpty() ? QStringLiteral("korvel.app") : d;
}

const MenuItemList &AppDelegate::currentMenuItems() const {
  switch (currentMenuSet) {
  case StatusMenuSet::OwnDomain:
    return menuSets.korvelALMenuArray;
  case StatusMenuSet::OtherServer:
    return menuSets.otherALMenuArray;
  case StatusMenuSet::LoggedOut:
    break;
  }
  return menuSets.korvelBLMenuArray;
}

void AppDelegate::SetStatusBar() {
  if (rebuildStatusMenu())
    registerHotKeyForRegion();
}

bool AppDelegate::rebuildStatusMenu() {
  // A menu the user has open is not replaced under the pointer: the item
  // about to be clicked would go with it (and the click with it). It is
  // rebuilt once it closes.
  if (iStatusMenu && iStatusMenu->isVisible()) {
    heldStatusMenuWork_ = HeldStatusMenuWork::Rebuild;
    return false;
  }
  heldStatusMenuWork_ = HeldStatusMenuWork::None;

  // 1-2: drop the previous menu and its items.
  statusRenderer_.clear();
  if (iStatusMenu)
    iStatusMenu->deleteLater();
  iStatusMenu = nullptr;

  // 3: the status item (kept across rebuilds: a tray icon that is replaced
  // every time flickers and may move in the tray).
  makeStatusItem();

  // 4-8: the menu and the three item sets.
  iStatusMenu = new QMenu();
  iStatusMenu->setMinimumWidth(25);
  connect(iStatusMenu, &QMenu::aboutToShow, this, [this] { menuWillOpen(); });
  connect(iStatusMenu, &QMenu::aboutToHide, this, [this] {
    // After the chosen item's command has run.
    if (heldStatusMenuWork_ != HeldStatusMenuWork::None)
      QMetaObject::invokeMethod(
          this, [this] { doHeldStatusMenuWork(); }, Qt::QueuedConnection);
  });
  StatusMenuInput input;
  input.hotkeys = getHotKeysFromLocalStore();
  input.hotkeysDisabled = getHotKeysDisableFlag();
  input.devices = devicesArray;
  input.hasSession = hasSession();
  menuSets = buildStatusMenu(input, std::make_shared<TrayCommands>(*this));
  arrayCaptureRegions = menuSets.arrayCaptureRegions;

  // 9-10: the set for the login state, on screen; the hotkeys again.
  currentMenuSet =
      chooseStatusMenuSet(input.hasSession, accountService()->GetServerURL(), ownServiceDomain());
  statusRenderer_.render(iStatusMenu, currentMenuItems(), iconProvider_);
  iStatusItem->setContextMenu(iStatusMenu);
  showStatusItem();
  return true;
}

void AppDelegate::makeStatusItem() {
  if (iStatusItem)
    return;
  iStatusItem = new QSystemTrayIcon(statusBarImage(), this);
  iStatusItem->setToolTip("Korvel");
  connect(iStatusItem, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
              openStatusMenu();
          });
}

void AppDelegate::showStatusItem() {
  makeStatusItem();
  if (!iStatusItem->isVisible() && QSystemTrayIcon::isSystemTrayAvailable())
    iStatusItem->show();
}

void AppDelegate::openStatusMenu() {
  if (!iStatusMenu || iStatusMenu->isVisible())
    return;
  const QRect icon = iStatusItem ? iStatusItem->geometry() : QRect();
  // Under the icon; QMenu moves it above when the tray is at the bottom.
  const QPoint at = icon.isValid() && !icon.isEmpty() ? icon.bottomLeft() : QCursor::pos();
  iStatusMenu->popup(at);
}

void AppDelegate::resetStatusBar() {
  const bool session = hasSession();
  currentMenuSet =
      chooseStatusMenuSet(session, accountService()->GetServerURL(), ownServiceDomain());
  enableMenuItems(session);
  if (!iStatusMenu)
    return;
  if (iStatusMenu->isVisible()) {
    if (heldStatusMenuWork_ == HeldStatusMenuWork::None)
      heldStatusMenuWork_ = HeldStatusMenuWork::Rerender;
    return;
  }
  statusRenderer_.clear();
  iStatusMenu->clear();
  statusRenderer_.render(iStatusMenu, currentMenuItems(), iconProvider_);
}

void AppDelegate::doHeldStatusMenuWork() {
  const HeldStatusMenuWork work = heldStatusMenuWork_;
  heldStatusMenuWork_ = HeldStatusMenuWork::None;
  switch (work) {
  case HeldStatusMenuWork::Rebuild:
    SetStatusBar();
    break;
  case HeldStatusMenuWork::Rerender:
    resetStatusBar();
    break;
  case HeldStatusMenuWork::None:
    break;
  }
}

void AppDelegate::enableMenuItems(bool enable) {
  for (const MenuItemPtr &item : std::as_const(menuSets.deviceMenuArray))
    item->enabled = enable;
  statusRenderer_.refreshEnabled();
}

void AppDelegate::showTrayMessage(const QString &message) {
  qWarning().noquote() << message;
  if (iStatusItem && QSystemTrayIcon::isSystemTrayAvailable() &&
      QSystemTrayIcon::supportsMessages())
    iStatusItem->showMessage("Korvel", message, QSystemTrayIcon::Warning);
  else
    presentAlert("Korvel", message);
}

void AppDelegate::performMenuAction(const MenuItem &item) {
  if (item.run)
    item.run(item);
}
