// The share files window against the stand-in service: files and folders
// uploaded one after the other, links, failures that do not stop the queue,
// silent re-login, closing, drops and the progress window.
#include "SharingStandinFixture.h"

#include "platform/Pasteboard.h"
#include "service/upload/UploadAnswer.h"
#include "sharing/ShareFilesWindowController.h"
#include "sharing/share/FileListView.h"
#include "sharing/share/ShareFileMinimizeWindow.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using testing_support::Fault;
using testing_support::waitUntil;
using State = ShareUploadQueue::State;

namespace {

// Takes the text/plain entry of the general pasteboard and decodes it as UTF-8, so a test compares
// what a paste would deliver and not a value held inside the window.
QString clipboardText() {
  return QString::fromUtf8(platform::Pasteboard::general().dataForType("text/plain"));
}

} // namespace

// Adds to the shared fixture a way to wait for the queue, a snapshot of its row states and a maker
// of real images. The service, the temporary folder and the alert responder used in the tests come
// from the base class.
class ShareWindow : public SharingStandin {
protected:
  // Waits until the queue has run out.
  bool settled(ShareFilesWindowController &w, int timeoutMs = 30000) {
    // An unfilled queue is not running either, so the count check keeps the wait from ending
    // before anything was attached. The result is false on a timeout, which is why callers wrap it
    // in ASSERT_TRUE.
    return waitUntil([&] { return w.queue().count() > 0 && !w.queue().isRunning(); }, timeoutMs);
  }
  // Copies the state of each row in list order, so one comparison covers the whole queue and a
  // failure prints all of it.
  QList<State> states(const ShareFilesWindowController &w) const {
    QList<State> out;
    for (int i = 0; i < w.queue().count(); ++i)
      out << w.queue().state(i);
    return out;
  }
  // Encodes a real PNG through QImage into the test's folder and returns its path.
  QString png(const QString &name) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(20, 140, 200));
    const QString path = dir.filePath(name);
    image.save(path, "PNG");
    return path;
  }
};

// Runs a mixed batch through the window and then checks the same result from several sides: row
// states, names and bytes kept by the service, archive contents, links and clipboard.
TEST_F(ShareWindow, ThreeFilesAndAFolderUploadInOrderWithTheirLinks) {
  const QString one = share_test::writeFile(dir.path(), "one.txt", 1000);
  const QString two = share_test::writeFile(dir.path(), "two.pdf", 300000, 'p');
  const QString three = png("three.png");
  const QString album = dir.filePath("Album");
  share_test::writeFile(album, "x.txt", 700, 'x');
  // This file must vanish without a word: it is missing from the archive entries below, from the
  // number in the archive's name and from the alerts.
  share_test::writeFile(album, ".DS_Store", 20);
  share_test::writeFile(album, "sub/y.txt", 900, 'y');
  share_test::writeFile(album, "sub/deeper/z.txt", 40, 'z');

  ShareFilesWindowController w;
  w.show();
  w.attachPaths({one, two, three, album});
  // The folder takes one row however many files it holds, so three files and a folder make four.
  ASSERT_EQ(w.queue().count(), 4);
  EXPECT_TRUE(w.iAttachmentTable->isVisible());
  EXPECT_FALSE(w.demoView->isVisible());
  ASSERT_TRUE(settled(w));
  EXPECT_EQ(states(w), QList<State>(4, State::Uploaded));
  EXPECT_TRUE(responder.alerts().isEmpty()) << "nothing was left out";

  // Just the two ends of the name are compared. The 3 before .zip matches the files packed: x.txt,
  // sub/y.txt and sub/deeper/z.txt.
  const QString zipName = w.queue().row(3).item->iFileName;
  EXPECT_TRUE(zipName.startsWith("Album_") && zipName.endsWith("_3.zip")) << zipName.toStdString();
  // The order matters here: the service must have received the files in the order they were
  // attached, with the archive last.
  EXPECT_EQ(uploadedNames(), (QStringList{"one.txt", "two.pdf", "three.png", zipName}));

  // The zip the service keeps holds the sub-folder's files.
  const auto entries = share_test::readZip([&] {
    const QString copy = dir.filePath("stored.zip");
    // readZip works on a path, so the stored bytes go to disk first. The QFile is destroyed when
    // the lambda returns, which flushes and closes the copy before readZip opens it.
    QFile f(copy);
    f.open(QIODevice::WriteOnly);
    f.write(storedContent(w.queue().row(3).item->iAttachmentID));
    return copy;
  }());
  // Entry names are relative to the attached folder, with no "Album/" in front, and sub-folders
  // have entries of their own that end in a slash.
  EXPECT_EQ(QStringList(entries.keys()),
            (QStringList{"sub/", "sub/deeper/", "sub/deeper/z.txt", "sub/y.txt", "x.txt"}));
  EXPECT_EQ(entries.value("sub/y.txt"), share_test::readAll(album + "/sub/y.txt"));
  EXPECT_FALSE(QFileInfo::exists(w.queue().row(3).item->iFileStoragePath))
      << "the archive is deleted once uploaded";
  // Compares the bytes as well as the name, so a body sent under another row's name would be
  // noticed.
  EXPECT_EQ(storedContent(w.queue().row(1).item->iAttachmentID), share_test::readAll(two));

  // Every row offers its link; all four go to the clipboard, one a line.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(w.rowView(i)->buttonRole(), FileListView::ButtonRole::CopyLink) << i;
  // With the batch finished, the button that copies all links is on show and the one that
  // minimises the window is gone.
  ASSERT_TRUE(w.copyLinksButton->isVisible());
  EXPECT_FALSE(w.minimizeButton->isVisible());
  EXPECT_EQ(w.windowTitle(), "4 files");
  w.copyLinksButton->click();
  // A newline after the last link would give a fifth, empty element, so the size check also proves
  // that newlines stand between the links alone.
  const QStringList lines = clipboardText().split('\n');
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines, w.queue().links());
  for (const QString &line : lines)
    EXPECT_TRUE(line.startsWith("https://")) << line.toStdString();
  EXPECT_TRUE(w.popOverView->isVisible()) << "the copied notice";

  // One row's own button copies just its link.
  w.rowView(2)->closeButton->click();
  EXPECT_EQ(clipboardText(), w.queue().row(2).publicUrl);
}

