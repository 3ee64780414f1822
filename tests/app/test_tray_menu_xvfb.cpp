// Every item of the tray menu, chosen with the pointer on the X display in
// the running program, logged out, logged in with a camera and logged in on
// the product's own domain, and every item of the image editor's menus: each
// does what it says (a window shows, a capture opens the editor, a recording
// starts, the web page opens, the program quits) and none says it is not
// available. Only the screen grabber, the hotkeys, the camera list and the
// questions are test doubles.
//
// Every step waits for what the user would see before the next (the menu
// on screen with the item under the pointer, the canvas under the pointer
// with its tool chosen, the stroke finished), never for a time, so that a
// loaded machine only makes it slower.
#include "RunningProgram.h"
#include "StandinProgram.h"

#include "appcore/AppDelegate.h"
#include "appcore/menu/EditorMenus.h"
#include "drawing/SKTDocument.h"
#include "drawing/ToolTable.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "editor/CanvasWindowController.h"
#include "platform/Keychain.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceSettings.h"
#include "service/windows/AccountWindows.h"
#include "support/FakeScreenGrabber.h"
#include "support/InMemoryKeychain.h"
#include "support/StandinServer.h"
#include "support/TestResponder.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

// The desktop's browser for https pages while a test runs: it notes them.
class UrlRecorder : public QObject {
  Q_OBJECT
public:
  UrlRecorder() { QDesktopServices::setUrlHandler("https", this, "open"); }
  ~UrlRecorder() override { QDesktopServices::unsetUrlHandler("https"); }
  QList<QUrl> opened;

public Q_SLOTS:
  void open(const QUrl &url) { opened << url; }
};

using testing_support::waitUntil;

namespace {

int xdo(const QStringList &args) {
  return testing_support::xdotool(args);
}

void pointerTo(const QPoint &at) {
  if (QCursor::pos() != at)
    xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
}

} // namespace

namespace {

const QList<platform::CaptureDevice> kCamera{{"korvel-test-camera", "Test Camera", "Test"}};

// Everything the program logs while a test runs.
QStringList &logged() {
  static QStringList lines;
  return lines;
}
QtMessageHandler previousHandler = nullptr;
void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  logged() << text;
  if (previousHandler)
    previousHandler(type, context, text);
}

// The action of a menu whose text starts with the title (the text also
// carries the key and a fixed region's position).
QAction *actionTitled(QMenu *menu, const QString &title) {
  for (QAction *a : menu->actions())
    if (!a->isSeparator() && a->text().section('\t', 0, 0).section('\n', 0, 0) == title)
      return a;
  return nullptr;
}

// Puts the pointer on the menu's item and waits until the menu shows it as
// the active one: then the menu is on screen where it was placed and a
// click there chooses the item. (A menu follows only a pointer that moved:
// one already on the spot is moved off it first.)
bool hover(QMenu *menu, QAction *item) {
  if (!QTest::qWaitForWindowExposed(menu))
    return false;
  const QRect r = menu->actionGeometry(item);
  const QPoint at = menu->mapToGlobal(r.center());
  if (QCursor::pos() == at)
    pointerTo(at - QPoint(r.width() / 4, 0));
  pointerTo(at);
  return waitUntil([&] { return menu->activeAction() == item; }, 20000);
}

// A window an item may open: not a menu, a tooltip or the tray's popover
// (which tells that the launch or the sign-in is done, whenever that is).
bool isItemWindow(const QWidget *w) {
  const Qt::WindowType type = w->windowType();
  return w->isWindow() && type != Qt::Popup && type != Qt::ToolTip &&
         !qobject_cast<const QMenu *>(w) && !w->inherits("StatusPopover");
}

// Every window of the program shown while it lives, however briefly (an
// upload window that closes with its upload, say); menus and tooltips are
// not windows here. Kept for identity only: never dereferenced.
class WindowShows : public QObject {
public:
  WindowShows() { qApp->installEventFilter(this); }
  ~WindowShows() override { qApp->removeEventFilter(this); }
  QList<const QWidget *> shown;

