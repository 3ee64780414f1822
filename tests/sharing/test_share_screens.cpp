// The share files and compose windows on a real X display: rows in every
// state, the progress window and the compose window are written to screens/
// beside the test for a person to look at; "Copy all links" is pressed with
// the X pointer and the clipboard read back with xclip.
// The upload item first: the uploader's header names it only.
#include "service/upload/FileAttachmentWrapper.h"

#include "SharingStandinFixture.h"

#include "ScreenTestSupport.h"
#include "appcore/AppDelegate.h"
#include "sharing/ComposeController.h"
#include "sharing/ShareFilesWindowController.h"
#include "sharing/SharingNames.h"
#include "sharing/compose/ComposeStatusView.h"
#include "sharing/compose/ComposeView.h"
#include "sharing/compose/SubClassTokenField.h"
#include "sharing/link/GetLinkWindowController.h"
#include "sharing/share/FileListView.h"
#include "sharing/share/ShareFileMinimizeWindow.h"
#include "sharing/upload/SharingUploadRoad.h"
#include "sharing/upload/UploadConfirmWindow.h"
#include "sharing/upload/UploadWindowController.h"
#include "ui/FontManager.h"

#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using testing_support::Fault;
using namespace screen_test;
using testing_support::waitUntil;
using State = ShareUploadQueue::State;

namespace {

// The clipboard as another X client reads it. This process owns the
// clipboard, so its event loop keeps running while xclip asks for it.
QString xclipboard() {
  QProcess xclip;
  xclip.start("xclip", {"-o", "-selection", "clipboard"});
  waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 5000);
  // When the time is up xclip is killed and whatever it printed is returned, perhaps nothing. The
  // caller's comparison then fails instead of the test hanging.
  if (xclip.state() != QProcess::NotRunning) {
    xclip.kill();
    xclip.waitForFinished(1000);
  }
  return QString::fromUtf8(xclip.readAllStandardOutput());
}

} // namespace

class SharingScreens : public SharingStandin {
protected:
  // A skip returns from here before the base SetUp and the test body is not run. GoogleTest still
  // calls TearDown, which therefore has to cope with a setup that never ran.
  void SetUp() override {
    if (!onX11())
      GTEST_SKIP() << "needs the test X server";
    SharingStandin::SetUp();
    FontManager::registerFonts(); // the launch does this in the program
  }
};

TEST_F(SharingScreens, ShareWindowRowsInEveryState) {
  ShareFilesWindowController w;
  w.move(80, 60);
  w.resize(600, 420);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QImage empty = shoot(&w, "share-empty");
  // share() gives the part of the picture near a colour. At 600 by 420 there are 252000 pixels, so
  // 0.0002 asks for about 50 of them: enough for a small pointer, too many for a stray dot.
  EXPECT_GT(share(empty, QColor(232, 78, 19)), 0.0002) << "the orange pointer of the hint";
  {
    // The drag events are sent straight to the window, without a real X drag. A drag event only
    // points to its mime data, so data must live as long as enter is in use.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir.path())});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    ASSERT_TRUE(w.isDropOverlayShown());
    shoot(&w, "share-drop");
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&w, &leave);
    EXPECT_FALSE(w.isDropOverlayShown());
  }

  QImage picture(120, 80, QImage::Format_RGB32);
  // A plain colour that is looked for again in the rows picture, to prove that the photo's row
  // shows the image itself.
  picture.fill(QColor(40, 120, 200));
  const QString photo = dir.filePath("holiday photo.png");
  picture.save(photo);
  Fault html;
  html.status = 500;
  html.body = "<html>busy</html>";
  html.contentType = "text/html";
  // Faults are used in the order they were injected, one per upload: the report passes, notes.txt
  // fails with the HTML answer, and the clip passes slowly. The files after these meet no fault.
  server->injectFault("/fu", passThrough());
  server->injectFault("/fu", html);
  server->injectFault("/fu", passThrough(6000));
  w.attachPaths({share_test::writeFile(dir.path(), "Quarterly report.pdf", 3 * 1048576 + 500000),
                 share_test::writeFile(dir.path(), "notes.txt", 200),
                 share_test::writeFile(dir.path(), "demo clip.mp4", 700000),
                 share_test::writeFile(dir.path(), "budget.xlsx", 90000), photo});
  // The moment when all states exist together: row 0 uploaded, row 1 failed, row 2 past half, row
  // 3 still waiting because files go up one after another. Taken earlier or later, the picture
  // would lack one of them.
  ASSERT_TRUE(waitUntil(
      [&] { return w.queue().state(2) == State::Uploading && w.queue().row(2).progress > 0.5f; },
      20000));
  EXPECT_EQ(w.queue().state(0), State::Uploaded);
  EXPECT_EQ(w.queue().state(1), State::Failed);
  EXPECT_EQ(w.queue().state(3), State::Waiting);
  const QImage rows = shoot(&w, "share-rows");
  EXPECT_GT(share(rows, QColor(232, 78, 19), 40), 0.002) << "the orange progress bar";
  EXPECT_GT(share(rows, QColor(179, 38, 30), 30), 0.0003) << "the failure, in red";
  EXPECT_GT(share(rows, QColor(40, 120, 200), 10), 0.001) << "the photo shows itself";

  w.minimizeButton->click();
  ShareFileMinimizeWindow *mini = w.minimizedWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(mini));
  shoot(mini, "share-minimized");
  // The clip has index 2 and so is the third file. The failed one before it still counts.
  EXPECT_TRUE(mini->uploadsLabel->text().startsWith("Uploading 3 of 5"));
  mini->detailButton->click();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

  ASSERT_TRUE(waitUntil([&] { return !w.queue().isRunning(); }, 30000));
  shoot(&w, "share-finished");
  ASSERT_TRUE(w.copyLinksButton->isVisible());
  clickWithXdotool(w.copyLinksButton);
  // Five files less the failed one leave four links, one per line. Splitting an empty clipboard
  // gives one entry, not zero, so this cannot pass before the copy has happened.
  ASSERT_TRUE(waitUntil([&] { return xclipboard().split('\n').size() == 4; }))
      << xclipboard().toStdString();
  // The order of the lines matters too: it has to be that of the queue's links.
  EXPECT_EQ(xclipboard().split('\n'), w.queue().links());
  shoot(&w, "share-copied");
}

