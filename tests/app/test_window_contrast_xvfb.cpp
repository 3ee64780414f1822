// Every window and popover of the running program is readable in the light
// and in the dark appearance: each visible word (labels, button titles,
// field text) stands out from the pixels drawn behind it by at least 4.5:1,
// has a glyph for every character, and so do the selected words of its
// first field and the items of its first drop-down list (light or dark as
// the window is).
// The windows open one after another in one process, through the real
// launch, against the stand-in service. KORVEL_SCREENSHOT_DIR, when set,
// receives the picture of every window in both appearances.
#include "StandinProgram.h"

#include "appcore/hub/StatusPopover.h"
#include "drawing/canvas/ToolPopovers.h"
#include "drawing/watermark/WatermarkGalleryWindowController.h"
#include "editor/CanvasWindowController.h"
#include "gallery/tags/RenameAndTagWindowController.h"
#include "output/maker/MakerProgressWindow.h"
#include "output/video/AnnotateVideoHelperWindow.h"
#include "platform/Appearance.h"
#include "preferences/PreferenceWindowController.h"
#include "preferences/WhatsNew.h"
#include "recording/RecordingWidgets.h"
#include "service/windows/AccountWindows.h"
#include "sharing/ShareFilesWindowController.h"
#include "sharing/share/ShareFileMinimizeWindow.h"
#include "support/TestSupport.h"
#include "ui/ColorManager.h"
#include "ui/CustomAlertController.h"
#include "ui/FixedGround.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using testing_support::waitUntil;

namespace {

// ---- what a person reads ----

// The words a widget shows and the box they are drawn in (the widget's
// coordinates); an empty text for widgets that show none.
struct Words {
  QString text;
  QRect box;
};

QRect centredBand(const QRect &area, int height) {
  return QRect(area.x(), area.center().y() - height / 2, area.width(), height).intersected(area);
}

Words wordsOf(QWidget *w) {
  const QFontMetrics fm = w->fontMetrics();
  if (auto *label = qobject_cast<QLabel *>(w)) {
    if (label->text().trimmed().isEmpty())
      return {};
    return {label->text(), label->contentsRect()};
  }
  if (auto *push = qobject_cast<QPushButton *>(w)) {
    if (push->text().trimmed().isEmpty())
      return {};
    QStyleOptionButton option;
    option.initFrom(push);
    QRect area = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
    const int textWidth = fm.horizontalAdvance(push->text()) + 6;
    if (!push->icon().isNull())
      area.setLeft(area.right() - std::min(area.width(), textWidth) + 1);
    return {push->text(), centredBand(area, fm.height())};
  }
  if (auto *check = qobject_cast<QCheckBox *>(w)) {
    if (check->text().trimmed().isEmpty())
      return {};
    QStyleOptionButton option;
    option.initFrom(check);
    return {check->text(),
            check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check)};
  }
  if (auto *radio = qobject_cast<QRadioButton *>(w)) {
    if (radio->text().trimmed().isEmpty())
      return {};
    QStyleOptionButton option;
    option.initFrom(radio);
    return {radio->text(),
            radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio)};
  }
  if (auto *tool = qobject_cast<QToolButton *>(w)) {
    // Without an icon a tool button shows its text, whatever its style.
    if (tool->text().trimmed().isEmpty() ||
        (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) ||
        (tool->toolButtonStyle() == Qt::ToolButtonFollowStyle && !tool->icon().isNull()))
      return {};
    QRect area = tool->rect().adjusted(2, 2, -2, -2);
    if (!tool->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
      area.setTop(area.bottom() - fm.height());
    else if (!tool->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
      area.setLeft(area.left() + tool->iconSize().width() + 2);
    return {tool->text(), area};
  }
  if (auto *line = qobject_cast<QLineEdit *>(w)) {
    if (line->text().isEmpty() || line->echoMode() == QLineEdit::NoEcho)
      return {};
    return {line->text(), centredBand(line->rect().adjusted(3, 2, -3, -2), fm.height())};
  }
  if (auto *edit = qobject_cast<QTextEdit *>(w)) {
    if (edit->toPlainText().trimmed().isEmpty())
      return {};
    return {edit->toPlainText(), edit->viewport()->geometry().adjusted(2, 2, -2, -2)};
  }
  if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
    if (plain->toPlainText().trimmed().isEmpty())
      return {};
    return {plain->toPlainText(), plain->viewport()->geometry().adjusted(2, 2, -2, -2)};
  }
  if (auto *combo = qobject_cast<QComboBox *>(w)) {
    if (combo->currentText().trimmed().isEmpty() || combo->isEditable())
      return {};
    QStyleOptionComboBox option;
    option.initFrom(combo);
    return {combo->currentText(),
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                           QStyle::SC_ComboBoxEditField, combo)};
  }
  return {};
}