  // Whether a window other than those given showed since `mark` (a count
  // of `shown`).
  bool anyOtherSince(qsizetype mark, const QSet<QWidget *> &except) const {
    for (qsizetype i = mark; i < shown.size(); ++i)
      if (!except.contains(const_cast<QWidget *>(shown.at(i))))
        return true;
    return false;
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      if (const auto *w = static_cast<QWidget *>(watched); isItemWindow(w))
        shown << w;
    }
    return false;
  }
};

// The visible windows an item may have opened.
QSet<QWidget *> shownWindows() {
  QSet<QWidget *> out;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible() && isItemWindow(w))
      out << w;
  return out;
}

// What choosing an item must do.
enum class Effect {
  EditorOpens,   // a capture (or the maker) opens the editor
  RecorderShows, // the screen recorder starts with its region shades
  WindowShows,   // a window of the program shows
  CameraTried,   // the camera window shows, or the user is told why not
  WebOpens,      // the browser is asked for the service's page
  Quits,         // the program ends
};

struct Choice {
  QString title;
  QString inSubmenu; // the submenu holding the item, or empty
  Effect effect;
};

class TrayMenuTable : public ::testing::Test {
protected:
  static void SetUpTestSuite() { server = startDemoStandin(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
    platform::Keychain::setShared(nullptr);
  }

  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "needs the X display";
    ASSERT_TRUE(server && server->isRunning()) << server->errorString().toStdString();
    base = std::make_unique<testing_support::ScopedEnv>("KORVEL_SERVICE_BASE_URL",
                                                        server->baseUrl().toString().toUtf8());
    ca = std::make_unique<testing_support::ScopedEnv>("KORVEL_CA_FILE", server->caFile().toUtf8());
    platform::UserDefaults::standard().setValue("isFirstTime", "NO");
    // The capture is not copied by itself a second after the editor opens:
    // only "Copy to clipboard" puts it there.
    settings::autoCopyClipboard.set(false);
    KorvelServiceProvider::sharedInstance()->SetZelcorSessionID(std::nullopt);
    logged().clear();
    previousHandler = qInstallMessageHandler(recordMessage);
  }
  void TearDown() override {
    if (program) {
      closeWhatOpened({});
      program.reset();
    }
    qInstallMessageHandler(previousHandler);
    settings::ownServiceDomain.set(QString());
    KorvelServiceProvider::sharedInstance()->SetZelcorSessionID(std::nullopt);
  }

  void start(const QList<platform::CaptureDevice> &cameras = {}) {
    ProgramParts::Options po;
    po.grabber = &grabber;
    program = std::make_unique<RunningProgram>(po, cameras);
    app = program->app;
  }

  // Signed in as the demo account, as an earlier run would have left it.
  void signIn() {
    const QString token = server->createSession(kDemoEmail);
    ASSERT_FALSE(token.isEmpty());
    qint64 id = 0;
    for (const auto &u : server->users())
      if (u.email == kDemoEmail)
        id = u.id;
    auto *p = KorvelServiceProvider::sharedInstance();
    p->SetServerURL(server->host());
    p->SetZelcorSessionID(token);
    p->SetZelcorUserTesselID(id);
    p->SetUserID(QString::fromLatin1(kDemoEmail));
  }

