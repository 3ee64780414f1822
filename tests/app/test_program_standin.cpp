// The running program end to end: the real launch with every subsystem
// connected, against the stand-in hosted service over HTTPS on loopback.
// Only the screen grabber, the hotkeys and the questions are test doubles.
#include "StandinProgram.h"

#include "app/launch/LaunchSteps.h"
#include "app/launch/Launcher.h"
#include "app/launch/ProgramParts.h"
#include "appcore/AppDelegate.h"
#include "appcore/menu/EditorMenus.h"
#include "drawing/SKTDocument.h"
#include "drawing/SKTTextGraphics.h"
#include "drawing/SKTToolPaletteController.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "editor/CanvasWindowController.h"
#include "gallery/FileManager.h"
#include "gallery/GalleryWindowController.h"
#include "gallery/tags/RenameAndTagWindowController.h"
#include "gallery/tags/TagEditorView.h"
#include "gallery/view/GalleryFilesModel.h"
#include "output/maker/DragDropFilesBox.h"
#include "output/maker/GifFramesPanel.h"
#include "platform/Appearance.h"
#include "platform/Folders.h"
#include "platform/Keychain.h"
#include "platform/NotificationCenter.h"
#include "platform/Presenters.h"
#include "platform/UserDefaults.h"
#include "preferences/PreferenceWindowController.h"
#include "preferences/UpdateCheck.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceSettings.h"
#include "service/windows/AccountWindows.h"
#include "sharing/upload/UploadWindowController.h"
#include "support/FakeScreenGrabber.h"
#include "support/InMemoryKeychain.h"
#include "support/StandinServer.h"
#include "support/TestResponder.h"
#include "support/TestSupport.h"
#include "ui/CustomActivityIndicator.h"
#include "ui/Logger.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using testing_support::waitUntil;

namespace {

QStringList actions(const MenuItemList &items) {
  QStringList out;
  for (const auto &item : items)
    if (!item->separator)
      out << item->action;
  return out;
}

class ProgramAgainstStandin : public StandinProgram {
protected:
  // The visible name-and-tags dialog, if one is open.
  static RenameAndTagWindowController *nameAndTagsDialog() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *d = qobject_cast<RenameAndTagWindowController *>(w); d && d->isVisible())
        return d;
    return nullptr;
  }

  // What another process reads from the X clipboard.
  static QString clipboardText() {
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", "clipboard"});
    waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 5000);
    return QString::fromUtf8(xclip.readAllStandardOutput());
  }

  // The names of the files uploaded to the service, in order.
  QStringList uploadedFileNames() const {
    QStringList names;
    for (const auto &r : server->requests())
      if (r.path == "/fu")
        for (const auto &part : r.parts)
          names << part.toObject().value("filename").toString();
    return names;
  }

  // Whether the service was asked to save `tag` as a file's tags.
  bool tagsSaved(const QString &tag) const {
    for (const auto &r : server->requests())
      if (r.path.endsWith("/save_tags.json") &&
          r.body.contains(QStringLiteral("\"tags\":\"%1\"").arg(tag).toUtf8()))
        return true;
    return false;
  }

  // What the service saw and what the program asked, for failure messages.
  QString trace() const override {
    QStringList out;
    for (const auto &r : server->requests())
      out << QStringLiteral("%1 %2 -> %3 %4")
                 .arg(r.method, r.path)
                 .arg(r.status)
                 .arg(QString::fromUtf8(r.body.left(200)));
    for (const auto &a : responder.alerts())
      out << "alert: " + a.message;
    for (const QString &path : {Logger::getConsolFilePath(), Logger::getLogFilePath()}) {
      QFile f(path);
      if (f.open(QIODevice::ReadOnly))
        out << path + ":\n" + QString::fromUtf8(f.readAll().right(3000));
    }
    return out.join("\n");
  }
};

