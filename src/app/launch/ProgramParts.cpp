#include "app/launch/ProgramParts.h"

#include "app/capture/CaptureController.h"
#include "app/capture/ImageInfoManager.h"
#include "app/launch/AfterTrayIconPaint.h"
#include "app/launch/AppNeighbours.h"
#include "app/launch/LaunchSteps.h"
#include "app/launch/PresenterPrompts.h"
#include "app/launch/QuitParts.h"
#include "app/launch/RecorderBridge.h"
#include "app/launch/ServiceBridges.h"
#include "appcore/AppDelegate.h"
#include "drawing/SKTToolPaletteController.h"
#include "editor/CanvasWindowController.h"
#include "gallery/GalleryParts.h"
#include "gallery/tags/EditorNameTagDialog.h"
#include "output/EditorOutput.h"
#include "output/maker/MakerHooks.h"
#include "output/video/VideoEditorContent.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/grab/ScreenGrabber.h"
#include "preferences/PreferenceHooks.h"
#include "preferences/PreferencesParts.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceLog.h"
#include "service/ServiceNames.h"
#include "service/VersionAnswer.h"
#include "service/windows/AccountWindows.h"
#include "sharing/ComposeController.h"
#include "sharing/ShareFilesWindowController.h"
#include "sharing/YoutubeUploadWindowController.h"
#include "sharing/upload/SharingUploadRoad.h"
#include "ui/ColorManager.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"
#include "ui/IACenteringClipView.h"
#include "ui/Logger.h"

#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace {

const char *const kStepNames[] = {
    "FontManager::loadFonts",
    "ColorManager::addThemeObserver",
    "AppDelegate::setUpNewPreferenceKeys",
    "AppDelegate::observeImplicitVersionUpdateResponse",
    "SKTToolPaletteController::sharedToolPaletteController",
    "Logger::redirectConsoleLogToApplicationDirectory",
    "WhatsNewManager::displayWhatNew",
    "CrashReporting::start",
    "CaptureController::prepareFirstCapture",
};

// The share and compose windows, made by the window hub's openers. Each
// tells the application object when it has closed, unless another one has
// taken its place meanwhile.
void registerSharingWindows(AppDelegate *app) {
  const auto makeShare = [app]() -> QWidget * {
    auto *w = new ShareFilesWindowController;
    QPointer<QWidget> self(w);
    w->setDismissHandler([app, self] {
      if (self && app->window(HubWindow::ShareFiles) == self)
        app->dismissShareFileWindow();
    });
    return w;
  };
  const auto makeCompose = [app]() -> QWidget * {
    auto *w = new ComposeController;
    w->setDismissHandler([app] { app->CloseComposeWindow(); });
    return w;
  };
  const auto configureCompose = [](QWidget *w, const QVariantMap &values) {
    if (auto *compose = qobject_cast<ComposeController *>(w))
      compose->configure(values.value("image").value<QImage>(), values.value("composeType").toInt(),
                         values.value("id").toString());
  };
  WindowHub::shared().registerWindow(HubWindow::ShareFiles, {makeShare, {}});
  WindowHub::shared().registerWindow(HubWindow::Compose, {makeCompose, configureCompose});
}
// A menu icon drawn from the icon font the first time it is painted, not
// when the menu is built: the tray's menu is built at launch, and neither
// its glyphs nor the fonts are needed before it first opens.
class GlyphIconEngine : public QIconEngine {
public:
  explicit GlyphIconEngine(const QString &glyph) : glyph_(glyph) {}
  QIconEngine *clone() const override { return new GlyphIconEngine(*this); }
  QString key() const override { return QStringLiteral("KorvelGlyph"); }
  void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override {
    drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
    return drawn().pixmap(size, mode, state);
  }
  QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
    return drawn().actualSize(size, mode, state);
  }

private:
  const QIcon &drawn() {
    if (!done_) {
      done_ = true;
      FontManager::loadFonts(); // nothing when the launch has loaded them already
      // Menus name their icons by role ("captureRegion"); a class string
      // ("far fa-paste") is taken as it is.
      const QString role = FontName::forRole(glyph_);
      const QImage image = FontManager::icon(role.isEmpty() ? glyph_ : role,
                                             ColorManager::colorMenuIcon(), QSizeF(16, 16));
      if (!image.isNull())
        icon_ = QIcon(QPixmap::fromImage(image));
    }
    return icon_;
  }

  QString glyph_;
  bool done_ = false;
  QIcon icon_;
};

} // namespace