TEST_F(SharingScreens, ComposeWindow) {
  ComposeController c;
  // Sent once the controller exists, so that it hears the list, and before configure() asks for
  // type 1, the team post, which needs teams to offer.
  platform::NotificationCenter::defaultCenter().post(
      SharingNames::teamColleaguesResponse(), nullptr,
      {{"success", true},
       {"user_list", QVariantList{QVariantMap{{"name", "Design"}, {"id", 21}},
                                  QVariantMap{{"name", "Engineering"}, {"id", 22}},
                                  QVariantMap{{"name", "Support"}, {"id", 23}}}}});
  QImage capture(160, 100, QImage::Format_RGB32);
  capture.fill(QColor(250, 200, 60));
  c.configure(capture, 1, "-1");
  c.move(80, 60);
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  Fault html;
  html.status = 500;
  html.body = "<html>busy</html>";
  html.contentType = "text/html";
  ComposeView *view = c.view();
  // The capture's upload has to be through before the fault is injected. Otherwise the capture
  // could use up the fault, and minutes.docx would attach instead of showing a failed row.
  ASSERT_TRUE(waitUntil([&] { return view->statusView->AttachmentIDList().size() == 1; }, 20000));
  server->injectFault("/fu", html);
  view->statusView->attachFiles({share_test::writeFile(dir.path(), "minutes.docx", 40000)});
  // Each beginning fits one team only: "des" becomes Design and "eng" becomes Engineering.
  for (const char *typed : {"des", "eng"}) {
    QTest::keyClicks(view->iTokenField->lineEdit(), typed);
    QTest::keyClick(view->iTokenField->lineEdit(), Qt::Key_Return);
  }
  view->statusView->iStatusMessage->setPlainText("The new capture flow is ready for review.");
  // A failed upload no longer counts as running, so the wait ends although minutes.docx never
  // attaches. The picture then holds one attached row and one failed row.
  ASSERT_TRUE(waitUntil([&] { return !view->statusView->hasUploadsRunning(); }, 20000));
  EXPECT_EQ(view->iTokenField->tokens(), (QStringList{"Design", "Engineering"}));
  const QImage shot = shoot(&c, "compose");
  EXPECT_GT(share(shot, QColor(235, 235, 235), 4), 0.02) << "the grey attachment rows";
}