TEST_F(ProgramAgainstStandin, SigningInTurnsTheLoggedOutTrayMenuIntoTheLoggedInOne) {
  EXPECT_EQ(app->currentMenuSet, StatusMenuSet::LoggedOut);
  const QStringList loggedOut = actions(app->currentMenuItems());
  EXPECT_TRUE(loggedOut.contains("ShowZCLoginWindowController"));
  EXPECT_FALSE(app->hasSession());

  signInThroughTheLoginWindow();
  EXPECT_TRUE(app->hasSession());
  EXPECT_FALSE(app->sessionSource().isEmpty());
  const QStringList loggedIn = actions(app->currentMenuItems());
  EXPECT_FALSE(loggedIn.contains("ShowZCLoginWindowController"));
  EXPECT_TRUE(loggedIn.contains("FullScreenCapture")) << loggedIn.join(", ").toStdString();
  // The password went to the one keyring entry, readable through the application object.
  EXPECT_EQ(app->GetUserPassword(), kDemoPassword);
  EXPECT_EQ(KorvelServiceProvider::sharedInstance()->GetStoredPassword().value_or(QString()),
            kDemoPassword);
}

TEST_F(ProgramAgainstStandin, FullScreenHotkeyOpensTheEditorAndASecondCaptureAsksFirst) {
  signInThroughTheLoginWindow();
  const quint32 fullScreen = 2;
  QImage first(320, 200, QImage::Format_RGB32);
  first.fill(Qt::darkCyan);
  grabber.answers << platform::GrabResult::captured(first);
  program->hotkeys.press(fullScreen);
  ASSERT_TRUE(waitUntil([&] { return app->GetCanvas() != nullptr; }));
  auto *editor = dynamic_cast<CanvasWindowController *>(app->GetCanvas());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(app->canvasWindow(), editor);
  EXPECT_TRUE(app->isCanvasLoaded);
  EXPECT_TRUE(editor->window()->isVisible());
  EXPECT_EQ(editor->getCurrentImage().size().width(), 320);

  // The capture is unsaved: a second capture asks, "Cancel" keeps it.
  responder.answerAlert(1); // "Cancel"
  program->hotkeys.press(fullScreen);
  ASSERT_TRUE(waitUntil([&] { return responder.alerts().size() == 1; }));
  EXPECT_EQ(responder.alerts().first().message, "Do you want to save your capture to Korvel?");
  ASSERT_TRUE(waitUntil([&] { return !app->isAlertLoaded; }));
  EXPECT_EQ(app->GetCanvas(), static_cast<EditorWindow *>(editor));
  EXPECT_EQ(grabber.fullScreenGrabs, 1);

  // "Don't save" replaces it with the new capture.
  QImage second(200, 120, QImage::Format_RGB32);
  second.fill(Qt::darkRed);
  grabber.answers << platform::GrabResult::captured(second);
  responder.answerAlert(2); // "Don't save"
  program->hotkeys.press(fullScreen);
  ASSERT_TRUE(waitUntil([&] { return grabber.fullScreenGrabs == 2 && app->GetCanvas(); }));
  EXPECT_EQ(responder.alerts().size(), 2);
  auto *replaced = dynamic_cast<CanvasWindowController *>(app->GetCanvas());
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(replaced->getCurrentImage().width(), 200);

  // One dismissal: the application object lets go and the road sees it at once.
  app->DismissCanvasWindowController();
  EXPECT_EQ(app->GetCanvas(), nullptr);
  EXPECT_EQ(app->canvasWindow(), nullptr);
  EXPECT_FALSE(app->isCanvasLoaded);
}