// A folder holding a link to a file elsewhere on the disk: the file never
// reaches the service, and the user is told what was left out before the
// archive goes up.
TEST_F(ShareWindow, AFolderLinkToAFileElsewhereIsLeftOutAndTheUserIsToldFirst) {
  // The last check of this test searches the stored bytes for a run of this fill letter.
  share_test::writeFile(dir.path(), "private.key", 64, 'K');
  const QString folder = dir.filePath("Project");
  share_test::writeFile(folder, "notes.txt", 300, 'n');
  // The link sits inside the folder while its target lies beside the folder, which is the case the
  // archive must leave out.
  ASSERT_TRUE(QFile::link(dir.filePath("private.key"), folder + "/key-link"));

  ShareFilesWindowController w;
  w.show();
  // Stays empty if the signal does not come. If it came after the upload, the archive's name would
  // stand before "told", so the exact list {"told"} proves both that the user was told and when.
  QStringList uploadedWhenTold;
  QObject::connect(&w.queue(), &ShareUploadQueue::folderItemsLeftOut, &w,
                   [&](const QString &) { uploadedWhenTold = uploadedNames() << "told"; });
  // Attached after the connection is made, so a signal sent while the folder is being taken in is
  // not missed.
  w.attachPaths({folder});
  ASSERT_TRUE(settled(w));
  ASSERT_EQ(states(w), QList<State>{State::Uploaded});
  EXPECT_EQ(uploadedWhenTold, QStringList{"told"}) << "told before the upload";
  ASSERT_EQ(responder.alerts().size(), 1);
  EXPECT_TRUE(responder.alerts().first().message.contains(
      "key-link: it is a link to something outside the folder"));
  const QByteArray stored = storedContent(w.queue().row(0).item->iAttachmentID);
  const QString copy = dir.filePath("stored.zip");
  QFile f(copy);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(stored);
  // Closed by hand because f lives on to the end of the test; buffered bytes might otherwise be
  // missing when readZip opens the copy.
  f.close();
  EXPECT_EQ(QStringList(share_test::readZip(copy).keys()), QStringList{"notes.txt"});
  EXPECT_FALSE(stored.contains("KKKK"));
}