  // Opens the tray menu (as a click on the icon does) and chooses the item
  // with the pointer.
  void choose(const Choice &c) {
    pointerTo(QPoint(60, 60));
    app->openStatusMenu();
    // (A menu asked for again while it is open is redone, and deleted, once
    // it closes.)
    QPointer<QMenu> menu = app->statusMenu();
    ASSERT_TRUE(menu && menu->isVisible());
    QAction *item = nullptr;
    if (c.inSubmenu.isEmpty()) {
      item = actionTitled(menu, c.title);
      ASSERT_NE(item, nullptr) << "no item " << c.title.toStdString();
    } else {
      QAction *holder = actionTitled(menu, c.inSubmenu);
      ASSERT_TRUE(holder && holder->menu());
      ASSERT_TRUE(hover(menu, holder)) << "the pointer did not reach " << c.inSubmenu.toStdString();
      menu = holder->menu();
      ASSERT_TRUE(waitUntil([&] { return menu && menu->isVisible(); }, 20000))
          << "submenu did not open";
      item = actionTitled(menu, c.title);
      ASSERT_NE(item, nullptr) << "no item " << c.title.toStdString();
    }
    ASSERT_TRUE(item->isEnabled()) << c.title.toStdString() << " is disabled";
    ASSERT_TRUE(hover(menu, item)) << "the pointer did not reach " << c.title.toStdString();
    xdo({"click", "1"});
    ASSERT_TRUE(waitUntil([&] { return !menu || !menu->isVisible(); }, 20000))
        << "the menu stayed open";
  }

  // Whether the effect came, within a generous time.
  bool cameAbout(Effect effect, const QSet<QWidget *> &before, qsizetype showsBefore,
                 int alertsBefore) {
    const auto newWindow = [&] { return shows.anyOtherSince(showsBefore, before); };
    switch (effect) {
    case Effect::EditorOpens:
      return waitUntil([&] { return app->GetCanvas() && app->GetCanvas()->window()->isVisible(); },
                       20000);
    case Effect::RecorderShows:
      return waitUntil([&] { return app->getScreenRecordingWindowInstance() != nullptr; }, 20000);
    case Effect::WindowShows:
      return waitUntil(newWindow, 20000);
    case Effect::CameraTried:
      return waitUntil(
          [&] {
            return newWindow() || app->getCamRecorderInstance() ||
                   responder.alerts().size() > alertsBefore;
          },
          20000);
    case Effect::WebOpens:
      return waitUntil(
          [&] {
            return !browser.opened.isEmpty() &&
                   browser.opened.last().host() == server->host().section(':', 0, 0);
          },
          20000);
    case Effect::Quits:
      return waitUntil([&] { return app->isQuitting(); }, 20000);
    }
    return false;
  }

  // Closes whatever the last item opened.
  void closeWhatOpened(const QSet<QWidget *> &before) {
    if (EditorWindow *editor = app->GetCanvas()) {
      editor->setIsSaved(true);
      app->DismissCanvasWindowController();
    }
    if (app->getScreenRecordingWindowInstance())
      app->dismissScreenCaptureWindow();
    if (app->getCamRecorderInstance())
      app->DismissWebCamController();
    app->closeFixedRegionCaptureWindow();
    for (QWidget *w : shownWindows())
      if (!before.contains(w))
        w->close();
    grabber.answers.clear();
    EXPECT_TRUE(waitUntil([&] { return shownWindows() == before && !app->GetCanvas(); }, 20000))
        << "left open; " << told().toStdString();
  }

  // Chooses each item in turn and checks its effect.
  void chooseEach(const QList<Choice> &choices) {
    for (const Choice &c : choices) {
      SCOPED_TRACE(c.title.toStdString());
      const QSet<QWidget *> before = shownWindows();
      const qsizetype showsBefore = shows.shown.size();
      const int alertsBefore = int(responder.alerts().size());
      if (c.effect == Effect::EditorOpens)
        grabber.answers = {platform::GrabResult::captured(picture())};
      choose(c);
      if (HasFatalFailure())
        return;
      EXPECT_TRUE(cameAbout(c.effect, before, showsBefore, alertsBefore))
          << "nothing came of it; " << told().toStdString();
      if (c.effect != Effect::Quits)
        closeWhatOpened(before);
    }
    for (const QString &line : logged())
      EXPECT_FALSE(line.contains("not available")) << line.toStdString();
  }