TEST_F(ProgramAgainstStandin, RegionHotkeyOpensTheEditorWithItsToolbarAndItsToolsDraw) {
  signInThroughTheLoginWindow();
  const quint32 region = 1;
  QImage capture(640, 400, QImage::Format_RGB32);
  capture.fill(QColor(230, 235, 240));
  grabber.answers << platform::GrabResult::captured(capture);
  program->hotkeys.press(region);
  ASSERT_TRUE(waitUntil([&] { return app->GetCanvas() != nullptr; }));
  auto *editor = dynamic_cast<CanvasWindowController *>(app->GetCanvas());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(grabber.regionSelections, 1);
  QWidget *window = editor->window();
  ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
  // The real editor: its toolbar with glyph icons over the capture.
  const EditorViews &v = editor->views();
  ASSERT_NE(v.iToolBar, nullptr);
  EXPECT_TRUE(v.iToolBar->isVisible());
  for (QToolButton *b : v.toolButtons()) {
    EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
    EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
  }
  EXPECT_EQ(editor->graphicView()->image(), capture);
  // The arrow is the default tool; a drag on the canvas draws one, and the
  // Edit menu's Undo follows.
  ASSERT_TRUE(waitUntil([&] { return editor->lastSelectedGraphicString() == "DrawArrow:"; }));
  SKTGraphicView *canvas = editor->graphicView();
  QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseMove(canvas, QPoint(200, 150));
  QTest::mouseMove(canvas, QPoint(300, 200));
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(300, 200));
  ASSERT_TRUE(waitUntil([&] { return editor->document()->graphics().size() == 1; }));
  EXPECT_EQ(editor->document()->graphics()[0]->className(), "SKTArrow");
  EXPECT_FALSE(editor->isSaved());
  EXPECT_TRUE(app->editorMenuBar()->editItemEnabled(2)) << "Undo";

  // The Edit menu's keys are the window's, with Ctrl as in every program
  // here, pressed on the X keyboard: Ctrl+Z takes the arrow back,
  // Ctrl+Shift+Z brings it again.
  const QStringList editTexts = [&] {
    QStringList texts;
    for (QAction *menu : app->editorMenuBar()->menuBar()->actions())
      if (menu->text() == "Edit")
        for (QAction *item : menu->menu()->actions())
          texts << item->text();
    return texts;
  }();
  EXPECT_EQ(editTexts, QStringList({"Select All\tCtrl+A", "Deselect All\tCtrl+Shift+A",
                                    "Undo\tCtrl+Z", "Redo\tCtrl+Shift+Z"}));
  const QString id = QString::number(window->winId());
  testing_support::runProgram("xdotool", {"windowfocus", "--sync", id});
  ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
  testing_support::runProgram("xdotool", {"key", "ctrl+z"});
  EXPECT_TRUE(waitUntil([&] { return editor->document()->graphics().isEmpty(); }))
      << "Ctrl+Z did not undo";
  testing_support::runProgram("xdotool", {"key", "ctrl+shift+z"});
  EXPECT_TRUE(waitUntil([&] { return editor->document()->graphics().size() == 1; }))
      << "Ctrl+Shift+Z did not redo";
  testing_support::runProgram("xdotool", {"key", "ctrl+z"});
  ASSERT_TRUE(waitUntil([&] { return editor->document()->graphics().isEmpty(); }));
  testing_support::runProgram("xdotool", {"key", "ctrl+y"});
  EXPECT_TRUE(waitUntil([&] { return editor->document()->graphics().size() == 1; }))
      << "Ctrl+Y did not redo";

  // An arrow with caption drawn with the pointer is one step: Ctrl+Z takes
  // the arrow and its caption box back and leaves nothing of them.
  const auto xdrag = [](QPoint from, QPoint to) {
    const auto at = [](QPoint p) {
      return QStringList{QString::number(p.x()), QString::number(p.y())};
    };
    testing_support::runProgram("xdotool", QStringList{"mousemove", "--sync"} + at(from));
    testing_support::runProgram("xdotool", {"mousedown", "1"});
    for (int step = 1; step <= 5; ++step) {
      testing_support::runProgram("xdotool", QStringList{"mousemove", "--sync"} +
                                                 at(from + (to - from) * step / 5));
      QTest::qWait(30);
    }
    testing_support::runProgram("xdotool", {"mouseup", "1"});
  };
  editor->views().toolButton(SKTToolRow::ArrowCaption)->click();
  xdrag(canvas->mapToGlobal(QPoint(350, 80)), canvas->mapToGlobal(QPoint(500, 200)));
  ASSERT_TRUE(waitUntil(
      [&] { return editor->document()->graphicsWithClass("SKTCaptionText").size() == 1; }));
  EXPECT_EQ(editor->document()->graphics().size(), 3);
  testing_support::runProgram("xdotool", {"windowfocus", "--sync", id});
  testing_support::runProgram("xdotool", {"key", "ctrl+z"});
  EXPECT_TRUE(waitUntil([&] { return editor->document()->graphics().size() == 1; }))
      << editor->document()->graphics().size() << " graphics after one undo";
  EXPECT_TRUE(editor->document()->graphicsWithClass("SKTArrowCaption").isEmpty());

  // A plain click with the text tool starts a text there; typing goes in.
  editor->views().toolButton(SKTToolRow::Text)->click();
  const QPoint textAt = canvas->mapToGlobal(QPoint(120, 300));
  testing_support::runProgram("xdotool", {"mousemove", "--sync", QString::number(textAt.x()),
                                          QString::number(textAt.y()), "click", "1"});
  ASSERT_TRUE(waitUntil([&] { return canvas->editingView() != nullptr; }));
  testing_support::runProgram("xdotool", {"type", "Hello"});
  ASSERT_TRUE(waitUntil([&] {
    const auto texts = editor->document()->graphicsWithClass("SKTText");
    const auto *text = texts.isEmpty() ? nullptr : dynamic_cast<SKTTextGraphic *>(texts[0].get());
    return text && text->plainText() == "Hello";
  })) << "the click made no text to type into";
  canvas->stopEditing();
  // Once the Save menu has been open, its twin of the File menu's entry
  // does not make the key ambiguous: Ctrl+Shift+C still copies.
  editor->popUpSaveMenu();
  ASSERT_NE(editor->saveMenu(), nullptr);
  editor->saveMenu()->close();
  QGuiApplication::clipboard()->clear();
  testing_support::runProgram("xdotool", {"windowfocus", "--sync", id});
  testing_support::runProgram("xdotool", {"key", "ctrl+shift+c"});
  EXPECT_TRUE(waitUntil([] { return !QGuiApplication::clipboard()->image().isNull(); }))
      << "Ctrl+Shift+C did not copy";
  editor->setIsSaved(true);
  app->DismissCanvasWindowController();
}