// Covers the two rules for taking files in: too long a list is refused as a whole, and a path
// already listed is reported and not added again.
TEST_F(ShareWindow, FiftyOneFilesAreRefusedAndTheSameFileIsListedOnce) {
  QStringList many;
  // Indexes 0 to 50 make 51 files, the first number over the limit.
  for (int i = 0; i < 51; ++i)
    many << share_test::writeFile(dir.path(), QStringLiteral("f%1.txt").arg(i), 10);
  ShareFilesWindowController w;
  w.attachPaths(many);
  // Nothing is taken from a list that is too long; the first 50 are not kept.
  EXPECT_EQ(w.queue().count(), 0);
  ASSERT_EQ(responder.alerts().size(), 1);
  EXPECT_EQ(responder.alerts()[0].message, "At most 50 files can be shared at once.");
  EXPECT_TRUE(server->requests().isEmpty());

  const QString a = many[0];
  // The file comes twice in the same spelling and once through "./", so the comparison must see
  // past how a path is written. One row is added and the two repeats share one alert.
  w.attachPaths({a, a, dir.filePath("./f0.txt")});
  w.attachPaths({a});
  EXPECT_EQ(w.queue().count(), 1);
  // One alert for the long list, one for the batch with two repeats and one for the single repeat
  // make three.
  ASSERT_EQ(responder.alerts().size(), 3);
  EXPECT_TRUE(responder.alerts()[1].message.contains("f0.txt: it is already in the list"));
  EXPECT_EQ(responder.alerts()[1].message.count("f0.txt"), 2) << "both repeats are named";
  ASSERT_TRUE(settled(w));
  EXPECT_EQ(uploadedNames(), QStringList{"f0.txt"});
}

// Puts a failure between two good uploads, so the test shows both that the queue gets past a
// failed row and that the row can be sent again later.
TEST_F(ShareWindow, AFailedUploadIsMarkedAndTheQueueGoesOn) {
  Fault html;
  html.status = 500;
  html.body = "<html>Internal error</html>";
  html.contentType = "text/html";
  // Faults are used up in the order they are injected: a.txt passes, b.txt meets the error page
  // and c.txt finds no fault left.
  server->injectFault("/fu", passThrough());
  server->injectFault("/fu", html);
  QStringList files;
  for (const char *name : {"a.txt", "b.txt", "c.txt"})
    files << share_test::writeFile(dir.path(), name, 2000);
  ShareFilesWindowController w;
  w.attachPaths(files);
  ASSERT_TRUE(settled(w));
  EXPECT_EQ(states(w), (QList<State>{State::Uploaded, State::Failed, State::Uploaded}));
  EXPECT_FALSE(w.queue().row(1).failure.isEmpty());
  // The row shows the reason in its size label, and its button now offers a retry where an
  // uploaded row offers its link.
  EXPECT_TRUE(w.rowView(1)->fileSize->text().contains(w.queue().row(1).failure));
  EXPECT_EQ(w.rowView(1)->buttonRole(), FileListView::ButtonRole::Retry);
  EXPECT_EQ(w.queue().links().size(), 2);
  // Three requests for three files: an error answer from the service does not make the queue
  // resend by itself.
  EXPECT_EQ(requestsTo("/fu").size(), 3);
  EXPECT_EQ(uploadedNames(), (QStringList{"a.txt", "c.txt"})) << "the service kept two";

  // The failed row is sent again and its link joins the others.
  w.rowView(1)->closeButton->click();
  // The queue has already run out once, so this wait relies on the retry click having set it
  // running again.
  ASSERT_TRUE(settled(w));
  EXPECT_EQ(states(w), QList<State>(3, State::Uploaded));
  EXPECT_EQ(w.queue().links().size(), 3);
  // b.txt comes last because it reached the service after c.txt; a retry does not restore the
  // attached order there.
  EXPECT_EQ(uploadedNames().last(), "b.txt");
}