  // What the program asked and showed, and its log, for failure messages.
  QString told() const {
    QStringList out{QStringLiteral("region selections %1, full-screen grabs %2")
                        .arg(grabber.regionSelections)
                        .arg(grabber.fullScreenGrabs)};
    for (const auto &a : responder.alerts())
      out << "alert: " + a.message;
    for (QWidget *w : shownWindows())
      out << QStringLiteral("window: %1 \"%2\"")
                 .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
    out << "log:" << logged();
    return out.join('\n');
  }

  static QImage picture() {
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    return image;
  }

  static testing_support::StandinServer *server;
  std::unique_ptr<testing_support::ScopedEnv> base, ca;
  UrlRecorder browser;
  WindowShows shows;
  platform::FakeScreenGrabber grabber;
  platform::Presenters::TestResponder responder;
  std::unique_ptr<RunningProgram> program;
  AppDelegate *app = nullptr;
};

testing_support::StandinServer *TrayMenuTable::server = nullptr;

TEST_F(TrayMenuTable, LoggedOutOnlyTheAccountItemsRunAndTheCaptureItemsAreOff) {
  start();
  ASSERT_EQ(app->currentMenuSet, StatusMenuSet::LoggedOut);
  pointerTo(QPoint(60, 60));
  app->openStatusMenu();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(app->statusMenu()));
  for (const QString &off :
       {"Capture Region", "Capture Full Screen", "Capture with Fixed Region",
        "Paste Image From Clipboard", "Create New Movie or GIF", "Capture Video",
        "Share Files and Folders", "Show history", "Go To Web"}) {
    QAction *a = actionTitled(app->statusMenu(), off);
    ASSERT_NE(a, nullptr) << off.toStdString();
    EXPECT_FALSE(a->isEnabled()) << off.toStdString();
  }
  app->statusMenu()->hide();
  chooseEach({{"Login to Korvel", {}, Effect::WindowShows},
              {"Report a problem", {}, Effect::WindowShows},
              {"Exit", {}, Effect::Quits}});
}

TEST_F(TrayMenuTable, LoggedInWithACameraEveryItemDoesItsWork) {
  signIn();
  start(kCamera);
  ASSERT_EQ(app->currentMenuSet, StatusMenuSet::OtherServer);
  ASSERT_FALSE(app->menuSets.arrayCaptureRegions.isEmpty());
  const QString region = app->menuSets.arrayCaptureRegions.first().title;
  QGuiApplication::clipboard()->setImage(picture());
  chooseEach({{"Capture Region", {}, Effect::EditorOpens},
              {"Capture Full Screen", {}, Effect::EditorOpens},
              {"Capture Image from Test Camera", {}, Effect::CameraTried},
              {region, "Capture with Fixed Region", Effect::WindowShows},
              {"Customize Region", "Capture with Fixed Region", Effect::WindowShows},
              {"Paste Image From Clipboard", {}, Effect::EditorOpens},
              {"Create New Movie or GIF", {}, Effect::EditorOpens},
              {"Capture Video", {}, Effect::RecorderShows},
              {"Capture Video from Test Camera", {}, Effect::CameraTried},
              {"Share Files and Folders", {}, Effect::WindowShows},
              {"Show history", {}, Effect::WindowShows},
              {"Preferences", {}, Effect::WindowShows},
              {"Report a problem", {}, Effect::WindowShows},
              {"Exit", {}, Effect::Quits}});
}

TEST_F(TrayMenuTable, OnTheOwnDomainGoToWebOpensTheServicesPage) {
  signIn();
  // The stand-in's host as the product's own domain: its last two labels.
  const QStringList labels = server->host().split('.');
  ASSERT_GE(labels.size(), 2);
  settings::ownServiceDomain.set(labels.mid(labels.size() - 2).join('.'));
  start();
  ASSERT_EQ(app->currentMenuSet, StatusMenuSet::OwnDomain);
  chooseEach({{"Go To Web", {}, Effect::WebOpens}});
}