// The product's main road: a capture, an arrow drawn with the X pointer,
// "Save Online" with a tag, the upload window's progress, the link read
// back from the X clipboard by another process, the file and its tag on the
// service, the editor dismissed and the upload window closed.
TEST_F(ProgramAgainstStandin, CaptureAnnotateSaveOnlineLeavesTheLinkOnTheClipboard) {
  signInThroughTheLoginWindow();
  UploadWindowController::successCloseMs = 1500;
  QImage shot(480, 300, QImage::Format_RGB32);
  shot.fill(QColor(40, 90, 160));
  grabber.answers << platform::GrabResult::captured(shot);
  program->hotkeys.press(2); // full screen
  ASSERT_TRUE(waitUntil([&] { return app->GetCanvas() != nullptr; }));
  auto *editor = dynamic_cast<CanvasWindowController *>(app->GetCanvas());
  ASSERT_NE(editor, nullptr);
  QPointer<QWidget> editorWindow = editor->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editorWindow));
  // The arrow is the tool a tenth of a second after the window opens.
  ASSERT_TRUE(waitUntil([&] {
    return SKTToolPaletteController::sharedToolPaletteController().getSelectedIndex() ==
           SKTToolRow::Arrow;
  }));
  SKTGraphicView *canvas = editor->graphicView();
  const QPoint from = canvas->mapToGlobal(QPoint(60, 60));
  const QPoint to = canvas->mapToGlobal(QPoint(260, 180));
  const auto xdo = [](const QStringList &args) { return QProcess::execute("xdotool", args); };
  ASSERT_EQ(xdo({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())}), 0);
  ASSERT_EQ(xdo({"mousedown", "1"}), 0);
  for (int step = 1; step <= 5; ++step) {
    const QPoint at = from + (to - from) * step / 5;
    xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
    QTest::qWait(30);
  }
  ASSERT_EQ(xdo({"mouseup", "1"}), 0);
  // The arrow is there from the press on: the stroke is over once the
  // canvas has taken the release as well.
  ASSERT_TRUE(waitUntil([&] {
    return editor->document()->graphicsWithClass("SKTArrow").size() == 1 &&
           !canvas->creatingGraphic();
  })) << "graphics: "
      << editor->document()->graphics().size();
  EXPECT_FALSE(editor->isSaved());

  // "Save Online": the name-and-tags dialog, a tag typed, Save.
  editor->ShareWithZelcor();
  RenameAndTagWindowController *dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (dialog = nameAndTagsDialog()) != nullptr; }));
  const QString name = dialog->txtFileName->text();
  EXPECT_TRUE(name.startsWith("Korvel_")) << name.toStdString();
  QTest::keyClicks(dialog->tagsView->textField(), "demo");
  dialog->saveTagsAction();
  ASSERT_TRUE(waitUntil([&] { return app->uploader() != nullptr; })) << trace().toStdString();
  auto *upload = qobject_cast<UploadWindowController *>(app->uploader());
  ASSERT_NE(upload, nullptr);
  EXPECT_FALSE(editorWindow->isVisible()); // hidden while its capture is uploaded
  ASSERT_TRUE(
      waitUntil([&] { return upload->phase() == UploadWindowController::Phase::Uploaded; }, 20000))
      << trace().toStdString();
  const QString link = upload->publicUrl();
  EXPECT_TRUE(link.startsWith(server->baseUrl().toString() + "/s/")) << link.toStdString();

  // Another process reads the link from the X clipboard.
  EXPECT_EQ(clipboardText(), link);

  // The service holds the file under the dialog's name, with its tag.
  ASSERT_TRUE(waitUntil([&] { return tagsSaved("demo"); })) << trace().toStdString();
  const QStringList uploaded = uploadedFileNames();
  EXPECT_EQ(uploaded, QStringList{name + ".png"});
  // The history copy, named by the date as every history file is, decodes
  // to the capture with the arrow on it.
  const QStringList historyFiles =
      QDir(platform::Folders::documents()).entryList({"*.png"}, QDir::Files, QDir::Time);
  ASSERT_FALSE(historyFiles.isEmpty());
  EXPECT_TRUE(QRegularExpression(R"(^\d\d-\d\d-\d{4}-\d\d-\d\d-\d\d( \(\d+\))?\.png$)")
                  .match(historyFiles.first())
                  .hasMatch())
      << historyFiles.first().toStdString();
  const QImage history(QDir(platform::Folders::documents()).filePath(historyFiles.first()));
  ASSERT_EQ(history.size(), shot.size());
  EXPECT_NE(history.pixel(160, 120), shot.pixel(160, 120)); // the arrow's stroke

  // The editor is dismissed; the upload window closes by itself.
  EXPECT_EQ(app->GetCanvas(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return app->uploader() == nullptr; }));
}