ProgramParts::ProgramParts() : ProgramParts(Options{}) {}

ProgramParts::ProgramParts(const Options &options)
    : app_(AppDelegate::getAppDelegate()), observers_(std::make_unique<QObject>()) {
  wireService();
  wireCaptureRoad(options);
  wireAccountWindows();
  wireUiKit();
  preferences_ = std::make_unique<PreferencesParts>();
  gallery_ = std::make_unique<GalleryParts>();
  // The account photo goes through the gallery's web image cache.
  PreferenceHooks::shared().loadUserPhoto = &GalleryParts::loadImageIntoLabel;
  registerLaunchSteps();
  // The editor reaches the video-site upload window through this.
  static YoutubeUploadHandoff videoSiteHandoff;
  VideoSiteHandoff::install(&videoSiteHandoff);
  registerSharingWindows(app_);
  // Uploads from the output windows: the road, the upload, link and
  // confirmation windows, and the editor's name-and-tags dialog.
  SharingUploadRoad::install();
  EditorNameTagDialog::install();
  // Everything that leaves the editor.
  static EditorOutput editorOutput;
  EditorOutputHooks::install(&editorOutput);
  // The editor's video mode: a movie (a recording, or one from the
  // gallery) opens in the video annotation mode.
  static output::video::OutputVideoHooks videoHooks;
  EditorVideoHooks::install(&videoHooks);
  // The GIF mode's content and the File menu's quick saves of it.
  static OutputMakerHooks makerHooks;
  EditorMakerHooks::install(&makerHooks);
  EditorOutput::setMakerQuickSave(&OutputMakerHooks::quickSave);
  // What the way out keeps and stops, whatever ends the program.
  quit_ = std::make_unique<QuitParts>(app_);
}

ProgramParts::~ProgramParts() {
  quit_.reset();
  EditorVideoHooks::install(nullptr);
  EditorOutputHooks::install(nullptr);
  EditorMakerHooks::install(nullptr);
  EditorOutput::setMakerQuickSave({});
  NameTagDialog::setOpener({});
  SharingUploadRoad::uninstall();
  VideoSiteHandoff::install(nullptr);
  WindowHub::shared().unregisterWindow(HubWindow::ShareFiles);
  WindowHub::shared().unregisterWindow(HubWindow::Compose);
  auto &steps = LaunchSteps::shared();
  for (const char *name : kStepNames)
    steps.registerStep(QLatin1String(name), nullptr);
  app_->setAccountWindows(nullptr);
  app_->setForcedUpdateAlert(nullptr);
  app_->setIconProvider(nullptr);
  if (app_->captureCommands() == capture_.get())
    app_->setCaptureCommands(nullptr);
  if (recording::RecorderHost::current() == recorderBridge_.get())
    recording::RecorderHost::install(nullptr);
  capture_.reset();
  app_->sessionSource = nullptr;
  if (app_->accountService() == accountService_.get())
    app_->setAccountService(nullptr);
  ServiceHooks &hooks = korvelService()->hooks;
  hooks = ServiceHooks{};
  ServiceLog::setSink({});
  IACenteringClipView::setIsVideoProvider(nullptr);
  delete accountWindows_.data();
  PreferenceHooks::shared().loadUserPhoto = nullptr;
  gallery_.reset();
  preferences_.reset();
  observers_.reset(); // its observers go with it
}

AccountWindows *ProgramParts::accountWindows() const {
  return accountWindows_.data();
}

void ProgramParts::wireService() {
  ServiceLog::setSink([](int type, const QString &line) {
    Logger::sharedInstance().WriteToLogFile_withType(line, type);
  });
  accountService_ = std::make_unique<ProviderAccountService>();
  app_->setAccountService(accountService_.get());
  app_->sessionSource = [] { return korvelService()->GetZelcorSessionID().value_or(QString()); };

  ServiceHooks &hooks = korvelService()->hooks;
  AppDelegate *app = app_;
  hooks.isReachable = [app] { return app->isReachable; };
  hooks.logoutUser = [app] { app->logoutUser(); };
}

