/*
 * Builds the Preferences content as four tabs and keeps its widgets in step with the account, the
 * settings and the update check. setUI fills the widgets when the view is made and again after a
 * successful login; clicks write a setting or go to the application delegate and the preference
 * hooks. Clearing logs, resetting the cache and logging out first pass through confirm, whose
 * answer lands in alertEnded_code_context. UpdateCheck drives the Updates tab through its signals.
 * The window can be gone before an alert or a queued call comes back, so those callbacks hold weak
 * pointers.
 */
#include "preferences/PreferenceWindowController.h"

#include "appcore/AppDelegate.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Presenters.h"
#include "platform/Settings.h"
#include "preferences/DiagnosticBundle.h"
#include "preferences/HotkeyPreferences.h"
#include "preferences/KorvelLogo.h"
#include "preferences/PreferenceHooks.h"
#include "preferences/PreferenceStrings.h"
#include "preferences/SharedConstants.h"
#include "preferences/StorageFigures.h"
#include "preferences/UpdateCheck.h"
#include "preferences/UserPhoto.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceHosts.h"
#include "service/UserManger.h"
#include "ui/ColorManager.h"
#include "ui/CustomActivityIndicator.h"
#include "ui/IABarIndicator.h"

#include "service/ServiceNames.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using platform::NotificationCenter;

namespace {

QLabel *note(const QString &text, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  l->setWordWrap(true);
  // Quieter than the words around it, and still readable on the tab in
  // both appearances: the ink four fifths of the way from the ground.
  QPalette p = l->palette();
  // Both colours come from the label's own palette, so the mix follows the appearance in force
  // when the note is made.
  const QColor ink = p.color(QPalette::WindowText), ground = p.color(QPalette::Window);
  // Four parts ink to one part ground, per channel. Black ink (0) on a ground of 240 gives 48, a
  // dark grey; white ink (255) on a ground of 40 gives 212, a light grey.
  const auto mix = [](int a, int b) { return (a * 4 + b) / 5; };
  p.setColor(QPalette::WindowText,
             QColor(mix(ink.red(), ground.red()), mix(ink.green(), ground.green()),
                    mix(ink.blue(), ground.blue())));
  l->setPalette(p);
  return l;
}

// A grey disc with the first letter of the name, until the photo arrives.
QPixmap placeholderPhoto(const QString &name, int d) {
  QPixmap pm(d, d);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Without this the disc would get a thin outline in the default pen colour.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(150, 150, 150));
  p.drawEllipse(0, 0, d, d);
  QFont f;
  // Half the diameter in pixels, not points, so the letter keeps its proportion to the disc on any
  // screen: a disc of 72 gets a letter of 36.
  f.setPixelSize(d / 2);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, d, d), Qt::AlignCenter,
             name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper());
  return pm;
}

// Makes a push button look like a web link while it keeps its clicks and keyboard focus. The
// colour is picked once, when this runs, from the appearance in force at that moment.
void styleAsLink(QPushButton *b) {
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  QFont f = b->font();
  f.setUnderline(true);
  b->setFont(f);
  // The brand orange on a light tab; on a dark one a pale orange, which
  // stands out from it as plainly.
  const QColor ink =
      NSApplication::rsIsDarkMode() ? QColor(255, 175, 140) : SW_CONSTANTS::orangeColor();
  // A style sheet takes the colour as text, so QColor(255, 175, 140) goes in as "#ffaf8c". The
  // zero padding lines the words up with the labels above the button.
  b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; "
                                  "padding: 0px; }")
                       .arg(ink.name()));
}

} // namespace

// ---- Popover ----

UpdatePopover::UpdatePopover(QWidget *parent)
    : QWidget(parent), label_(new QLabel(QStringLiteral("Korvel is up to date."), this)) {
  setObjectName(QStringLiteral("UpdatePopover"));
  // A plain QWidget subclass does not paint a style sheet background without this attribute; the
  // white text would stand on bare tab.
  setAttribute(Qt::WA_StyledBackground);
  // The object name in the selector keeps the rounded orange box to the popover itself; the label
  // inside gets just the text style.
  setStyleSheet(QStringLiteral("#UpdatePopover { background: %1; border-radius: 6px; } "
                               "QLabel { color: white; font-weight: bold; }")
                    .arg(SW_CONSTANTS::orangeColor().name()));
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(14, 8, 14, 8);
  layout->addWidget(label_);
  hide();
}