// Every item of the image editor's File and Edit menus, chosen with the
// pointer from the editor's menu bar, each on a fresh capture with one
// arrow drawn on it.
TEST_F(TrayMenuTable, EveryItemOfTheEditorsMenusDoesItsWork) {
  signIn();
  start();
  enum class Does {
    Shows,        // a window shows (the upload, the name-and-tags dialog)
    AsksForAFile, // the save panel
    Copies,       // the capture is on the clipboard
    Mails,        // the mail is handed to the desktop (or the user told why not)
    Prints,       // the print dialog
    Clears,       // the arrow goes
    Closes,       // the editor goes
    Selects,      // the arrow is selected
    Deselects,    // nothing is selected
    Undoes,       // the arrow goes
  };
  struct Item {
    QString menu, title, inSubmenu;
    Does does;
  };
  const QList<Item> items{
      {"File", "Save Online (1-click)", {}, Does::Shows},
      {"File", "Save Online", {}, Does::Shows},
      {"File", "Save Locally", {}, Does::AsksForAFile},
      {"File", "Copy to clipboard", {}, Does::Copies},
      {"File", "As attachment", "Email", Does::Mails},
      {"File", "As link", "Email", Does::Shows},
      {"File", "Print", {}, Does::Prints},
      {"File", "Clear all annotations", {}, Does::Clears},
      {"File", "Discard", {}, Does::Closes},
      {"Edit", "Select All", {}, Does::Selects},
      {"Edit", "Deselect All", {}, Does::Deselects},
      {"Edit", "Undo", {}, Does::Undoes},
  };
  // Modal dialogs of the system (the print dialog) are noted and closed.
  QStringList modals;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget *m = QApplication::activeModalWidget()) {
      modals << QString::fromLatin1(m->metaObject()->className());
      if (auto *d = qobject_cast<QDialog *>(m))
        d->reject();
    }
  });
  closer.start(100);
  for (const Item &item : items) {
    SCOPED_TRACE(item.title.toStdString());
    const QSet<QWidget *> before = shownWindows();
    grabber.answers = {platform::GrabResult::captured(picture())};
    app->FullScreenCapture();
    ASSERT_TRUE(waitUntil(
        [&] { return app->canvasWindow() && app->canvasWindow()->window()->isVisible(); }, 20000));
    CanvasWindowController *editor = app->canvasWindow();
    QWidget *window = editor->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    // The arrow, drawn once the editor has chosen its tool (just after it
    // opens) and the canvas has the pointer (the window is where the X
    // server shows it). The stroke is over once the canvas has taken the
    // release: the arrow is no longer being dragged out and is selected.
    // (The arrow and its undo step are there from the press on, so on a busy
    // machine they alone would let the steps below run before the release
    // selects the arrow.)
    SKTGraphicView *canvas = editor->graphicView();
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(waitUntil([&] { return canvas->selectedToolRow() == SKTToolRow::Arrow; }, 20000))
        << "the editor chose no drawing tool";
    SKTDocument *document = editor->document();
    const QPoint middle = canvas->mapToGlobal(canvas->visibleRegion().boundingRect().center());
    const QPoint from = middle - QPoint(80, 50), to = middle + QPoint(80, 50);
    pointerTo(from);
    ASSERT_TRUE(waitUntil([&] { return canvas->underMouse(); }, 20000))
        << "the pointer is not on the canvas";
    xdo({"mousedown", "1"});
    for (int step = 1; step <= 6; ++step)
      pointerTo(from + (to - from) * step / 6);
    xdo({"mouseup", "1"});
    ASSERT_TRUE(waitUntil([&] {
      return document->graphics().size() == 1 && !canvas->creatingGraphic() &&
             canvas->selectionIndexes() == QList<int>{0} && editor->canUndo();
    })) << "no arrow drawn";
    if (item.does == Does::Deselects)
      editor->selectAll();
    if (item.does == Does::Selects)
      editor->deselectAll();
    QGuiApplication::clipboard()->clear();
    const int panels = int(responder.filePanels().size());
    const int alerts = int(responder.alerts().size());
    modals.clear();

    // The menu bar's menu, then the item (in its submenu).
    QMenuBar *bar = app->editorMenuBar()->menuBar();
    ASSERT_NE(bar, nullptr);
    QAction *title = nullptr;
    for (QAction *a : bar->actions())
      if (a->text() == item.menu)
        title = a;
    ASSERT_TRUE(title && title->menu());
    // The bar shows its title under the pointer before it is clicked.
    pointerTo(bar->mapToGlobal(bar->actionGeometry(title).center()));
    ASSERT_TRUE(waitUntil([&] { return bar->activeAction() == title; }, 20000))
        << "the pointer is not on the menu bar's " << item.menu.toStdString();
    const qsizetype showsBefore = shows.shown.size();
    xdo({"click", "1"});
    QMenu *menu = title->menu();
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }, 20000)) << "the menu did not open";
    if (!item.inSubmenu.isEmpty()) {
      QAction *holder = actionTitled(menu, item.inSubmenu);
      ASSERT_TRUE(holder && holder->menu());
      ASSERT_TRUE(hover(menu, holder))
          << "the pointer did not reach " << item.inSubmenu.toStdString();
      menu = holder->menu();
      ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }, 20000)) << "submenu did not open";
    }
    QAction *action = actionTitled(menu, item.title);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    ASSERT_TRUE(hover(menu, action)) << "the pointer did not reach the item";
    xdo({"click", "1"});

    QSet<QWidget *> notNew = before;
    notNew << window;
    const auto newWindow = [&] { return shows.anyOtherSince(showsBefore, notNew); };
    bool done = false;
    switch (item.does) {
    case Does::Shows:
      done = waitUntil(newWindow, 20000);
      break;
    case Does::AsksForAFile:
      done = waitUntil([&] { return responder.filePanels().size() > panels; }, 20000);
      // The capture's own name, as a PNG, under a PNG type.
      if (done) {
        const auto &panel = responder.filePanels().last();
        EXPECT_TRUE(panel.fileName.endsWith(".png")) << panel.fileName.toStdString();
        EXPECT_EQ(panel.defaultSuffix, "png");
        EXPECT_TRUE(panel.nameFilters.value(0).contains("*.png"));
      }
      break;
    case Does::Copies:
      done = waitUntil(
          [&] { return QGuiApplication::clipboard()->image().size() == picture().size(); }, 20000);
      break;
    case Does::Mails:
      done =
          waitUntil([&] { return editor->isSaved() || responder.alerts().size() > alerts; }, 20000);
      break;
    case Does::Prints:
      done = waitUntil(
          [&] { return modals.join(' ').contains("Print") || responder.alerts().size() > alerts; },
          20000);
      break;
    case Does::Clears:
    case Does::Undoes:
      done = waitUntil([&] { return document->graphics().isEmpty(); }, 20000);
      break;
    case Does::Closes:
      done = waitUntil([&] { return app->GetCanvas() == nullptr || !window->isVisible(); }, 20000);
      break;
    case Does::Selects:
      done = waitUntil([&] { return app->editorMenuBar()->editItemEnabled(1); }, 20000);
      break;
    case Does::Deselects:
      done = waitUntil([&] { return !app->editorMenuBar()->editItemEnabled(1); }, 20000);
      break;
    }
    EXPECT_TRUE(done) << "nothing came of it; " << told().toStdString();
    if (app->uploader())
      app->DismissUploadWindowController();
    closeWhatOpened(before);
  }
  for (const QString &line : logged())
    EXPECT_FALSE(line.contains("not available")) << line.toStdString();
}

} // namespace

#include "test_tray_menu_xvfb.moc"
