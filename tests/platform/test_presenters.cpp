/*
 * Drives alerts, file panels and sheets in two ways. While a TestResponder is in scope, its queued
 * answers take the place of the user; without one, real widgets open, are looked up among the
 * application's top-level widgets and are worked with clicks and key presses. The begin calls hand
 * the answer to a callback later, so the tests wait until it has filled a local, while the run
 * calls return the answer directly. Callbacks capture those locals by reference, so they have to
 * run before the test ends.
 */
#include "platform/Presenters.h"

#include "support/TestResponder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace platform::Presenters;

TEST(Presenters, AlertsAreAnsweredAndRecorded) {
  TestResponder responder;
  // Answers count buttons from 0, so 1 picks "Don't Save" and arrives as kFirstButtonReturn + 1.
  responder.answerAlert(1);
  AlertRequest r;
  r.message = "Do you want to save your capture to Korvel?";
  r.buttons = {"Save", "Don't Save"};
  r.iconName = "error_message";
  r.title = "Korvel";

  // Stands for "no answer yet"; the checks below rely on no button returning it.
  int code = -1;
  beginAlert(r, [&](int c) { code = c; });
  EXPECT_EQ(code, -1) << "the answer arrives later, as from a real sheet";
  ASSERT_TRUE(testing_support::waitUntil([&] { return code != -1; }));
  EXPECT_EQ(code, kFirstButtonReturn + 1);

  // Unanswered: the first button.
  EXPECT_EQ(runAlert(r), kFirstButtonReturn);
  // Both requests are recorded in the order they were asked, the unanswered one included.
  ASSERT_EQ(responder.alerts().size(), 2);
  EXPECT_EQ(responder.alerts()[0].message, r.message);
  EXPECT_EQ(responder.alerts()[0].buttons, r.buttons);
  EXPECT_EQ(responder.alerts()[0].title, "Korvel");
}

TEST(Presenters, FilePanelsPickPathsOrCancel) {
  TestResponder responder;
  // Two paths are given to see that path() is the first of them while paths keeps both.
  responder.answerFilePanel({"/tmp/a.png", "/tmp/b.png"});
  FilePanelRequest save;
  save.kind = FilePanelRequest::Kind::Save;
  save.fileName = "Korvel_01-01-2024-00-00-00.png";

  FilePanelResult got;
  bool called = false;
  beginFilePanel(save, [&](const FilePanelResult &r) {
    got = r;
    called = true;
  });
  ASSERT_TRUE(testing_support::waitUntil([&] { return called; }));
  EXPECT_TRUE(got.accepted);
  EXPECT_EQ(got.path(), "/tmp/a.png");
  EXPECT_EQ(got.paths.size(), 2);

  // Queues one cancel. The first run uses it up and the second finds the queue empty, which must
  // give the same result. With the save panel above, that makes three recorded requests.
  responder.cancelFilePanel();
  EXPECT_FALSE(runFilePanel(FilePanelRequest{}).accepted);
  EXPECT_FALSE(runFilePanel(FilePanelRequest{}).accepted) << "unanswered panels cancel";
  ASSERT_EQ(responder.filePanels().size(), 3);
  EXPECT_EQ(responder.filePanels()[0].fileName, save.fileName);
}

TEST(Presenters, SheetsCanBeWorkedThroughTheirOwnControls) {
  TestResponder responder;
  QDialog dialog;
  auto *ok = new QPushButton("OK", &dialog);
  // Closes the dialog with a code of its own, so a 7 in the results can only have come through the
  // button.
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] { dialog.done(7); });
  responder.answerSheet([](QDialog &d) { d.findChild<QPushButton *>()->click(); });
  // A plain number answers without touching the dialog's controls, unlike the function queued
  // before it.
  responder.answerSheet(3);

  // All three sheets are begun on one dialog before any is answered, so the order of the codes
  // shows that answers are handed out first in, first out.
  QList<int> codes;
  beginSheet(&dialog, nullptr, [&](int c) { codes << c; });
  beginSheet(&dialog, nullptr, [&](int c) { codes << c; });
  beginSheet(&dialog, nullptr, [&](int c) { codes << c; }); // unanswered: 0
  ASSERT_TRUE(testing_support::waitUntil([&] { return codes.size() == 3; }));
  EXPECT_EQ(codes, (QList<int>{7, 3, 0}));
  EXPECT_FALSE(dialog.isVisible()) << "no dialog is shown while a responder answers";
  EXPECT_EQ(responder.questionCount(), 3);
}

