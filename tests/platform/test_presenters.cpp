#include "platform/Presenters.h"

#include "support/TestResponder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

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

using namespace platform::Presenters;

TEST(Presenters, AlertsAreAnsweredAndRecorded) {
  TestResponder responder;
  responder.answerAlert(1);
  AlertRequest r;
  r.message = "Do you want to save your capture to Korvel?";
  r.buttons = {"Save", "Don't Save"};
  r.iconName = "error_message";
  r.title = "Korvel";

  int code = -1;
  beginAlert(r, [&](int c) { code = c; });
  EXPECT_EQ(code, -1) << "the answer arrives later, as from a real sheet";
  ASSERT_TRUE(testing_support::waitUntil([&] { return code != -1; }));
  EXPECT_EQ(code, kFirstButtonReturn + 1);

  // Unanswered: the first button.
  EXPECT_EQ(runAlert(r), kFirstButtonReturn);
  ASSERT_EQ(responder.alerts().size(), 2);
  EXPECT_EQ(responder.alerts()[0].message, r.message);
  EXPECT_EQ(responder.alerts()[0].buttons, r.buttons);
  EXPECT_EQ(responder.alerts()[0].title, "Korvel");
}

TEST(Presenters, FilePanelsPickPathsOrCancel) {
  TestResponder responder;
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
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] { dialog.done(7); });
  responder.answerSheet([](QDialog &d) { d.findChild<QPushButton *>()->click(); });
  responder.answerSheet(3);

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
    EXPECT_EQ(responder(), &installed);
  }
  EXPECT_EQ(responder(), nullptr);
}

// The open panel for files and folders together, over a folder holding
// "Album" (with "photo.txt" inside) and "note.txt".
class FilesAndFoldersPanel : public ::testing::Test {
protected:
  void SetUp() override {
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
    beginFilePanel(request, [this](const FilePanelResult &r) {
      got = r;
      done = true;
    });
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
  EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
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
  paths.sort();
  EXPECT_EQ(paths, (QStringList{dir.filePath("Album"), dir.filePath("note.txt")}));
}

// Return on a typed folder opens it, as in every file panel; Return on a
// file chooses it.
TEST_F(FilesAndFoldersPanel, ReturnOnAFolderOpensIt) {
  auto *name = panel->findChild<QLineEdit *>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  name->setFocus();
  name->setText(dir.filePath("Album"));
  QTest::keyClick(name, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_FALSE(done) << "Return on a typed folder chose it";
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(QDir(panel->directory()).canonicalPath(), QDir(dir.filePath("Album")).canonicalPath());
  name->setText("photo.txt");
  QTest::keyClick(name, Qt::Key_Return);
  ASSERT_TRUE(testing_support::waitUntil([&] { return done; }));
  EXPECT_TRUE(got.accepted);
  EXPECT_EQ(got.paths, QStringList{dir.filePath("Album/photo.txt")});
}

namespace {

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
  AlertRequest other = unreachable;
  other.message = "Your session has expired. Please sign in again.";

  QList<int> answers;
  beginAlert(other, {});
  for (int i = 0; i < 3; ++i)
    beginAlert(unreachable, [&answers](int code) { answers << code; });
  ASSERT_TRUE(testing_support::waitUntil([] { return alertsOnScreen().size() == 2; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(alertsOnScreen().size(), 2) << "one alert per distinct message";

  QMessageBox *first = nullptr;
  for (QMessageBox *box : alertsOnScreen())
    if (box->text() == unreachable.message)
      first = box;
  ASSERT_NE(first, nullptr);
  // Asked again, the alert comes to the front with the keyboard on its
  // default button.
  ASSERT_TRUE(testing_support::waitUntil([&] { return QApplication::activeWindow() == first; }));
  EXPECT_EQ(QApplication::focusWidget(), first->defaultButton());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(testing_support::waitUntil([&] { return answers.size() == 3; }));
  EXPECT_EQ(answers, (QList<int>{kFirstButtonReturn, kFirstButtonReturn, kFirstButtonReturn}));

  // Once answered, the same alert can be shown again.
  beginAlert(unreachable, {});
  ASSERT_TRUE(testing_support::waitUntil([] { return alertsOnScreen().size() == 2; }));
  for (QMessageBox *box : alertsOnScreen())
    box->done(0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Presenters, AnAlertOpensWithTheKeyboardOnItsDefaultButton) {
  AlertRequest r;
  r.message = "Do you want to save your capture to Korvel?";
  r.buttons = {"Save", "Cancel", "Don't save"};
  int code = -1;
  beginAlert(r, [&](int c) { code = c; });
  ASSERT_TRUE(testing_support::waitUntil([] { return !alertsOnScreen().isEmpty(); }));
  QMessageBox *box = alertsOnScreen().first();
  ASSERT_TRUE(testing_support::waitUntil([&] { return QApplication::activeWindow() == box; }));
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(qobject_cast<QPushButton *>(QApplication::focusWidget())->text(), "Save");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(testing_support::waitUntil([&] { return code != -1; }));
  EXPECT_EQ(code, kFirstButtonReturn);
}