void ProgramParts::wireCaptureRoad(const Options &options) {
  platform::ScreenGrabber *grabber = options.grabber;
  if (!grabber) {
    ownGrabber_ = platform::makeScreenGrabber();
    grabber = ownGrabber_.get();
  }
  CapturePrompts *prompts = options.prompts;
  if (!prompts) {
    ownPrompts_ = std::make_unique<PresenterPrompts>();
    prompts = ownPrompts_.get();
  }
  neighbours_ = std::make_unique<AppNeighbours>(app_);
  imageInfo_ = std::make_unique<ImageInfoManager>();
  keyring_ = std::make_unique<ProviderPasswordKeyring>();
  capture_ = std::make_unique<CaptureController>(
      app_, CaptureController::Parts{grabber, prompts, neighbours_.get(), imageInfo_.get(),
                                     keyring_.get()});
  app_->setCaptureCommands(capture_.get());
  capture_->editorWarmUp = [] { CanvasWindowController::warmUp(); };
  CaptureController *road = capture_.get();
  app_->setForcedUpdateAlert([road] { road->showForcedUpdateAlert(); });
  recorderBridge_ = std::make_unique<RecorderBridge>(app_);
  recording::RecorderHost::install(recorderBridge_.get());
}

void ProgramParts::wireAccountWindows() {
  auto *windows = new AccountWindows;
  accountWindows_ = windows;
  AppDelegate *app = app_;
  CaptureController *road = capture_.get();
  windows->statusBarChanged = [app] { app->SetStatusBar(); };
  windows->popoverPresenter = [app](QWidget *panel) {
    auto *note = qobject_cast<ReadyToUseController *>(panel);
    app->showPopoverPanel(panel, note ? note->instructionText() : QString());
  };
  windows->forcedUpdateAlert = [road] { road->showForcedUpdateAlert(); };
  windows->installServiceHooks();
  accountWindowsAdapter_ = std::make_unique<AccountWindowsAdapter>(windows);
  app_->setAccountWindows(accountWindowsAdapter_.get());
}

void ProgramParts::wireUiKit() {
  app_->setIconProvider([](const QString &glyph) {
    return glyph.isEmpty() ? QIcon() : QIcon(new GlyphIconEngine(glyph));
  });
  IACenteringClipView::setIsVideoProvider([app = app_] {
    const EditorWindow *editor = app->GetCanvas();
    return editor && editor->opening().isVideo();
  });
}

void ProgramParts::registerLaunchSteps() {
  auto &steps = LaunchSteps::shared();
  QObject *context = observers_.get();
  // The icon fonts load once the tray icon has been painted: nothing drawn
  // before needs them (menu icons are drawn when the menu first opens, and
  // load them then if need be), and reading them on the event loop's first
  // turn held the icon's first paint up by 20-30 ms.
  steps.registerStep("FontManager::loadFonts", [context] {
    auto *afterIcon = new AfterTrayIconPaint(1000, context);
    afterIcon->then([afterIcon] {
      FontManager::loadFonts();
      afterIcon->deleteLater();
    });
  });
  steps.registerStep("ColorManager::addThemeObserver", [] { ColorManager::addThemeObserver(); });
  AppDelegate *app = app_;
  steps.registerStep("AppDelegate::setUpNewPreferenceKeys",
                     [app] { app->setUpNewPreferenceKeys(); });
  steps.registerStep("AppDelegate::observeImplicitVersionUpdateResponse", [app, context] {
    VersionAnswer::settleInstalled(platform::UserDefaults::standard(),
                                   QCoreApplication::applicationVersion());
    platform::NotificationCenter::defaultCenter().addObserver(
        ServiceNames::kImplicitVersionUpdateResponse, nullptr,
        [app](const platform::Notification &n) {
          // A failed check arrives without a version dictionary.
          app->checkForUpdateResponse(
              n.userInfo.isEmpty() ? std::nullopt : std::optional<QVariantMap>(n.userInfo));
        },
        context);
  });
  steps.registerStep("SKTToolPaletteController::sharedToolPaletteController",
                     [] { SKTToolPaletteController::sharedToolPaletteController(); });
  steps.registerStep("Logger::redirectConsoleLogToApplicationDirectory",
                     [] { Logger::sharedInstance().redirectConsoleLogToApplicationDirectory(); });
  steps.registerStep("WhatsNewManager::displayWhatNew",
                     [] { PreferencesParts::displayWhatsNew(); });
  steps.registerStep("CrashReporting::start", [] { PreferencesParts::startCrashReporting(); });
  CaptureController *road = capture_.get();
  steps.registerStep("CaptureController::prepareFirstCapture",
                     [road] { road->prepareFirstCapture(); });
}