// One file is "1 file"; a service that does not answer while the network
// is up is not reported as a lost internet connection.
TEST_F(ShareWindow, OneFileIsNamedSoAndASilentServiceIsNotALostNetwork) {
  Fault dropped;
  dropped.drop = true;
  // The fault covers three requests, so a resend within that number is cut off as well.
  dropped.count = 3;
  server->injectFault("/fu", dropped);
  ShareFilesWindowController w;
  w.attachPaths({share_test::writeFile(dir.path(), "only.txt", 1000)});
  ASSERT_TRUE(settled(w));
  EXPECT_EQ(w.windowTitle(), "1 file");
  EXPECT_EQ(states(w), QList<State>{State::Failed});
  // The transfer's own account of what went wrong, never a lost internet
  // connection while the network is up.
  EXPECT_FALSE(w.queue().row(0).failure.isEmpty());
  EXPECT_NE(w.queue().row(0).failure, "No internet connection.");
}

// Gives two kinds of useless answer to the first two rows and a normal one to the third, to show
// that each row gets its own reason and the queue goes on.
TEST_F(ShareWindow, UnreadableAndEmptyAnswersFailTheirRowOnly) {
  Fault broken;
  broken.malformedJson = true;
  Fault noRecord;
  // Readable JSON that reports status 200 but carries no file record. The status alone must not
  // count as a stored file.
  noRecord.body = R"({"status":200})";
  server->injectFault("/fu", broken);
  server->injectFault("/fu", noRecord);
  QStringList files;
  for (const char *name : {"a.txt", "b.txt", "c.txt"})
    files << share_test::writeFile(dir.path(), name, 500);
  ShareFilesWindowController w;
  w.attachPaths(files);
  ASSERT_TRUE(settled(w));
  EXPECT_EQ(states(w), (QList<State>{State::Failed, State::Failed, State::Uploaded}));
  EXPECT_EQ(w.queue().row(0).failure, "Invalid response from server.");
  EXPECT_EQ(w.queue().row(1).failure, UploadAnswer::refusedText());
}

TEST_F(ShareWindow, ASuccessWithoutAResultIsAFailureNotAStall) {
  server->injectFault("/fu", passThrough(4000)); // keeps the first upload in flight
  const QString a = share_test::writeFile(dir.path(), "a.txt", 500);
  const QString b = share_test::writeFile(dir.path(), "b.txt", 500);
  ShareFilesWindowController w;
  w.attachPaths({a, b});
  // Checked without a wait: the first row is already uploading when attachPaths returns.
  ASSERT_EQ(w.queue().state(0), State::Uploading);
  FileAttachmentWrapper *first = w.queue().row(0).item.get();
  // Plays the uploader's part by posting the finishing notice by hand. The name ends in the item's
  // iTimeStamp, which ties it to this row, and the dictionary reports success without any result.
  platform::NotificationCenter::defaultCenter().post(
      QStringLiteral("Uploadng_Notfcaton%1").arg(first->iTimeStamp), first, {{"success", true}});
  // The new state is read straight after the post, with no event loop in between, so the row must
  // react within the post itself.
  EXPECT_EQ(w.queue().state(0), State::Failed);
  EXPECT_EQ(w.queue().row(0).failure, "The server's answer held no file.");
  ASSERT_TRUE(settled(w));
  EXPECT_EQ(w.queue().state(1), State::Uploaded);
}