QString UpdatePopover::text() const {
  return label_->text();
}

// The anchor is the point where the middle of the popover's lower edge shall sit, in the parent's
// coordinates.
void UpdatePopover::showAt(const QPoint &anchor, int closeAfterMs) {
  // The size must be settled before the move, which reckons with width and height. For a popover
  // of 200 by 36 and the anchor (280, 490) the top left corner becomes (180, 454).
  adjustSize();
  move(anchor.x() - width() / 2, anchor.y() - height());
  raise();
  show();
  // The popover is the timer's context object, so a popover destroyed before the time is up is not
  // touched.
  QTimer::singleShot(closeAfterMs, this, [this] { hide(); });
}

// ---- View ----

PreferenceView::PreferenceView(QWidget *parent)
    : QWidget(parent), tabs_(new QTabWidget(this)), update_(new UpdateCheck(this)) {
  // update_ already exists here, made in the initialiser list, because makeUpdatesTab connects the
  // retry button to it. The tab makers must have run before setUI, which writes to the widgets
  // they create.
  setObjectName(QStringLiteral("PreferenceView"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  tabs_->addTab(makeAccountTab(), QStringLiteral("Account"));
  tabs_->addTab(makeGeneralTab(), QStringLiteral("General"));
  hotkeys_ = new HotkeyPreferencesView(this);
  tabs_->addTab(hotkeys_, QStringLiteral("Hotkeys"));
  tabs_->addTab(makeUpdatesTab(), QStringLiteral("Updates"));
  layout->addWidget(tabs_, 1);
  auto *bottom = new QHBoxLayout;
  bottom->addStretch(1);
  done_ = new QPushButton(QStringLiteral("Done"), this);
  bottom->addWidget(done_);
  layout->addLayout(bottom);
  // Put in no layout, so it floats over the tabs at the place showAt gives it.
  popover_ = new UpdatePopover(this);

  // The signals are connected only now, when the tabs and the Done button exist. Adding the first
  // tab already emits currentChanged, and the handler below would then have used done_ before it
  // was made.
  connect(done_, &QPushButton::clicked, this, &PreferenceView::doneButtonClicked);
  connect(hotkeys_, &HotkeyPreferencesView::closeRequested, this, &PreferenceView::closeThisWindow);
  // The hotkeys tab has its own OK and Cancel.
  connect(tabs_, &QTabWidget::currentChanged, this,
          [this](int index) { done_->setVisible(tabs_->widget(index) != hotkeys_); });
  // From here on the update widgets follow UpdateCheck: changed repaints its state,
  // popoverRequested shows the short up-to-date note.
  connect(update_, &UpdateCheck::changed, this, &PreferenceView::showUpdateState);
  connect(update_, &UpdateCheck::popoverRequested, this, &PreferenceView::showPopOver);

  // Fresh storage figures. The session is not renewed here: the request
  // layer logs in again by itself when the session has expired.
  korvelService()->getUserPromotData();
  setUI();
  // The observers capture this as a plain pointer and are registered under it as their key; the
  // destructor relies on that key to take them back.
  auto &center = NotificationCenter::defaultCenter();
  center.addObserver(this, ServiceNames::kNoInternet,
                     [this](const platform::Notification &) { noInternetConnection(); });
  center.addObserver(this, ServiceNames::kZCLoginResponse,
                     [this](const platform::Notification &n) { GotZCLoginResponse(n.userInfo); });
  center.addObserver(this, ServiceNames::kUserStorageUpdated,
                     [this](const platform::Notification &) { updateStorageValue(); });
  domainLabel_->setFocus();
}

PreferenceView::~PreferenceView() {
  // Without this a later notification would call into a destroyed view.
  NotificationCenter::defaultCenter().removeObserver(this);
}

QWidget *PreferenceView::makeAccountTab() {
  auto *tab = new QWidget(this);
  auto *layout = new QVBoxLayout(tab);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(10);
  auto *who = new QHBoxLayout;
  userImage_ = new QLabel(tab);
  userImage_->setObjectName(QStringLiteral("userImage"));
  // The fixed size takes effect at once, before any layout has run, so setUI can ask for width()
  // during construction and draws the placeholder at 72 pixels.
  userImage_->setFixedSize(72, 72);
  who->addWidget(userImage_, 0, Qt::AlignTop);
  auto *text = new QVBoxLayout;
  nameLabel_ = new QLabel(tab);
  nameLabel_->setObjectName(QStringLiteral("nameLabel"));
  emailLabel_ = new QLabel(tab);
  emailLabel_->setObjectName(QStringLiteral("emailLabel"));
  QFont big = emailLabel_->font();
  // A fifth larger than the default font, whatever that is: 10 points become 12.
  big.setPointSizeF(big.pointSizeF() * 1.2);
  big.setBold(true);
  emailLabel_->setFont(big);
  emailLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  domainLabel_ = new QPushButton(tab);
  domainLabel_->setObjectName(QStringLiteral("domainLabel"));
  styleAsLink(domainLabel_);
  connect(domainLabel_, &QPushButton::clicked, this, &PreferenceView::domainButtonClicked);
  text->addWidget(nameLabel_);
  text->addWidget(emailLabel_);
  // Aligned left, the button stays as wide as its words. Stretched over the row, the empty space
  // beside the link would be clickable too.
  text->addWidget(domainLabel_, 0, Qt::AlignLeft);
  text->addStretch(1);
  who->addLayout(text, 1);
  layout->addLayout(who);

  auto *storageBox = new QGroupBox(QStringLiteral("Storage"), tab);
  auto *storageLayout = new QVBoxLayout(storageBox);
  storage_ = new IABarIndicator(storageBox);
  storage_->setObjectName(QStringLiteral("storageLimit"));
  storage_->setFixedHeight(28);
  storageLayout->addWidget(storage_);
  layout->addWidget(storageBox);
  layout->addStretch(1);

  auto *buttons = new QHBoxLayout;
  clearCacheButton_ = new QPushButton(QStringLiteral("Reset Cache\u2026"), tab);
  logoutButton_ = new QPushButton(QStringLiteral("Log Out\u2026"), tab);
  buttons->addWidget(clearCacheButton_);
  buttons->addStretch(1);
  buttons->addWidget(logoutButton_);
  layout->addLayout(buttons);
  // Both buttons only start a question; the work is done after the answer, in
  // alertEnded_code_context.
  connect(clearCacheButton_, &QPushButton::clicked, this, &PreferenceView::ResetCache);
  connect(logoutButton_, &QPushButton::clicked, this, &PreferenceView::doLogout);
  return tab;
}

QWidget *PreferenceView::makeGeneralTab() {
  auto *tab = new QWidget(this);
  auto *layout = new QVBoxLayout(tab);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(6);
  auto *capture = new QGroupBox(QStringLiteral("Captures"), tab);
  auto *cl = new QVBoxLayout(capture);
  autoCopy_ = new QCheckBox(QStringLiteral("Copy each capture to the clipboard"), capture);
  includeInfo_ =
      new QCheckBox(QStringLiteral("Add the image information below each capture"), capture);
  cl->addWidget(autoCopy_);
  cl->addWidget(includeInfo_);
  layout->addWidget(capture);

  auto *logs = new QGroupBox(QStringLiteral("Logs"), tab);
  auto *ll = new QVBoxLayout(logs);
  infoLog_ = new QCheckBox(QStringLiteral("Write information lines to the log"), logs);
  ll->addWidget(infoLog_);
  ll->addWidget(note(QStringLiteral("Problems are always logged. Passwords, tokens and session "
                                    "ids never reach the log."),
                     logs));
  auto *row = new QHBoxLayout;
  clearLogsButton_ = new QPushButton(QStringLiteral("Clear Logs\u2026"), logs);
  reportButton_ = new QPushButton(QStringLiteral("Report a Problem\u2026"), logs);
  row->addWidget(clearLogsButton_);
  row->addStretch(1);
  row->addWidget(reportButton_);
  ll->addLayout(row);
  layout->addWidget(logs);
  layout->addStretch(1);

  // The check boxes are wired to clicked, not toggled. setUI sets them with setChecked, which
  // emits toggled but not clicked, so loading the settings does not write them back.
  connect(infoLog_, &QCheckBox::clicked, this, &PreferenceView::infoLogCheckClicked);
  connect(includeInfo_, &QCheckBox::clicked, this, &PreferenceView::includeInfoClicked);
  connect(autoCopy_, &QCheckBox::clicked, this, &PreferenceView::autoCopyClipboardCheckButton);
  connect(clearLogsButton_, &QPushButton::clicked, this, &PreferenceView::ClearLogs);
  connect(reportButton_, &QPushButton::clicked, this, &PreferenceView::sendLog);
  return tab;
}

QWidget *PreferenceView::makeUpdatesTab() {
  auto *tab = new QWidget(this);
  auto *layout = new QVBoxLayout(tab);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(10);
  layout->addWidget(KorvelLogo::make(tab, 40), 0, Qt::AlignHCenter);
  versionLabel_ = new QLabel(tab);
  versionLabel_->setObjectName(QStringLiteral("versionLabel"));
  versionLabel_->setAlignment(Qt::AlignCenter);
  layout->addWidget(versionLabel_);
  checkUpdate_ = new QPushButton(QStringLiteral("Check for Updates"), tab);
  layout->addWidget(checkUpdate_, 0, Qt::AlignHCenter);
  auto *row = new QHBoxLayout;
  spinner_ = CustomActivityIndicator::initWithSpinnerType(QStringLiteral("CircularSpinner"), tab);
  spinner_->setFixedSize(24, 24);
  spinner_->SetColor(SW_CONSTANTS::orangeColor());
  // The spinner takes itself away when stopped, so showUpdateState needs only to start or stop it.
  spinner_->setHidesWhenStopped(true);
  row->addWidget(spinner_);
  status_ = new QLabel(tab);
  status_->setObjectName(QStringLiteral("donwloadCompletionLabel"));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addWidget(status_, 1);
  layout->addLayout(row);
  retry_ = new QPushButton(QStringLiteral("Retry Download"), tab);
  // Shown by showUpdateState only while the update check says a retry is possible.
  retry_->hide();
  layout->addWidget(retry_, 0, Qt::AlignHCenter);
  layout->addWidget(note(QStringLiteral("Korvel downloads updates only from its update server "
                                        "and checks their signature. It never installs them "
                                        "by itself: you are told where the file is."),
                         tab));
  layout->addStretch(1);
  connect(checkUpdate_, &QPushButton::clicked, this, &PreferenceView::checkForUpdate);
  // The retry goes straight to the update check; the view hears of the result through changed, as
  // with a first download.
  connect(retry_, &QPushButton::clicked, update_, &UpdateCheck::retryDownload);
  return tab;
}

// Safe to run again at any time on a built view: it overwrites the texts, checks and picture and
// adds no widgets or connections. A missing name, id or server counts as empty text.
void PreferenceView::setUI() {
  nameLabel_->setText(QStringLiteral("You are logged in as:"));
  const QString name = korvelService()->GetUserName().value_or(QString());
  emailLabel_->setText(
      QStringLiteral("%1 (%2)").arg(name, korvelService()->GetUserID().value_or(QString())));
  const QString domain = korvelService()->GetServerURL().value_or(QString());
  domainLabel_->setText(QStringLiteral("https://") + domain);
  infoLog_->setChecked(settings::logInfo.get());
  includeInfo_->setChecked(settings::includeInfo.get());
  autoCopy_->setChecked(settings::autoCopyClipboard.get());
  versionLabel_->setText(SW_CONSTANTS::versionNumberText(QCoreApplication::applicationVersion()));
  // The placeholder goes in first and stays if there is no photo address. With one, the hook is
  // handed the label to put the picture in.
  userImage_->setPixmap(placeholderPhoto(name, userImage_->width()));
  const QString photo = korvelService()->getUserPhoto().value_or(QString());
  if (!photo.isEmpty())
    PreferenceHooks::shared().photo(userImage_, QUrl(photo));
  updateStorageValue();
}

QString PreferenceView::getStorageText() {
  const SingleUser *u = UserManger::sharedInstance()->getCurrentuser();
  return StorageFigures::text(u->comsumedUnit, u->allowedStorage);
}

// The bare fraction from the figures, with no limits applied; updateStorageValue clamps it for the
// bar.
float PreferenceView::getStorageValue() {
  const SingleUser *u = UserManger::sharedInstance()->getCurrentuser();
  return StorageFigures::usedFraction(u->comsumedUnit, u->allowedStorage);
}

void PreferenceView::updateStorageValue() {
  storage_->setIsTextNeeded(true);
  const SingleUser *u = UserManger::sharedInstance()->getCurrentuser();
  // With no allowance known yet the bar shows a dash instead of figures worked out from an empty
  // value.
  storage_->setTextToBeDrawn(u->allowedStorage.isEmpty() ? QStringLiteral("\u2014")
                                                         : getStorageText());
  // The bar gets a value from 0 to 1: an account at 1.3 times its allowance is drawn full, while
  // the text beside it still comes from the real figures.
  storage_->setProgressValue(qBound(0.0f, getStorageValue(), 1.0f));
}

void PreferenceView::infoLogCheckClicked() {
  settings::logInfo.set(infoLog_->isChecked());
}

void PreferenceView::includeInfoClicked() {
  settings::includeInfo.set(includeInfo_->isChecked());
}

void PreferenceView::autoCopyClipboardCheckButton() {
  settings::autoCopyClipboard.set(autoCopy_->isChecked());
}

void PreferenceView::domainButtonClicked() {
  // The address is built anew from the stored server name, not taken from the label's text. If
  // httpsUrl gives no valid address, as the check below allows for, the click does nothing.
  const QUrl url = ServiceHosts::httpsUrl(korvelService()->GetServerURL().value_or(QString()),
                                          QStringLiteral("/"));
  if (url.isValid())
    PreferenceHooks::shared().open(url);
}

void PreferenceView::sendLog() {
  AppDelegate::getAppDelegate()->ShowReportProblem();
}

// Asks the question for one of the three actions and returns at once; the answer comes later
// through the callback, which carries the action along.
void PreferenceView::confirm(Confirmation which) {
  platform::Presenters::AlertRequest r;
  const QString bundle = QCoreApplication::applicationName();
  switch (which) {
  case Confirmation::ClearLogs:
    r.message = prefText("Clear_Logs_Message");
    r.title = bundle;
    break;
  case Confirmation::ResetCache:
    r.message = prefText("Reset_Cache_Message");
    r.title = bundle;
    break;
  case Confirmation::Logout:
    r.message = prefText("Logout_Msg");
    r.title = prefText("Logout_Text");
    break;
  }
  // The order matters: the callback takes the first button as yes, so "Yes_Text" must stay in
  // front.
  r.buttons = {prefText("Yes_Text"), prefText("No_Text")};
  r.iconName = QStringLiteral("error_message");
  // The alert can outlive the view, for instance when the hub closes the window meanwhile. The
  // weak pointer then reads null and the answer is dropped.
  QPointer<PreferenceView> self(this);
  platform::Presenters::beginAlert(r, [self, which](int code) {
    if (self)
      self->alertEnded_code_context(which, code == platform::Presenters::kFirstButtonReturn);
  });
}

void PreferenceView::ClearLogs() {
  confirm(Confirmation::ClearLogs);
}

void PreferenceView::ResetCache() {
  // Disabled until the question is answered, so a second click cannot stack a second alert. A no,
  // or the end of resetCacheSteps, enables it again.
  clearCacheButton_->setEnabled(false);
  confirm(Confirmation::ResetCache);
}

void PreferenceView::doLogout() {
  // Disabled for the same reason as the reset button; a no enables it again.
  logoutButton_->setEnabled(false);
  confirm(Confirmation::Logout);
}

// Carries out or drops the action that confirm asked about. On a no, the button that was disabled
// for the question must be given back, or it would stay dead while the window is open.
void PreferenceView::alertEnded_code_context(Confirmation which, bool yes) {
  switch (which) {
  case Confirmation::ResetCache:
    if (yes)
      resetCacheSteps();
    else
      clearCacheButton_->setEnabled(true);
    break;
  case Confirmation::Logout:
    if (yes) {
      PreferenceHooks::shared().signOutVideoSite();
      PreferenceHooks::shared().logout();
    } else {
      logoutButton_->setEnabled(true);
    }
    break;
  case Confirmation::ClearLogs:
    if (yes)
      DiagnosticBundle::ClearLogs();
    break;
  }
}

// Forgets the stored account data and takes the program back to the login window. The order
// counts: the session and server are cleared before the login window appears, and this view may be
// destroyed halfway through, so the later steps use only app, hooks and the guarded self.
void PreferenceView::resetCacheSteps() {
  AppDelegate *app = AppDelegate::getAppDelegate();
  const PreferenceHooks &hooks = PreferenceHooks::shared();
  hooks.signOutVideoSite();
  korvelService()->RemoveStore();
  // The saved password lives in the keyring, not in the app cache: it goes too.
  korvelService()->SetStoredPassword(std::nullopt);
  korvelService()->SetZelcorSessionID(std::nullopt);
  korvelService()->SetServerURL(std::nullopt);
  app->ShowZCLoginWindowController();
  app->enableMenuItems(false);
  // Taken before the window is dismissed, since that call may delete this view while the method is
  // still running.
  QPointer<PreferenceView> self(this);
  app->dismissPreferenceWindow();
  // The running upload is cancelled before its window is dismissed.
  hooks.cancelUpload();
  app->DismissUploadWindowController();
  app->DismissCanvasWindowController();
  app->dismissScreenCaptureWindow();
  app->dismissGalleryWindow();
  // Reached with a living view only if the dismissal left it in place; then the button must work
  // again.
  if (self)
    clearCacheButton_->setEnabled(true);
  hooks.removeFileData();
  app->SetStatusBar();
  app->resetStatusBar();
}

void PreferenceView::doneButtonClicked() {
  closeThisWindow();
}

// Goes through the hub when the hub holds this very window, so its record is cleared too. A view
// placed in some other window just closes that one.
void PreferenceView::closeThisWindow() {
  AppDelegate *app = AppDelegate::getAppDelegate();
  if (app->window(HubWindow::Preferences) == window())
    app->dismissPreferenceWindow();
  else
    window()->close();
}

// Answers a login response while Preferences is open. Success may mean another user or server, so
// the whole content is filled again.
void PreferenceView::GotZCLoginResponse(const QVariantMap &userInfo) {
  if (userInfo.value(QStringLiteral("success")).toBool()) {
    setUI();
    return;
  }
  // A failed login marked implicit logs the user out and shows the message that came with the
  // notification; with other failures nothing is shown here.
  if (korvelService()->isImplicitLogin) {
    PreferenceHooks::shared().logout();
    AppDelegate::getAppDelegate()->ShowAlertWindowController(
        userInfo.value(QStringLiteral("message")).toString());
  }
  korvelService()->isImplicitLogin = false;
}

void PreferenceView::noInternetConnection() {
  setWindowOpacity(1.0);
  // The update check decides what a lost connection means for it; a change it announces comes back
  // through showUpdateState.
  update_->noInternetConnection();
}

void PreferenceView::checkForUpdate() {
  update_->checkForUpdate();
}

// Reads the whole state afresh from the update check each time, so the view keeps no copy that
// could fall out of step.
void PreferenceView::showUpdateState() {
  status_->setText(update_->statusText());
  if (update_->isSpinning())
    spinner_->StartAnimating();
  else
    spinner_->StopAnimating();
  retry_->setVisible(update_->canRetry());
  // Disabled during a check or a download, so a second one cannot be started from here on top of
  // it.
  checkUpdate_->setEnabled(update_->state() != UpdateCheck::State::Checking &&
                           update_->state() != UpdateCheck::State::Downloading);
}

void PreferenceView::showPopOver() {
  // The button's parent is the Updates page itself, so this brings that tab forward without
  // depending on its index.
  tabs_->setCurrentWidget(checkUpdate_->parentWidget());
  // Centred, 30 pixels above the lower edge, for two seconds. At the opening size of 560 by 520
  // the anchor is (280, 490).
  popover_->showAt(QPoint(width() / 2, height() - 30), 2000);
}

// ---- Window ----

PreferenceWindowController::PreferenceWindowController(QWidget *parent)
    : QWidget(parent, Qt::Window), view_(new PreferenceView(this)) {
  setObjectName(QStringLiteral("PreferenceWindowController"));
  setWindowTitle(QStringLiteral("Preferences"));
  auto *layout = new QVBoxLayout(this);
  // The view brings its own margins of 10, so the window adds none.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  resize(560, 520);
}

void PreferenceWindowController::closeEvent(QCloseEvent *event) {
  QWidget::closeEvent(event);
  // Closed from its title bar: the hub lets it go once this event is done
  // (when the hub itself closes it, it no longer holds it by then).
  platform::dispatchMainAsync([self = QPointer<PreferenceWindowController>(this)] {
    AppDelegate *app = AppDelegate::getAppDelegate();
    // Looked up when the queued block runs, not when it was queued: by then the hub may hold no
    // Preferences window or a new one, and a new one must not be dismissed for the old one's
    // closing.
    if (self && app->window(HubWindow::Preferences) == self)
      app->dismissPreferenceWindow();
  });
}
