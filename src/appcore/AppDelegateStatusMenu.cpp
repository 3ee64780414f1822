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
  // 1-2: drop the previous menu and its items.
  statusRenderer_.clear();
  if (iStatusMenu)
    iStatusMenu->deleteLater();
  iStatusMenu = nullptr;

  // 3: the status item (kept across rebuilds: a tray icon that is replaced
  // every time flickers and may move in the tray).
  if (!iStatusItem) {
    iStatusItem = new QSystemTrayIcon(statusBarImage(), this);
    iStatusItem->setToolTip("Korvel");
    connect(iStatusItem, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
              if (reason == QSystemTrayIcon::Trigger)
                openStatusMenu();
            });
  }

  // 4-8: the menu and the three item sets.
  iStatusMenu = new QMenu();
  iStatusMenu->setMinimumWidth(25);
  connect(iStatusMenu, &QMenu::aboutToShow, this, [this] { menuWillOpen(); });
  StatusMenuInput input;
  input.hotkeys = getHotKeysFromLocalStore();
  input.hotkeysDisabled = getHotKeysDisableFlag();
  input.devices = devicesArray;
  input.hasSession = hasSession();
  menuSets = buildStatusMenu(input);
  arrayCaptureRegions = menuSets.arrayCaptureRegions;

  // 9-10: the set for the login state, on screen; the hotkeys again.
  currentMenuSet =
      chooseStatusMenuSet(input.hasSession, accountService()->GetServerURL(), ownServiceDomain());
  statusRenderer_.render(
      iStatusMenu, currentMenuItems(), [this](const MenuItem &item) { performMenuAction(item); },
      iconProvider_);
  iStatusItem->setContextMenu(iStatusMenu);
  if (QSystemTrayIcon::isSystemTrayAvailable())
    iStatusItem->show();
  registerHotKeyForRegion();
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
  statusRenderer_.clear();
  iStatusMenu->clear();
  statusRenderer_.render(
      iStatusMenu, currentMenuItems(), [this](const MenuItem &item) { performMenuAction(item); },
      iconProvider_);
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
  const QString &a = item.action;
  CaptureCommands *c = captureCommands_;
  const bool capture = a == "Click" || a == "FullScreenCapture" || a == "ClickCreateGif" ||
                       a == "ClickFixedRegionCapture" || a == "ClickCustomizeRegion" ||
                       a == "startScreenRecording" || a == "startCamCapture" ||
                       a == "startCamRecoding";
  if (capture)
    closePopover(); // never in a capture
  if (capture && !c) {
    qWarning().noquote() << "Menu command" << a << "chosen, but no capture commands are installed.";
    return;
  }
  if (a == "Click")
    c->Click();
  else if (a == "FullScreenCapture")
    c->FullScreenCapture();
  else if (a == "ClickCreateGif")
    c->ClickCreateGif();
  else if (a == "ClickFixedRegionCapture")
    c->ClickFixedRegionCapture(item.tag);
  else if (a == "ClickCustomizeRegion")
    c->ClickCustomizeRegion();
  else if (a == "startScreenRecording")
    c->startScreenRecording();
  else if (a == "startCamCapture")
    c->startCamCapture(item.tag);
  else if (a == "startCamRecoding")
    c->startCamRecoding(item.tag);
  else if (a == "showShareFileWindow")
    showShareFileWindow();
  else if (a == "onlineHistory")
    onlineHistory();
  else if (a == "gotoWeb")
    gotoWeb();
  else if (a == "ShowPreferencesWindow")
    ShowPreferencesWindow();
  else if (a == "ShowReportProblem")
    ShowReportProblem();
  else if (a == "ShowZCLoginWindowController")
    ShowZCLoginWindowController();
  else if (a == "QuitApplication")
    QuitApplication();
  else if (auto h = actionHandlers_.value(a))
    h(item.tag);
  else
    qWarning().noquote() << "Menu command" << a << "is not available in this build.";
}