// The session is ended on the service's side before the window sends anything, so the first file
// is the one that finds out.
TEST_F(ShareWindow, AnExpiredSessionSignsInSilentlyOnceAndSendsTheFileAgain) {
  server->expireSessions();
  const QString a = share_test::writeFile(dir.path(), "a.txt", 500);
  const QString b = share_test::writeFile(dir.path(), "b.txt", 500);
  ShareFilesWindowController w;
  w.attachPaths({a, b});
  ASSERT_TRUE(settled(w));
  EXPECT_EQ(states(w), QList<State>(2, State::Uploaded));
  EXPECT_EQ(requestsTo("/api/login.json").size(), 1) << "one silent sign-in";
  // a.txt refused, a.txt again and b.txt make three. A fourth would mean that b.txt did not use
  // the renewed session.
  EXPECT_EQ(requestsTo("/fu").size(), 3) << "refused, sent again, then the next file";
  EXPECT_EQ(uploadedNames(), (QStringList{"a.txt", "b.txt"}));
  EXPECT_EQ(logouts, 0);
  // This is the fixture's own list of alerts, not the one kept by the responder.
  EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(ShareWindow, ASignInThatFailsEndsTheSessionAndFailsTheRow) {
  server->expireSessions();
  server->addUser(kEmail, "another password", "demo", "Sam"); // the stored one no longer fits
  const QString a = share_test::writeFile(dir.path(), "a.txt", 500);
  ShareFilesWindowController w;
  w.attachPaths({a});
  // The sign-in fails too, yet the queue must come to rest and not wait for a session that will
  // not come.
  ASSERT_TRUE(settled(w));
  EXPECT_EQ(w.queue().state(0), State::Failed);
  EXPECT_EQ(requestsTo("/api/login.json").size(), 1);
  EXPECT_EQ(logouts, 1) << "the user must sign in again";
  EXPECT_EQ(alerts.size(), 1) << "the service's message";
}

TEST_F(ShareWindow, ClosingDuringAnUploadAsksAndThenCancelsTheTransfer) {
  // Holds the first transfer back, so the window can be closed twice while it is under way.
  server->injectFault("/fu", passThrough(3000));
  const QString a = share_test::writeFile(dir.path(), "a.txt", 500);
  const QString b = share_test::writeFile(dir.path(), "b.txt", 500);
  ShareFilesWindowController w;
  w.show();
  w.attachPaths({a, b});
  ASSERT_EQ(w.queue().state(0), State::Uploading);
  auto *manager = AttachmentUploadManager::SharedInstance();
  // Two rows are listed but the shared manager holds one item: the queue hands over one file at a
  // time.
  ASSERT_EQ(manager->iUploadItems().size(), 1);

  // The number is the button's position in {"Ok", "Cancel"}, and it must be set before close()
  // brings up the question.
  responder.answerAlert(1); // Cancel
  w.close();
  ASSERT_TRUE(waitUntil([&] { return responder.alerts().size() == 1; }));
  // A short pause, so that a late effect of the refused close would show before the window and
  // queue are checked.
  QTest::qWait(50);
  EXPECT_EQ(responder.alerts()[0].message,
            "Closing this window will cancel uploading of the remaining files.");
  EXPECT_EQ(responder.alerts()[0].buttons, (QStringList{"Ok", "Cancel"}));
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.queue().isRunning());

  // Listens under the running item's own notification name from before the close, so anything
  // posted for it during or after the cancel is caught.
  share_test::Notes notes(
      {QStringLiteral("Uploadng_Notfcaton%1").arg(w.queue().row(0).item->iTimeStamp)});
  responder.answerAlert(0); // Ok
  w.close();
  ASSERT_TRUE(waitUntil([&] { return !w.isVisible(); }));
  EXPECT_TRUE(manager->iUploadItems().isEmpty()) << "the running transfer was cancelled";
  EXPECT_FALSE(w.queue().isRunning());
  // Longer than the 3000 ms the transfer was held back, so a late answer would have come in by
  // now.
  QTest::qWait(3500);
  EXPECT_TRUE(notes.seen.isEmpty());
  // The cancelled request may or may not have been recorded, so 0 and 1 are both right; 2 would
  // mean that b.txt was sent.
  EXPECT_LE(requestsTo("/fu").size(), 1) << "nothing after the cancelled file";
  EXPECT_NE(w.queue().state(0), State::Uploaded);
}