TEST(Presenters, ResponderUninstallsItself) {
  {
    TestResponder installed;
    // The responder is found through a global. If it stayed behind after its scope, later tests
    // that look for real widgets would be answered by it instead.
    EXPECT_EQ(responder(), &installed);
  }
  EXPECT_EQ(responder(), nullptr);
}

// The open panel for files and folders together, over a folder holding
// "Album" (with "photo.txt" inside) and "note.txt".
class FilesAndFoldersPanel : public ::testing::Test {
protected:
  // A failed ASSERT here keeps the test body from running, so the tests can use panel without
  // checking it again.
  void SetUp() override {
    // The folder has to exist before photo.txt can be created in it.
    ASSERT_TRUE(QDir(dir.path()).mkpath("Album"));
    for (const QString name : {QString("note.txt"), QString("Album/photo.txt")}) {
      QFile file(dir.filePath(name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("x");
    }
    FilePanelRequest request;
    request.directory = dir.path();
    request.allowsMultipleSelection = true;
    request.canChooseFilesAndDirectories = true;
    // The callback keeps this, which is valid because the fixture lives until its test is over.
    beginFilePanel(request, [this](const FilePanelResult &r) {
      got = r;
      done = true;
    });
    // beginFilePanel() does not hand out the dialog, so it is looked up among the visible windows.
    // No events are processed first: the panel must already be showing when the call returns.
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
        panel = d;
    ASSERT_NE(panel, nullptr);
  }
  QTemporaryDir dir;
  QFileDialog *panel = nullptr;
  FilePanelResult got;
  bool done = false;
};

// "Open" on a selected folder chooses it (with the files beside it) instead
// of entering it.
TEST_F(FilesAndFoldersPanel, OpenChoosesFolders) {
  // The tests work the dialog's child widgets, which a native dialog would not offer.
  EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
  // Several names are given in quotes, separated by spaces. The dialog lists its folder in the
  // background, so the selection may take a while to reach both entries.
  panel->selectFile("\"Album\" \"note.txt\"");
  ASSERT_TRUE(testing_support::waitUntil([&] { return panel->selectedFiles().size() == 2; }));
  auto *buttons = panel->findChild<QDialogButtonBox *>();
  ASSERT_NE(buttons, nullptr);
  QPushButton *open = buttons->button(QDialogButtonBox::Open);
  ASSERT_TRUE(open && open->isEnabled());
  open->click();
  ASSERT_TRUE(testing_support::waitUntil([&] { return done; }));
  EXPECT_TRUE(got.accepted);
  QStringList paths = got.paths;
  // The order of a selection is not part of the check; sorted, "Album" comes before "note.txt".
  paths.sort();
  EXPECT_EQ(paths, (QStringList{dir.filePath("Album"), dir.filePath("note.txt")}));
}

// Return on a typed folder opens it, as in every file panel; Return on a
// file chooses it.
TEST_F(FilesAndFoldersPanel, ReturnOnAFolderOpensIt) {
  // This is the object name Qt gives the name box of its own file dialog.
  auto *name = panel->findChild<QLineEdit *>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  name->setFocus();
  name->setText(dir.filePath("Album"));
  QTest::keyClick(name, Qt::Key_Return);
  // Gives a wrongly accepted panel the chance to report before done is checked.
  QCoreApplication::processEvents();
  EXPECT_FALSE(done) << "Return on a typed folder chose it";
  EXPECT_TRUE(panel->isVisible());
  // Canonical paths are compared because the temporary folder may be reached through a symbolic
  // link.
  EXPECT_EQ(QDir(panel->directory()).canonicalPath(), QDir(dir.filePath("Album")).canonicalPath());
  // A bare name is resolved against the folder now open, so getting "Album/photo.txt" back also
  // proves that Return entered the folder.
  name->setText("photo.txt");
  QTest::keyClick(name, Qt::Key_Return);
  ASSERT_TRUE(testing_support::waitUntil([&] { return done; }));
  EXPECT_TRUE(got.accepted);
  EXPECT_EQ(got.paths, QStringList{dir.filePath("Album/photo.txt")});
}

namespace {

// Counts visible boxes only, so an answered box that has not been deleted yet is left out.
QList<QMessageBox *> alertsOnScreen() {
  QList<QMessageBox *> out;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
      out << box;
  return out;
}

} // namespace

TEST(Presenters, TheSameAlertIsShownOnceAndItsAnswerReachesEveryAsker) {
  AlertRequest unreachable;
  unreachable.title = "Korvel";
  unreachable.message = "Unable to connect to server. Please try again later.";
  // Differs from the first request in its message alone, which has to be enough for an alert of
  // its own.
  AlertRequest other = unreachable;
  other.message = "Your session has expired. Please sign in again.";

  QList<int> answers;
  // An empty callback is allowed: the alert is shown and nobody is told the answer.
  beginAlert(other, {});
  for (int i = 0; i < 3; ++i)
    beginAlert(unreachable, [&answers](int code) { answers << code; });
  ASSERT_TRUE(testing_support::waitUntil([] { return alertsOnScreen().size() == 2; }));
  // The wait ends as soon as two boxes are up, so a late third could slip by. After another round
  // of events the count must still be two, although four alerts were asked for.
  QCoreApplication::processEvents();
  EXPECT_EQ(alertsOnScreen().size(), 2) << "one alert per distinct message";

  QMessageBox *first = nullptr;
  // Found by its text, since the order of top-level widgets says nothing about which alert came
  // first.
  for (QMessageBox *box : alertsOnScreen())
    if (box->text() == unreachable.message)
      first = box;
  ASSERT_NE(first, nullptr);
  // Asked again, the alert comes to the front with the keyboard on its
  // default button.
  ASSERT_TRUE(testing_support::waitUntil([&] { return QApplication::activeWindow() == first; }));
  EXPECT_EQ(QApplication::focusWidget(), first->defaultButton());
  // One key press has to answer all three askers, each with the code of the first button.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(testing_support::waitUntil([&] { return answers.size() == 3; }));
  EXPECT_EQ(answers, (QList<int>{kFirstButtonReturn, kFirstButtonReturn, kFirstButtonReturn}));

  // Once answered, the same alert can be shown again.
  beginAlert(unreachable, {});
  // The two are the alert with the other message, open since the start, and the repeated one.
  ASSERT_TRUE(testing_support::waitUntil([] { return alertsOnScreen().size() == 2; }));
  for (QMessageBox *box : alertsOnScreen())
    box->done(0);
  // Carries out deletions that are still pending now, so that closed boxes do not linger into the
  // next test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Presenters, AnAlertOpensWithTheKeyboardOnItsDefaultButton) {
  AlertRequest r;
  r.message = "Do you want to save your capture to Korvel?";
  r.buttons = {"Save", "Cancel", "Don't save"};
  // As above, -1 means that no button has been pressed yet.
  int code = -1;
  beginAlert(r, [&](int c) { code = c; });
  ASSERT_TRUE(testing_support::waitUntil([] { return !alertsOnScreen().isEmpty(); }));
  QMessageBox *box = alertsOnScreen().first();
  ASSERT_TRUE(testing_support::waitUntil([&] { return QApplication::activeWindow() == box; }));
  // Checked before the cast below, which would otherwise be used on a null widget.
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(qobject_cast<QPushButton *>(QApplication::focusWidget())->text(), "Save");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(testing_support::waitUntil([&] { return code != -1; }));
  EXPECT_EQ(code, kFirstButtonReturn);
}

namespace {

// Returns the first visible panel, so it suits tests that have one open at a time; a closed panel
// that still exists is passed over.
QFileDialog *panelOnScreen() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
      return d;
  return nullptr;
}

QByteArray contentsOf(const QString &path) {
  QFile f(path);
  // A file that cannot be opened reads as empty, so comparing with known text fails for a missing
  // file too.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A PNG save panel as the editor asks for one, opening in a folder that is
// not there; the caller writes the name with ".png" when it has another
// extension.
FilePanelRequest pngPanel(const QString &folder) {
  FilePanelRequest r;
  r.kind = FilePanelRequest::Kind::Save;
  r.title = "Save";
  // Two missing levels, so the panel has to climb more than one step to reach the folder that
  // exists.
  r.directory = folder + "/Not There/Videos";
  r.fileName = "shot.png";
  r.nameFilters = {"PNG image (*.png)", "All files (*)"};
  r.defaultSuffix = "png";
  // "shot.png" stays as it is, while "notes.txt" becomes "notes.txt.png": another extension is
  // kept and added to, not replaced.
  r.targetPath = [](const QString &chosen, const QString &) {
    return chosen.endsWith(".png") ? chosen : chosen + ".png";
  };
  return r;
}

} // namespace

// The save panel proposes the name it was given (never the name of a
// folder), in the nearest folder that exists, and asks before it replaces
// the file that will be written: No leaves the panel open and the file as
// it was; a name typed without an extension gets the one written.
TEST(Presenters, TheSavePanelAsksBeforeReplacingTheFileWritten) {
  QTemporaryDir dir;
  const QString old = dir.filePath("shot.png");
  QFile existing(old);
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("the first capture");
  existing.close();
  // Named so that typing "notes.txt" collides only once ".png" has been added; there is no plain
  // "notes.txt" in the folder.
  QFile txt(dir.filePath("notes.txt.png"));
  ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
  txt.write("another");
  txt.close();

  FilePanelResult got;
  bool done = false;
  beginFilePanel(pngPanel(dir.path()), [&](const FilePanelResult &r) {
    got = r;
    done = true;
  });
  QFileDialog *panel = panelOnScreen();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(QDir(panel->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
  auto *name = panel->findChild<QLineEdit *>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), "shot.png");
  EXPECT_EQ(panel->selectedNameFilter(), "PNG image (*.png)");
  EXPECT_EQ(panel->defaultSuffix(), "png");

  // Each question: the name typed, Save pressed, and the replace question
  // answered with the button titled `answer` (none: no question expected).
  const auto save = [&](const QString &typed, const QString &answer) {
    name->setText(typed);
    QStringList asked;
    // Set up before the key press, because the question may hold up keyClick() in an event loop of
    // its own; the timer then fires inside that loop and answers it.
    if (!answer.isEmpty())
      QTimer::singleShot(0, [&] {
        testing_support::waitUntil([] { return !alertsOnScreen().isEmpty(); });
        for (QMessageBox *box : alertsOnScreen()) {
          asked << box->text();
          for (QAbstractButton *b : box->buttons())
            if (b->text() == answer)
              b->click();
        }
      });
    QTest::keyClick(name, Qt::Key_Return);
    // The timer's function refers to asked and answer, so it has to run before this function
    // returns.
    QCoreApplication::processEvents();
    return asked;
  };

  // The question names "shot.png" although "shot" was typed, so the check is made on the final
  // name.
  EXPECT_EQ(save("shot", "Cancel"),
            QStringList{"\u201cshot.png\u201d already exists. Do you want to replace it?"});
  EXPECT_TRUE(panel->isVisible()) << "kept: the panel stays open";
  EXPECT_FALSE(done);
  EXPECT_EQ(contentsOf(old), "the first capture");
  // The caller's extension is added before the question.
  EXPECT_EQ(save("notes.txt", "Cancel").size(), 1);
  EXPECT_FALSE(done);

  // The same panel is still in use here: two cancelled questions must not have closed it or run
  // its callback.
  save("shot.png", "Replace");
  ASSERT_TRUE(testing_support::waitUntil([&] { return done; }));
  EXPECT_TRUE(got.accepted);
  EXPECT_EQ(got.path(), dir.filePath("shot.png"));

  // A new name: no question, the extension added.
  done = false;
  beginFilePanel(pngPanel(dir.path()), [&](const FilePanelResult &r) {
    got = r;
    done = true;
  });
  panel = panelOnScreen();
  ASSERT_NE(panel, nullptr);
  // save refers to this variable, not to the widget it held, so the new value points it at the
  // second panel.
  name = panel->findChild<QLineEdit *>("fileNameEdit");
  // With no answer given, no timer is set, and nobody would press a button if a question did
  // appear.
  EXPECT_TRUE(save("fresh", {}).isEmpty());
  ASSERT_TRUE(testing_support::waitUntil([&] { return done; }));
  EXPECT_EQ(got.path(), dir.filePath("fresh.png"));
}

// Choosing another type changes the extension in the name box and the one
// added to a bare name.
TEST(Presenters, TheSavePanelsExtensionFollowsTheType) {
  QTemporaryDir dir;
  FilePanelRequest r;
  r.kind = FilePanelRequest::Kind::Save;
  r.directory = dir.path();
  r.fileName = "clip.gif";
  r.nameFilters = {"MP4 Movie (*.mp4)", "GIF Image (*.gif)"};
  // The second filter is preselected, so the panel must honour the request and not fall back to
  // the first in the list.
  r.selectedNameFilter = "GIF Image (*.gif)";
  r.defaultSuffix = "gif";
  bool done = false;
  FilePanelResult got;
  beginFilePanel(r, [&](const FilePanelResult &result) {
    got = result;
    done = true;
  });
  QFileDialog *panel = panelOnScreen();
  ASSERT_NE(panel, nullptr);
  auto *name = panel->findChild<QLineEdit *>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), "clip.gif");
  panel->selectNameFilter("MP4 Movie (*.mp4)");
  // Selecting a filter from code does not send this signal, which a user's choice in the type box
  // does, so the test sends it itself.
  emit panel->filterSelected("MP4 Movie (*.mp4)");
  EXPECT_EQ(name->text(), "clip.mp4");
  // Without an extension the suffix has to come from the type: ".mp4" now, no longer the "gif" of
  // the request.
  name->setText("other");
  QTest::keyClick(name, Qt::Key_Return);
  ASSERT_TRUE(testing_support::waitUntil([&] { return done; }));
  EXPECT_EQ(got.path(), dir.filePath("other.mp4"));
  EXPECT_EQ(got.selectedNameFilter, "MP4 Movie (*.mp4)");
}