// How a word stands out, as drawn: the commonest colour of its box is what
// it stands on; its ink is the colour that differs most from that, among
// at least a few pixels (one stray pixel of a frame or an edge is not ink).
struct Drawn {
  double ratio = 21;
  QColor ground, ink;
};

Drawn drawnContrast(const QImage &shot, const QRect &box) {
  if (box.isEmpty())
    return {};
  const QRgb ground = testing_support::commonestColour(shot, box);
  QList<std::pair<double, QRgb>> ratios;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const QRgb p = shot.pixel(x, y) | 0xff000000;
      ratios.append({ui::contrastRatio(QColor(ground), QColor(p)), p});
    }
  std::sort(ratios.begin(), ratios.end(), [](auto a, auto b) { return a.first > b.first; });
  const auto &ink = ratios.at(std::min<qsizetype>(3, ratios.size() - 1));
  return {ink.first, QColor(ground), QColor(ink.second)};
}

// Large words (18 pt, or 14 pt bold) need 3:1, as in WCAG; all others 4.5:1.
double neededFor(const QFont &font) {
  const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
  return points >= 18 || (font.bold() && points >= 14) ? 3.0 : 4.5;
}

// Colours the program's design fixes for particular words: white titles on
// the brand's orange (accent buttons, popovers, section headers) and the
// notice's pink link on white. They keep their colours, and still need 3:1.
bool designedPair(const QColor &ink, const QColor &ground) {
  const auto near = [](const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           40;
  };
  for (const QColor &accent :
       {QColor(232, 78, 19), QColor(229, 103, 53), QColor(220, 81, 41), QColor(236, 43, 94)})
    if (near(ink, accent) || near(ground, accent))
      return true;
  return false;
}

// Whether w is on the shown page of every stack (tabs) it sits in.
bool onShownPages(QWidget *w, QWidget *window) {
  for (QWidget *child = w; child && child != window; child = child->parentWidget())
    if (auto *stack = qobject_cast<QStackedWidget *>(child->parentWidget()))
      if (stack->currentWidget() != child)
        return false;
  return true;
}

// Whether every character of a text has a glyph in the font it is drawn
// with or in one the system falls back to; one without shows as an empty box.
bool drawable(QString text, const QFont &font) {
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  QTextLayout layout(text, font);
  layout.beginLayout();
  while (layout.createLine().isValid()) {
  }
  layout.endLayout();
  for (const QGlyphRun &run : layout.glyphRuns())
    for (quint32 index : run.glyphIndexes())
      if (index == 0)
        return false;
  return true;
}

// Every visible, enabled word of a window that does not stand out enough,
// or that has a character no font can draw.
QStringList unreadableWords(QWidget *window, const QImage &shot) {
  QStringList problems;
  // A menu's items are drawn by the menu itself: each item's words stand
  // right of its icon column.
  if (auto *menu = qobject_cast<QMenu *>(window))
    for (QAction *a : menu->actions()) {
      if (a->isSeparator() || !a->isVisible() || !a->isEnabled() || a->text().isEmpty())
        continue;
      const QRect box = menu->actionGeometry(a).adjusted(30, 2, -24, -2).intersected(shot.rect());
      if (box.width() < 4 || box.height() < 4)
        continue;
      const Drawn d = drawnContrast(shot, box);
      if (d.ratio < (designedPair(d.ink, d.ground) ? 3.0 : neededFor(menu->font())))
        problems << QStringLiteral("menu item \"%1\": %2:1 (%3 on %4)")
                        .arg(a->text())
                        .arg(d.ratio, 0, 'f', 2)
                        .arg(d.ink.name(), d.ground.name());
    }
  QList<QWidget *> widgets = window->findChildren<QWidget *>();
  widgets.prepend(window);
  for (QWidget *w : widgets) {
    if (!w->isVisibleTo(window) || !w->isEnabled() || w->window() != window ||
        !onShownPages(w, window))
      continue;
    const Words words = wordsOf(w);
    if (words.text.isEmpty())
      continue;
    if (!drawable(words.text, w->font()))
      problems << QStringLiteral("%1 %2 \"%3\": a character without a glyph (an empty box)")
                      .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                           words.text.left(40).simplified());
    // What of the box is on screen: inside every parent, under no sibling.
    const QRect visible = w->visibleRegion().boundingRect();
    QRect box = words.box.intersected(visible);
    box = QRect(w->mapTo(window, box.topLeft()), box.size()).intersected(shot.rect());
    if (box.width() < 4 || box.height() < 4)
      continue;
    const Drawn d = drawnContrast(shot, box);
    const double needed = designedPair(d.ink, d.ground) ? 3.0 : neededFor(w->font());
    if (d.ratio < needed)
      problems << QStringLiteral("%1 %2 \"%3\": %4:1 (%5 on %6)")
                      .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                           words.text.left(40).simplified())
                      .arg(d.ratio, 0, 'f', 2)
                      .arg(d.ink.name(), d.ground.name());
  }
  return problems;
}