TEST_F(ShareWindow, DropsTakeLocalFilesOnlyAndLeaveTheClipboardAlone) {
  // Both names look like parts of a web address although they are local, so a test on the text of
  // the path would wrongly refuse them.
  const QString www = dir.filePath("www");
  const QString inWww = share_test::writeFile(www, "page.html", 300);
  const QString plain = share_test::writeFile(dir.path(), "http-notes.txt", 300);
  platform::Pasteboard::general().writeItems({{"text/plain", "precious"}});

  ShareFilesWindowController w;
  w.show();
  // Sends the enter event first and the drop if the enter was accepted. The return value is the
  // answer to the enter event, and the overlay is checked between the two.
  const auto drag = [&](const QList<QUrl> &urls, bool drop) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    const bool accepted = enter.isAccepted();
    if (accepted && drop) {
      EXPECT_TRUE(w.isDropOverlayShown());
      QDropEvent event(QPointF(50, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                       Qt::NoModifier);
      QCoreApplication::sendEvent(&w, &event);
    }
    return accepted;
  };
  EXPECT_FALSE(drag({QUrl("https://www.example.com/a.png")}, true));
  // One web address among local files makes the window refuse the whole drag; it does not pick out
  // the file.
  EXPECT_FALSE(drag({QUrl::fromLocalFile(plain), QUrl("http://example.com/")}, true));
  EXPECT_FALSE(drag({QUrl("file://otherhost/share/a.png")}, true));
  QList<QUrl> tooMany;
  // The same file 51 times: the limit counts the dropped entries before repeats are taken out.
  for (int i = 0; i < 51; ++i)
    tooMany << QUrl::fromLocalFile(plain);
  EXPECT_FALSE(drag(tooMany, true));
  EXPECT_FALSE(w.isDropOverlayShown());
  EXPECT_EQ(w.queue().count(), 0);

  EXPECT_TRUE(drag({QUrl::fromLocalFile(www), QUrl::fromLocalFile(plain)}, true));
  EXPECT_FALSE(w.isDropOverlayShown());
  ASSERT_EQ(w.queue().count(), 2) << "a folder named www is fine";
  // The clipboard still holds the text written before the window opened, and it must do so again
  // after the uploads end.
  EXPECT_EQ(clipboardText(), "precious") << "a drop never touches the clipboard";
  ASSERT_TRUE(settled(w));
  EXPECT_EQ(states(w), QList<State>(2, State::Uploaded));
  EXPECT_EQ(clipboardText(), "precious");
  // The file is there so that the folder is not empty; its path is not needed again.
  Q_UNUSED(inWww);
}

// Runs a large and a small batch side by side in two windows, recording each row's progress
// whenever its queue reports a change.
TEST_F(ShareWindow, TwoBatchesInTwoWindowsKeepTheirOwnProgress) {
  const QString a = share_test::writeFile(dir.path(), "a.bin", 400000, 'a');
  const QString b = share_test::writeFile(dir.path(), "b.bin", 200, 'b');
  ShareFilesWindowController first, second;
  QList<float> firstProgress, secondProgress;
  QObject::connect(&first.queue(), &ShareUploadQueue::rowChanged,
                   [&](int i) { firstProgress << first.queue().row(i).progress; });
  QObject::connect(&second.queue(), &ShareUploadQueue::rowChanged,
                   [&](int i) { secondProgress << second.queue().row(i).progress; });
  // Both batches are attached before either is waited for, so the two uploads can overlap.
  first.attachPaths({a});
  second.attachPaths({b});
  // The stamp is part of the notification name, so with equal stamps each window would hear the
  // other's progress.
  EXPECT_NE(first.queue().row(0).item->iTimeStamp, second.queue().row(0).item->iTimeStamp);
  ASSERT_TRUE(settled(first));
  ASSERT_TRUE(settled(second));
  EXPECT_EQ(first.queue().state(0), State::Uploaded);
  EXPECT_EQ(second.queue().state(0), State::Uploaded);
  EXPECT_NE(first.queue().row(0).item->iAttachmentID, second.queue().row(0).item->iAttachmentID);
  EXPECT_EQ(storedContent(first.queue().row(0).item->iAttachmentID), share_test::readAll(a));
  EXPECT_EQ(storedContent(second.queue().row(0).item->iAttachmentID), share_test::readAll(b));
  // Each bar only ever rose: no progress of the other batch reached it.
  EXPECT_TRUE(std::is_sorted(firstProgress.begin(), firstProgress.end()));
  EXPECT_TRUE(std::is_sorted(secondProgress.begin(), secondProgress.end()));
}