// Answered by a responder, a save panel still asks before the file written
// is replaced, and adds the extension to a bare name.
TEST(Presenters, AnsweredSavePanelsAskBeforeReplacing) {
  QTemporaryDir dir;
  // Left empty, since the existence of the file is enough to raise the question.
  QFile existing(dir.filePath("shot.png"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  TestResponder responder;
  responder.answerFilePanel({dir.filePath("shot")}); // the question unanswered: Cancel
  EXPECT_FALSE(runFilePanel(pngPanel(dir.path())).accepted);
  ASSERT_EQ(responder.alerts().size(), 1);
  // Cancel comes first, so a question without a queued answer, which takes the first button,
  // leaves the file alone.
  EXPECT_EQ(responder.alerts()[0].buttons, (QStringList{"Cancel", "Replace"}));
  responder.answerFilePanel({dir.filePath("shot")});
  // Index 1 is "Replace". The panel's answer and the question's are queued separately, and one run
  // uses both.
  responder.answerAlert(1);
  EXPECT_EQ(runFilePanel(pngPanel(dir.path())).path(), dir.filePath("shot.png"));
  responder.answerFilePanel({dir.filePath("new")});
  EXPECT_EQ(runFilePanel(pngPanel(dir.path())).path(), dir.filePath("new.png"));
  // The third run adds no alert, because "new.png" does not exist.
  EXPECT_EQ(responder.alerts().size(), 2);
}