// The maker from the tray menu: pictures added through the add button (a
// real click on the X display), saved locally as a GIF, then saved online,
// its link on the clipboard.
TEST_F(ProgramAgainstStandin, MakerFromTheTrayMenuWritesAGifAndSharesIt) {
  signInThroughTheLoginWindow();
  UploadWindowController::successCloseMs = 1500;
  QTemporaryDir folder;
  const QColor colours[] = {QColor(200, 60, 40), QColor(40, 140, 60), QColor(40, 80, 180)};
  QStringList pictures;
  for (int i = 0; i < 3; ++i) {
    QImage image(480, 300, QImage::Format_RGB32);
    image.fill(colours[i]);
    QPainter p(&image);
    p.setPen(Qt::white);
    p.setFont(QFont("DejaVu Sans", 60, QFont::Bold));
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(i + 1));
    p.end();
    pictures << folder.filePath(QStringLiteral("frame%1.png").arg(i + 1));
    ASSERT_TRUE(image.save(pictures.last()));
  }

  const MenuItemPtr create = findAction(app->currentMenuItems(), "ClickCreateGif");
  ASSERT_NE(create, nullptr) << actions(app->currentMenuItems()).join(", ").toStdString();
  app->performMenuAction(*create);
  ASSERT_TRUE(waitUntil([&] { return app->GetCanvas() != nullptr; }));
  auto *editor = dynamic_cast<CanvasWindowController *>(app->GetCanvas());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(app->isGif);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->window()));

  // "Add" opens the open panel; the pictures chosen there become frames.
  auto *box = editor->window()->findChild<DragDropFilesBox *>();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(waitUntil([&] { return box->addButton()->isVisible(); }));
  responder.answerFilePanel(pictures);
  const QPoint add = box->addButton()->mapToGlobal(box->addButton()->rect().center());
  const auto xdo = [](const QStringList &args) { return QProcess::execute("xdotool", args); };
  ASSERT_EQ(xdo({"mousemove", "--sync", QString::number(add.x()), QString::number(add.y())}), 0);
  ASSERT_EQ(xdo({"click", "1"}), 0);
  auto *panel = editor->window()->findChild<GifFramesPanel *>();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(waitUntil([&] { return panel->list()->model()->rowCount() == 3; }))
      << "open panels asked: " << responder.filePanels().size();
  EXPECT_FALSE(editor->isSaved());

  // Save Locally: the save panel names a GIF; the file holds the three
  // pictures, two seconds each, looping.
  const QString gif = folder.filePath("made.gif");
  responder.answerFilePanel({gif}, "GIF Image (*.gif)");
  editor->saveLocally();
  ASSERT_TRUE(waitUntil([&] { return QFileInfo(gif).size() > 0 && editor->isSaved(); }, 30000))
      << trace().toStdString();
  QProcess identify;
  identify.start("identify", {"-format", "%T %w %h\n", gif});
  ASSERT_TRUE(identify.waitForFinished(20000));
  const QStringList frames =
      QString::fromUtf8(identify.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(frames.size(), 3) << frames.join(" | ").toStdString();
  for (const QString &frame : frames)
    EXPECT_TRUE(frame.startsWith("200 ")) << frame.toStdString();
  // A patch left of the middle (the number is drawn in the middle), in each frame.
  QProcess decode;
  decode.start("ffmpeg",
               {"-v", "error", "-i", gif, "-vsync", "passthrough", "-vf",
                "crop=4:4:iw*0.3:ih*0.5,scale=1:1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  ASSERT_TRUE(decode.waitForFinished(20000));
  const QByteArray corners = decode.readAllStandardOutput();
  ASSERT_EQ(corners.size(), 9);
  for (int i = 0; i < 3; ++i) {
    const QColor got(uchar(corners[3 * i]), uchar(corners[3 * i + 1]), uchar(corners[3 * i + 2]));
    EXPECT_LT(std::abs(got.red() - colours[i].red()) + std::abs(got.green() - colours[i].green()) +
                  std::abs(got.blue() - colours[i].blue()),
              30)
        << "frame " << i << " " << got.name().toStdString();
  }
  EXPECT_TRUE(responder.alerts().isEmpty()) << trace().toStdString();
  // The panel proposed a name of the GIF's own, with its extension.
  EXPECT_TRUE(responder.filePanels().last().fileName.endsWith(".gif"))
      << responder.filePanels().last().fileName.toStdString();

  // Saved again under the same name, typed without its extension: the
  // panel asks before replacing the GIF, and No leaves it as it was.
  QFile first(gif);
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  const QByteArray made = first.readAll();
  first.close();
  responder.answerFilePanel({folder.filePath("made")}, "GIF Image (*.gif)");
  responder.answerAlert(0); // Cancel
  editor->saveLocally();
  ASSERT_TRUE(waitUntil([&] { return !responder.alerts().isEmpty(); }));
  EXPECT_EQ(responder.alerts().last().buttons, (QStringList{"Cancel", "Replace"}));
  EXPECT_TRUE(responder.alerts().last().message.contains("made.gif"));
  QTest::qWait(500);
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  EXPECT_EQ(first.readAll(), made) << "the GIF was replaced";
  first.close();

  // Save Online: name and tags, then the upload; the link lands on the
  // clipboard and the service holds a GIF.
  editor->ShareWithZelcor();
  RenameAndTagWindowController *dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (dialog = nameAndTagsDialog()) != nullptr; }));
  const QString name = dialog->txtFileName->text();
  ASSERT_NE(dialog->popupSaveAS, nullptr);
  ASSERT_TRUE(dialog->popupSaveAS->isVisible()) << "a maker's upload offers MP4 or GIF";
  dialog->popupSaveAS->setCurrentIndex(1); // GIF
  QTest::keyClicks(dialog->tagsView->textField(), "loop");
  dialog->saveTagsAction();
  ASSERT_TRUE(waitUntil([&] { return app->uploader() != nullptr; }, 30000))
      << trace().toStdString();
  auto *upload = qobject_cast<UploadWindowController *>(app->uploader());
  ASSERT_NE(upload, nullptr);
  ASSERT_TRUE(
      waitUntil([&] { return upload->phase() == UploadWindowController::Phase::Uploaded; }, 30000))
      << trace().toStdString();
  const QString link = upload->publicUrl();
  EXPECT_TRUE(link.startsWith(server->baseUrl().toString() + "/s/")) << link.toStdString();
  EXPECT_EQ(clipboardText(), link);
  // The service holds the GIF under the dialog's name, with its tag.
  EXPECT_EQ(uploadedFileNames(), QStringList{name + ".gif"}) << trace().toStdString();
  EXPECT_TRUE(waitUntil([&] { return tagsSaved("loop"); })) << trace().toStdString();
  ASSERT_TRUE(waitUntil([&] { return app->uploader() == nullptr; }));
  if (app->GetCanvas()) {
    editor->setIsSaved(true);
    app->DismissCanvasWindowController();
  }
}

} // namespace