// ---- the table ----

class WindowContrast;

struct Row {
  const char *name;
  // Opens the window (or brings up its state) and answers it, shown.
  std::function<QWidget *(WindowContrast &)> open;
  // Closes it again; when empty the window is closed and deleted.
  std::function<void(WindowContrast &, QWidget *)> close;
};

class WindowContrast : public StandinProgram {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "needs the X display of the Xvfb fixture";
    StandinProgram::SetUp();
  }
  void TearDown() override {
    StandinProgram::TearDown();
    platform::Appearance::instance().setOverride(std::nullopt);
    ColorManager::matchPaletteToAppearance();
  }

public:
  // The desktop turns dark or light: the program follows as it follows the
  // desktop's colour scheme (its observer, installed by the launch, sets
  // the palette and tells the windows).
  void setDark(bool dark) {
    platform::Appearance::instance().setOverride(dark);
    QCoreApplication::processEvents();
  }

  // Shows a window made here, at a place on the screen.
  static QWidget *showMade(QWidget *w, QSize size = {}) {
    if (size.isValid())
      w->resize(size);
    w->move(60, 40);
    w->show();
    return w;
  }

  // The top-level widget of a class that is visible now.
  template <class T> static T *visible() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
        return t;
    return nullptr;
  }

  CanvasWindowController *openEditor(const QImage &image) {
    app->openCanvasForImage(image);
    waitUntil([&] { return app->canvasWindow() && app->canvasWindow()->window()->isVisible(); });
    return app->canvasWindow();
  }

  using StandinProgram::app;
  using StandinProgram::program;
};

QImage capturePicture() {
  QImage image(480, 300, QImage::Format_RGB32);
  image.fill(QColor(90, 140, 200));
  return image;
}

QWidget *hubWindow(WindowContrast &, HubWindow which) {
  QWidget *w = AppDelegate::getAppDelegate()->window(which);
  return w;
}