// The upload window while uploading and once uploaded, its link button
// pressed with the X pointer, the link window's copy read back with xclip,
// and the confirmation notice.
TEST_F(SharingScreens, UploadWindowLinkWindowAndNotice) {
  AppDelegate *app = AppDelegate::getAppDelegate();
  SharingUploadRoad::install();
  // Keeps the window from closing by itself after a success: the pictures and the pointer click on
  // its link button need it open.
  UploadWindowController::successCloseMs = 60000;
  app->isReachable = true;
  const QString big = share_test::writeFile(dir.path(), "Korvel_capture.png", 4 * 1024 * 1024, 'k');
  Fault slow;
  // The service holds back its answer after the file has been sent. That gap is when the window
  // says "Generating URL...", and four seconds are enough to catch and picture it.
  slow.delayMs = 4000;
  server->injectFault("/fu", slow);
  UploadRequestInfo info;
  info.request.tags = "demo";
  ASSERT_TRUE(UploadRoad::get().uploadFile(big, info, nullptr));
  // The cast gives null both when no window was opened and when it is of another class, so the
  // check below covers both.
  auto *w = qobject_cast<UploadWindowController *>(app->uploader());
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(waitUntil([&] { return w->statusText() == "Generating URL..."; }, 20000));
  shoot(w, "upload_generating_url", 50);
  ASSERT_TRUE(
      waitUntil([&] { return w->phase() == UploadWindowController::Phase::Uploaded; }, 20000));
  const QImage done = shoot(w, "upload_uploaded");
  EXPECT_GT(share(done, QColor(232, 78, 19)), 0.003); // the orange "View online"

  // "Link / Embed" opens the link window 430 points high; its page-link
  // copy lands on the X clipboard.
  QPushButton *linkButton = nullptr;
  // The button is found by the text a person reads, so changing that label means changing it here
  // as well.
  for (auto *b : w->findChildren<QPushButton *>())
    if (b->text() == "Link / Embed")
      linkButton = b;
  ASSERT_NE(linkButton, nullptr);
  clickWithXdotool(linkButton);
  // The click comes from outside the process through the X server, so the link window appears only
  // after the event loop has handled it.
  ASSERT_TRUE(waitUntil([&] { return app->window(HubWindow::GetLink) != nullptr; }));
  auto *link = qobject_cast<GetLinkWindowController *>(app->window(HubWindow::GetLink));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->height(), 430);
  // The upload window gives way to the link window. From here on w and linkButton may point to
  // deleted objects and must not be used.
  EXPECT_TRUE(waitUntil([&] { return app->uploader() == nullptr; }));
  shoot(link, "link_window");
  clickWithXdotool(link->findChild<QPushButton *>("pageLinkCopy"));
  ASSERT_TRUE(waitUntil([&] { return link->isPopoverShown(); }));
  shoot(link, "link_window_copied", 100);
  EXPECT_TRUE(xclipboard().startsWith(server->baseUrl().toString() + "/s/"));
  app->dismissGetEmbedLinkWindow();

  app->ShowUploadConfirmWindow(
      "Your Dromly capture has been uploaded and the link is copied to your clipboard for "
      "sharing.");
  auto *notice = qobject_cast<UploadConfirmWindow *>(app->window(HubWindow::UploadConfirm));
  ASSERT_NE(notice, nullptr);
  shoot(notice, "upload_confirm_notice");
  app->DismissUploadConfirmWindow();
  SharingUploadRoad::uninstall();
}

// Near-white share of a picture: a window's body in the dark appearance
// is not white.
double whiteShare(const QImage &image) {
  int white = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The condition counts as 1 or 0. All three channels must be above 235: (236, 236, 236)
      // counts, while the capture's yellow (250, 200, 60) does not.
      white += c.red() > 235 && c.green() > 235 && c.blue() > 235;
    }
  // An empty image would give 0.0 / 0, which is NaN. NaN is not less than any limit, so a failed
  // screenshot fails the check instead of passing as dark.
  return double(white) / (image.width() * image.height());
}

// The sharing windows a person sees, in the dark appearance.
TEST_F(SharingScreens, WindowsInTheDark) {
  // Set before any window is built, so each one starts out in the dark appearance.
  setDark(true);
  // A failed ASSERT returns from the test at once; the destructor still restores the appearance,
  // so later tests do not run dark. Being declared before the windows, it is destroyed after them.
  struct Reset {
    ~Reset() { resetAppearance(); }
  } reset;

  ShareFilesWindowController files;
  files.move(80, 60);
  files.resize(600, 420);
  files.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&files));
  // The limit leaves room for light text and symbols but not for a white body, which would cover
  // far more than a fifth of the window.
  EXPECT_LT(whiteShare(shoot(&files, "share-empty-dark")), 0.2);
  files.close();

  ComposeController compose;
  QImage capture(160, 100, QImage::Format_RGB32);
  capture.fill(QColor(250, 200, 60));
  compose.configure(capture, 1, "-1");
  compose.move(80, 60);
  compose.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&compose));
  compose.view()->statusView->iStatusMessage->setPlainText("Ready for review.");
  // The compose window's own white ground stays: only the message follows.
  shoot(&compose, "compose-dark", 600);
  compose.close();

  AppDelegate *app = AppDelegate::getAppDelegate();
  SharingUploadRoad::install();
  app->ShowUploadConfirmWindow("Your capture has been uploaded and the link is copied to your "
                               "clipboard for sharing.");
  auto *notice = qobject_cast<UploadConfirmWindow *>(app->window(HubWindow::UploadConfirm));
  ASSERT_NE(notice, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(notice));
  // Its ground stays white; its text stays readable on it.
  const QImage shot = shoot(notice, "upload_confirm_notice-dark");
  // Looks for nearly black pixels, with a tolerance of 60. Text that had followed the dark
  // appearance would be light on white, and this share would fall below one percent.
  EXPECT_GT(share(shot, QColor(0, 0, 0), 60), 0.01) << "dark text on the white ground";
  app->DismissUploadConfirmWindow();
  SharingUploadRoad::uninstall();
}