TEST_F(ShareWindow, TheProgressWindowCountsTheFilesAndCopiesTheLinks) {
  QStringList files;
  // Each file is 524288 bytes, half a megabyte, so the three add up to the 1.50MB expected in the
  // size label.
  for (const char *name : {"a.txt", "b.txt", "c.txt"})
    files << share_test::writeFile(dir.path(), name, 1048576 / 2);
  ShareFilesWindowController w;
  w.show();
  QStringList counts;
  QObject::connect(&w.queue(), &ShareUploadQueue::progressChanged, [&] {
    const QString text = w.minimizedWindow()->uploadsLabel->text();
    // Keeps a text when it differs from the last one and while a row is current, so repeated
    // progress signals collapse into one entry per file and the text shown after the end stays
    // out.
    if (w.queue().currentIndex() >= 0 && (counts.isEmpty() || counts.last() != text))
      counts << text;
  });
  w.attachPaths(files);
  w.minimizeButton->click();
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(w.minimizedWindow()->isVisible());
  // isVisibleTo tells whether the button itself is hidden, whether or not its window is on screen.
  EXPECT_FALSE(w.minimizedWindow()->iCopyButton->isVisibleTo(w.minimizedWindow()));
  ASSERT_TRUE(settled(w));
  EXPECT_EQ(counts, (QStringList{"Uploading 1 of 3", "Uploading 2 of 3", "Uploading 3 of 3"}));
  EXPECT_EQ(w.minimizedWindow()->sizeLabel->text(), "1.50MB of 1.50MB");
  EXPECT_EQ(w.windowTitle(), "3 files");
  EXPECT_TRUE(w.minimizedWindow()->iCopyButton->isVisibleTo(w.minimizedWindow()));
  w.minimizedWindow()->iCopyButton->click();
  EXPECT_EQ(clipboardText().split('\n'), w.queue().links());
  w.minimizedWindow()->detailButton->click();
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.minimizedWindow()->isVisible());
  // Closing the small window brings the list back rather than hiding both.
  w.minimizeButton->show();
  w.minimizeWindow();
  w.minimizedWindow()->close();
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.minimizedWindow()->isVisible());
}

TEST_F(ShareWindow, TheGalleryWindowTakesHandedPathsAndEmptiesWhenClosed) {
  const QString spaced = share_test::writeFile(dir.path(), "with blank.txt", 300);
  const QString viaUrl = share_test::writeFile(dir.path(), "url.txt", 300);
  ShareFilesWindowController w;
  w.show();
  // The paths come in different forms: one percent-encoded, one as a file URL, one a web address.
  // The first two become rows and the web address is reported in an alert.
  w.shareFilesWithArray_fromHistoryWindow({dir.path() + "/with%20blank.txt",
                                           QUrl::fromLocalFile(viaUrl).toString(), "",
                                           "https://example.com/x.png"},
                                          true);
  EXPECT_TRUE(w.isFromHistoryWindow());
  ASSERT_EQ(w.queue().count(), 2);
  // The %20 was decoded to a blank, so the row points at the file on disk.
  EXPECT_EQ(w.queue().row(0).item->iFileStoragePath, spaced);
  ASSERT_EQ(responder.alerts().size(), 1);
  EXPECT_TRUE(responder.alerts()[0].message.contains("it is not a file on this computer"));
  ASSERT_TRUE(settled(w));
  // The queue has run out, so closing does not ask about remaining files, and the window is hidden
  // as soon as close() returns.
  w.close();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.queue().count(), 0) << "the gallery's window starts empty next time";
  EXPECT_TRUE(w.queue().links().isEmpty());
  EXPECT_TRUE(w.demoView->isVisibleTo(&w));
}

TEST_F(ShareWindow, AWaitingRowCanBeRemovedAndItsArchiveGoes) {
  // Keeps a.txt uploading long enough for the folder's row to reach the waiting state behind it.
  server->injectFault("/fu", passThrough(1500));
  const QString a = share_test::writeFile(dir.path(), "a.txt", 500);
  const QString folder = dir.filePath("Folder");
  share_test::writeFile(folder, "in.txt", 500);
  ShareFilesWindowController w;
  w.attachPaths({a, folder});
  // The folder is packed before its row waits for its turn, so the archive's path is read after
  // this wait.
  ASSERT_TRUE(waitUntil([&] { return w.queue().state(1) == State::Waiting; }));
  const QString archive = w.queue().row(1).item->iFileStoragePath;
  EXPECT_TRUE(QFileInfo::exists(archive));
  EXPECT_EQ(w.rowView(1)->buttonRole(), FileListView::ButtonRole::Remove);
  EXPECT_FALSE(w.queue().remove(0)) << "not while it uploads";
  // Takes the path to the archive's removal through the row's button; the file must be gone at
  // once, without an upload having used it.
  w.rowView(1)->closeButton->click();
  EXPECT_EQ(w.queue().count(), 1);
  EXPECT_FALSE(QFileInfo::exists(archive));
  ASSERT_TRUE(settled(w));
  EXPECT_EQ(uploadedNames(), QStringList{"a.txt"});
}