QList<Row> rows() {
  return {
      {"tray-menu",
       [](WindowContrast &t) -> QWidget * {
         QTest::qWait(300); // the menu rebuilt after signing in or an appearance flip
         QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         QMenu *menu = t.app->statusMenu();
         if (!menu)
           return nullptr;
         menu->popup(QPoint(100, 40));
         return menu;
       },
       [](WindowContrast &t, QWidget *) { t.app->statusMenu()->hide(); }},
      {"tray-popover",
       [](WindowContrast &t) -> QWidget * {
         t.app->showLoginCompletionPopOverWithMessage("Korvel is ready to use.");
         return WindowContrast::visible<StatusPopover>();
       },
       [](WindowContrast &t, QWidget *) { t.app->closePopover(); }},
      {"editor",
       [](WindowContrast &t) -> QWidget * {
         CanvasWindowController *e = t.openEditor(capturePicture());
         return e ? e->window() : nullptr;
       },
       [](WindowContrast &t, QWidget *) {
         if (auto *e = t.app->canvasWindow())
           e->setIsSaved(true);
         t.app->DismissCanvasWindowController();
       }},
      {"editor-watermarks",
       [](WindowContrast &) -> QWidget * {
         return WindowContrast::showMade(new WatermarkGalleryWindowController);
       },
       {}},
      {"editor-thickness",
       [](WindowContrast &) -> QWidget * {
         return WindowContrast::showMade(new ThicknessPopoverController);
       },
       {}},
      {"editor-magnify",
       [](WindowContrast &) -> QWidget * {
         return WindowContrast::showMade(new MagnifyPopoverController);
       },
       {}},
      {"save-online",
       [](WindowContrast &) -> QWidget * {
         auto *d = new RenameAndTagWindowController;
         d->setFileName("Korvel_18-12-2026-00-32-10");
         d->setupEditorWithMode(1);
         return WindowContrast::showMade(d);
       },
       {}},
      {"rename",
       [](WindowContrast &) -> QWidget * {
         auto *d = new RenameAndTagWindowController;
         d->setFileName("holiday photo");
         d->setupEditorWithMode(0);
         return WindowContrast::showMade(d);
       },
       {}},
      {"upload",
       [](WindowContrast &t) -> QWidget * {
         const QString path = QDir(testing_support::testHome()).filePath("upload-me.png");
         capturePicture().save(path);
         t.app->showUploadWindowWithImagePath_tags_andData(path, "demo", {});
         QWidget *w = t.app->uploader();
         return w;
       },
       [](WindowContrast &t, QWidget *) { t.app->DismissUploadWindowController(); }},
      {"upload-notice",
       [](WindowContrast &t) -> QWidget * {
         t.app->ShowUploadConfirmWindow("Your Korvel capture has been uploaded and the link is "
                                        "copied to your clipboard for sharing.");
         return hubWindow(t, HubWindow::UploadConfirm);
       },
       [](WindowContrast &t, QWidget *) { t.app->DismissUploadConfirmWindow(); }},
      {"link",
       [](WindowContrast &t) -> QWidget * {
         t.app->showGetLinkWindowWithDictionary_fromUploadWindow(
             {{"publicUrl", "https://korvel.localhost/s/abc123"},
              {"STORAGE_URL", "https://korvel.localhost/files/abc123.png"},
              {"doc_type", 4},
              {"FILE_NAME", "abc123.png"}},
             false);
         return hubWindow(t, HubWindow::GetLink);
       },
       [](WindowContrast &t, QWidget *) { t.app->dismissGetEmbedLinkWindow(); }},
      {"share",
       [](WindowContrast &t) -> QWidget * {
         t.app->showShareFileWindow();
         return hubWindow(t, HubWindow::ShareFiles);
       },
       [](WindowContrast &t, QWidget *) { t.app->dismissShareFileWindow(); }},
      {"compose",
       [](WindowContrast &t) -> QWidget * {
         t.app->ShowComposeWindow_ForID(1, "-1");
         return hubWindow(t, HubWindow::Compose);
       },
       [](WindowContrast &t, QWidget *) { t.app->CloseComposeWindow(); }},
      {"gallery",
       [](WindowContrast &t) -> QWidget * {
         t.app->showGalleryWindow();
         QTest::qWait(300); // its first page of files
         return hubWindow(t, HubWindow::Gallery);
       },
       [](WindowContrast &t, QWidget *) { t.app->dismissGalleryWindow(); }},
      {"local-history",
       [](WindowContrast &t) -> QWidget * {
         t.app->LocalHistory();
         return hubWindow(t, HubWindow::LocalHistory);
       },
       [](WindowContrast &t, QWidget *) { t.app->DismissLocalHistory(); }},
      {"maker",
       [](WindowContrast &t) -> QWidget * {
         t.app->captureCommands()->openCanvasInCreateGIForMovie({capturePicture()});
         waitUntil(
             [&] { return t.app->canvasWindow() && t.app->canvasWindow()->window()->isVisible(); });
         return t.app->canvasWindow() ? t.app->canvasWindow()->window() : nullptr;
       },
       [](WindowContrast &t, QWidget *) {
         if (auto *e = t.app->canvasWindow())
           e->setIsSaved(true);
         t.app->DismissCanvasWindowController();
       }},
      {"maker-progress",
       [](WindowContrast &) -> QWidget * {
         auto *w = new MakerProgressWindow;
         w->showWithTitle("Making the GIF...");
         return w;
       },
       {}},
      {"video-helper",
       [](WindowContrast &) -> QWidget * {
         auto *w = new output::video::AnnotateVideoHelperWindow;
         w->endTimeAnnotation = 4;
         w->endTimeVideo = 12;
         w->setupUI();
         return WindowContrast::showMade(w);
       },
       {}},
      {"screen-recorder",
       [](WindowContrast &) -> QWidget * {
         return WindowContrast::showMade(new recording::RecordingBar);
       },
       {}},
      {"preferences",
       [](WindowContrast &t) -> QWidget * {
         t.app->ShowPreferencesWindow();
         return hubWindow(t, HubWindow::Preferences);
       },
       [](WindowContrast &t, QWidget *) { t.app->dismissPreferenceWindow(); }},
      {"about",
       [](WindowContrast &t) -> QWidget * {
         t.app->ShowAboutWindowController();
         return hubWindow(t, HubWindow::About);
       },
       [](WindowContrast &t, QWidget *) { t.app->DismissAboutWindowController(); }},
      {"whats-new",
       [](WindowContrast &) -> QWidget * {
         return WindowContrast::showMade(new WhatsNewWindowController);
       },
       {}},
      {"report-problem",
       [](WindowContrast &t) -> QWidget * {
         t.app->ShowReportProblem();
         return hubWindow(t, HubWindow::ReportProblem);
       },
       [](WindowContrast &, QWidget *w) { w->close(); }},
      {"alert",
       [](WindowContrast &) -> QWidget * {
         auto *a = new CustomAlertController;
         return WindowContrast::showMade(a);
       },
       {}},
      {"login",
       [](WindowContrast &t) -> QWidget * {
         t.app->ShowZCLoginWindowController();
         return t.program->parts->accountWindows()->loginWindow();
       },
       [](WindowContrast &t, QWidget *) { t.app->DismissZCLoginWindowController(); }},
      {"sign-up",
       [](WindowContrast &t) -> QWidget * {
         t.app->showNewSignupWindowController();
         return t.program->parts->accountWindows()->signUpWindow();
       },
       [](WindowContrast &t, QWidget *) { t.app->DismissSignUpController(); }},
      {"forgot-password",
       [](WindowContrast &t) -> QWidget * {
         t.app->ShowForgotPasswordWindowWithName(kDemoEmail);
         return t.program->parts->accountWindows()->forgotPasswordWindow();
       },
       [](WindowContrast &t, QWidget *) { t.app->DismissForgotPasswordWindow(); }},
      {"reset-password",
       [](WindowContrast &t) -> QWidget * {
         t.app->ShowResetPasswordWindow();
         return t.program->parts->accountWindows()->resetPasswordWindow();
       },
       [](WindowContrast &t, QWidget *) { t.app->DismissResetPasswordWindow(); }},
      {"existing-user",
       [](WindowContrast &t) -> QWidget * {
         t.app->showExistingUserWindowControllerWithName_andEmail_domainUrl_andType(
             "Demo", kDemoEmail, "korvel.localhost", 1);
         return t.program->parts->accountWindows()->existingUserWindow();
       },
       [](WindowContrast &t, QWidget *w) {
         if (w)
           w->close();
       }},
      {"account-notice",
       [](WindowContrast &t) -> QWidget * {
         t.program->parts->accountWindows()->ShowAlertWindowWithInfo(
             "Please check your e-mail to finish signing up.");
         return t.program->parts->accountWindows()->alertWindow();
       },
       [](WindowContrast &t, QWidget *) {
         t.program->parts->accountWindows()->DismissAlertWindowController();
       }},
  };
}