namespace {

template <typename W> W *visibleWindow() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *found = qobject_cast<W *>(w); found && found->isVisible())
      return found;
  return nullptr;
}

// "Remember me" off keeps nothing in the keyring. With the session expired,
// the gallery's file list is refused once, the program signs in again with
// this run's password and the list loads, without a word to the user.
TEST_F(ProgramAgainstStandin, GalleryLoadsAfterASilentSignInWithRememberMeOff) {
  signInThroughTheLoginWindow(false);
  KorvelServiceProvider *p = KorvelServiceProvider::sharedInstance();
  ASSERT_FALSE(p->GetStoredPassword().has_value());
  qint64 demoId = 0;
  for (const auto &u : server->users())
    if (u.email == kDemoEmail)
      demoId = u.id;
  ASSERT_GT(demoId, 0);
  // Its bytes do not matter to the list.
  ASSERT_GT(server->uploadFile(server->createSession(kDemoEmail), demoId, "remembered.png",
                               "stand-in bytes"),
            0);
  ASSERT_TRUE(waitUntil([&] { return p->NoIfCallsInProgress() == 0; }, 15000));
  // The gallery asks for its first page itself.
  FileManager::sharedInstance()->removeAllData();
  server->expireSessions();
  server->clearRequests();

  const MenuItemPtr history = findAction(app->currentMenuItems(), "onlineHistory");
  ASSERT_NE(history, nullptr);
  app->performMenuAction(*history);
  GalleryWindowController *gallery = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        gallery = visibleWindow<GalleryWindowController>();
        return gallery && gallery->filesModel()->recordCount() > 0;
      },
      20000))
      << trace().toStdString();
  QStringList seen;
  for (const auto &r : server->requests())
    seen << QStringLiteral("%1 %2").arg(r.path).arg(r.status);
  EXPECT_EQ(seen.filter("/api/login.json").size(), 1) << seen.join(", ").toStdString();
  EXPECT_TRUE(seen.contains("/api/folders/KORVEL/files.json 401")) << seen.join(", ").toStdString();
  EXPECT_TRUE(seen.contains("/api/folders/KORVEL/files.json 200")) << seen.join(", ").toStdString();
  EXPECT_TRUE(app->hasSession());
  EXPECT_TRUE(responder.alerts().isEmpty());
  gallery->close();
}