// The picture of a window as drawn, on the ground an X server without a
// compositor gives a see-through window.
QImage picture(QWidget *w) {
  QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  image.setDevicePixelRatio(1);
  return image.scaled(w->size()); // one pixel per point, as the widgets' boxes are
}

void keepScreenshot(const QImage &image, const QString &name) {
  const QString dir = qEnvironmentVariable("KORVEL_SCREENSHOT_DIR");
  if (dir.isEmpty())
    return;
  QDir().mkpath(dir);
  image.save(QDir(dir).filePath(QStringLiteral("contrast-%1.png").arg(name)));
}

// The selection of w's first filled, editable field and w's first
// drop-down list, each shot and measured as drawn.
QStringList selectionAndListProblems(QWidget *w, const QString &name) {
  QStringList problems;
  for (QLineEdit *line : w->findChildren<QLineEdit *>()) {
    if (!line->isVisible() || !line->isEnabled() || line->text().isEmpty() ||
        line->echoMode() != QLineEdit::Normal || !onShownPages(line, w))
      continue;
    line->selectAll();
    QCoreApplication::processEvents();
    const QImage shot = picture(line);
    keepScreenshot(shot, name + "-selection");
    const int textWidth =
        std::min(line->fontMetrics().horizontalAdvance(line->text()), line->width() - 12);
    const QRect box =
        centredBand(QRect(6, 0, textWidth - 2, shot.height()), line->fontMetrics().height() - 2)
            .intersected(shot.rect());
    const Drawn d = drawnContrast(shot, box);
    if (d.ratio < 4.5)
      problems << QStringLiteral("selected \"%1\": %2:1 (%3 on %4)")
                      .arg(line->text().left(30))
                      .arg(d.ratio, 0, 'f', 2)
                      .arg(d.ink.name(), d.ground.name());
    line->deselect();
    break;
  }
  for (QComboBox *combo : w->findChildren<QComboBox *>()) {
    if (!combo->isVisible() || !combo->isEnabled() || combo->count() == 0 ||
        !onShownPages(combo, w))
      continue;
    combo->showPopup();
    QWidget *list = combo->view()->window();
    if (!waitUntil([&] { return list->isVisible(); }, 5000)) {
      problems << QStringLiteral("the drop-down list of %1 did not open").arg(combo->objectName());
      break;
    }
    QTest::qWait(100);
    const QImage shot = picture(list);
    keepScreenshot(shot, name + "-list");
    const Drawn d = drawnContrast(shot, shot.rect());
    const bool darkList = ui::contrastRatio(d.ground, Qt::white) > 4.5;
    const bool darkWindow =
        ui::contrastRatio(combo->palette().color(QPalette::Window), Qt::white) > 4.5;
    if (d.ratio < 4.5 || darkList != darkWindow)
      problems << QStringLiteral(
                      "the drop-down list of %1: %2:1 (%3 on %4), %5 list in a %6 window")
                      .arg(combo->objectName())
                      .arg(d.ratio, 0, 'f', 2)
                      .arg(d.ink.name(), d.ground.name(), darkList ? "dark" : "light",
                           darkWindow ? "dark" : "light");
    combo->hidePopup();
    QTest::qWait(50);
    break;
  }
  return problems;
}