// Preferences → Updates → Check for Updates when nothing is newer: the
// spinner stops and the popover says so; a forced update left from before
// Korvel was updated ends. The popover is grabbed in both appearances.
TEST_F(ProgramAgainstStandin, CheckForUpdatesWhenNothingIsNewerEndsWithThePopover) {
  signInThroughTheLoginWindow();
  const QString folder = QStringLiteral(KORVEL_SCREENS_DIR);
  QDir().mkpath(folder);
  server->setVersionInfo({{"app_version", QCoreApplication::applicationVersion()}});
  const QPalette saved = QApplication::palette();
  for (const bool dark : {false, true}) {
    QApplication::setPalette(dark ? testing_support::darkPalette()
                                  : QApplication::style()->standardPalette());
    platform::Appearance::instance().setOverride(dark);
    const MenuItemPtr prefs = findAction(app->currentMenuItems(), "ShowPreferencesWindow");
    ASSERT_NE(prefs, nullptr);
    app->performMenuAction(*prefs);
    PreferenceWindowController *window = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (window = visibleWindow<PreferenceWindowController>()); }));
    PreferenceView *view = window->view();
    view->tabs()->setCurrentIndex(3);
    // A forced update stored before Korvel was updated by other means.
    platform::UserDefaults::standard().setValue("force_update", true);
    QTest::mouseClick(view->checkUpdateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->popover() && view->popover()->isVisible(); }, 20000))
        << "state " << int(view->updateCheck()->state()) << " text "
        << view->updateCheck()->statusText().toStdString() << "\n"
        << trace().toStdString();
    EXPECT_FALSE(view->updateCheck()->isSpinning());
    EXPECT_FALSE(view->circularIndicator()->isVisible()); // no still wheel left behind
    EXPECT_TRUE(view->updateCheck()->statusText().isEmpty());
    EXPECT_FALSE(platform::UserDefaults::standard().boolForKey("force_update"));
    const QImage shot = window->grab().toImage();
    ASSERT_TRUE(
        shot.save(folder + "/preferences-up-to-date" + (dark ? "-dark" : "-light") + ".png"));
    window->close();
    QApplication::processEvents();
  }
  QApplication::setPalette(saved);
  platform::Appearance::instance().setOverride(std::nullopt);
  server->setVersionInfo({});
}

} // namespace