TEST_F(WindowContrast, EveryWordOfEveryWindowStandsOutInBothAppearances) {
  signInThroughTheLoginWindow();
  QStringList problems, missing;
  for (const bool dark : {false, true}) {
    setDark(dark);
    const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
    for (const Row &row : rows()) {
      QWidget *w = row.open(*this);
      if (!w || !waitUntil([&] { return w->isVisible(); }, 5000)) {
        missing << QStringLiteral("%1 (%2)").arg(row.name, look);
        continue;
      }
      QPointer<QWidget> guard(w);
      QTest::qWaitForWindowExposed(w);
      QTest::qWait(150); // laid out and painted once
      if (!guard || !guard->isVisible()) {
        missing << QStringLiteral("%1 (%2, closed at once)").arg(row.name, look);
        continue;
      }
      // The words as they rest: no field shows a selection.
      for (QLineEdit *line : w->findChildren<QLineEdit *>())
        line->deselect();
      // Each page as shown, measured while it is the one shown.
      const auto check = [&](const QString &name) {
        const QImage shot = picture(w);
        keepScreenshot(shot, name + "-" + look);
        for (const QString &p : unreadableWords(w, shot))
          problems << QStringLiteral("%1 (%2): %3").arg(name, look, p);
      };
      if (auto *prefs = qobject_cast<PreferenceWindowController *>(w)) {
        QTabWidget *tabs = prefs->view()->tabs();
        for (int i = 0; i < tabs->count(); ++i) {
          tabs->setCurrentIndex(i);
          QTest::qWait(100);
          check(QStringLiteral("%1-%2").arg(row.name).arg(i));
        }
      } else {
        check(QString::fromLatin1(row.name));
      }
      // Selected words in its first field, and its first drop-down list
      // opened: both readable on the ground they are drawn on, the list
      // light or dark as the window is.
      for (QString &p : selectionAndListProblems(w, QString::fromLatin1(row.name) + "-" + look))
        problems << QStringLiteral("%1 (%2): %3").arg(QString::fromLatin1(row.name), look, p);
      if (row.close)
        row.close(*this, w);
      else if (guard) // made here
        guard->deleteLater();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }
  EXPECT_TRUE(missing.isEmpty()) << "did not open: " << missing.join(", ").toStdString();
  EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}

} // namespace
