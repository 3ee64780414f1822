// The gallery window against the stand-in service: paging, search, day
// headers, rename and tags, delete, opening in the editor, downloads, the
// GIF/MP4 maker, dropping files, and the video-site tab.
#include "GalleryStandin.h"

#include "gallery/GalleryWindowController.h"
#include "gallery/LocalCopies.h"
#include "gallery/actions/FileOpener.h"
#include "gallery/actions/GalleryFileActions.h"
#include "gallery/actions/GalleryPopups.h"
#include "gallery/tags/RenameAndTagWindowController.h"
#include "gallery/view/GalleryCollectionView.h"
#include "gallery/view/GalleryFilesModel.h"
#include "platform/Folders.h"
#include "sharing/ShareFilesWindowController.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace gallery_test;
using testing_support::waitUntil;

namespace {

class GalleryWindowTest : public GalleryStandin {
protected:
  void TearDown() override {
    window.reset();
    GalleryStandin::TearDown();
  }
  // Opens the window and waits for its first page.
  void open() {
    window = std::make_unique<GalleryWindowController>();
    window->resize(1000, 680);
    window->show();
    // Both conditions are needed: just after show the request may not have started, and once it is
    // recorded its answer may still be on the way. A failed assertion here ends this helper, not
    // the calling test.
    ASSERT_TRUE(
        waitUntil([&] { return !window->isRequestOn() && !listRequests().isEmpty(); }, 15000));
    // Errors from opening and downloading are collected, so tests can read their texts without a
    // dialog.
    window->opener()->hooks.showError = [this](const QString &m) { shownErrors << m; };
    // Links are recorded and reported as opened, so no browser starts.
    window->fileActions()->urlOpener = [this](const QUrl &u) {
      opened << u;
      return true;
    };
  }
  int shown() const { return window->filesModel()->recordCount(); }
  // Looks through the sections now on display, so a file hidden by a search or on another tab
  // gives null. With equal names the first one wins.
  FilesPtr shownNamed(const QString &name) const {
    for (const FileSection &s : window->filesArray())
      for (const FilesPtr &r : s.records)
        if (r->m_fileName == name)
          return r;
    return nullptr;
  }
  void scrollToEnd() {
    QScrollBar *bar = window->collectionView()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // Called directly because a scroll bar already at its maximum sends no change signal, and a
    // second scroll to the end would then test nothing.
    window->scrollViewDidScroll();
  }
  // pageRequests counts the list requests since the log was last cleared, not those made by the
  // latest scroll.
  bool waitForList(int pageRequests) {
    return waitUntil(
        [&] { return listRequests().size() >= pageRequests && !window->isRequestOn(); }, 15000);
  }
  void waitIdle() {
    ASSERT_TRUE(waitUntil([&] { return p->NoIfCallsInProgress() == 0; }));
    // Lets the event loop run a little longer, for work queued by the last answer.
    QTest::qWait(20);
  }

  std::unique_ptr<GalleryWindowController> window;
  QStringList shownErrors;
  QList<QUrl> opened;
};

TEST_F(GalleryWindowTest, PagesByScrollingUntilTheTotalAndSearchesWithoutRequests) {
  seed120();
  open();
  ASSERT_EQ(listRequests().size(), 1);
  EXPECT_EQ(QUrlQuery(listRequests()[0].query).queryItemValue("page"), "1");
  // 4 is the type of images and 6 of videos, so the media tab asks for those two and other files
  // do not count.
  EXPECT_EQ(QUrlQuery(listRequests()[0].query).queryItemValue("filter"), "4,6");
  EXPECT_EQ(shown(), 50);
  EXPECT_GT(window->filesArray().size(), 1); // several days
  const QDateTime first = DaySections::dateForKey(window->filesArray().first().key);
  const QDateTime last = DaySections::dateForKey(window->filesArray().last().key);
  EXPECT_GT(first, last); // newest day first

  scrollToEnd();
  ASSERT_TRUE(waitForList(2));
  EXPECT_EQ(QUrlQuery(listRequests()[1].query).queryItemValue("page"), "2");
  // The second page is added to the first: 50 and 50.
  EXPECT_EQ(shown(), 100);
  EXPECT_EQ(window->fileManager()->totalCount, 100);
  // All 100 of 100 shown: scrolling to the end asks for nothing more.
  scrollToEnd();
  // A request that should not come cannot be waited for, so a fixed time passes before the count
  // is checked.
  QTest::qWait(200);
  EXPECT_EQ(listRequests().size(), 2);

  // Search: PNG keeps the PNGs, photo.png among them, and no JPEG.
  server->clearRequests();
  window->searchTextField->setText("PNG");
  window->searchText("PNG");
  EXPECT_TRUE(window->isSearchOn());
  EXPECT_TRUE(shownNamed("photo.png"));
  for (const FileSection &s : window->filesArray())
    for (const FilesPtr &r : s.records)
      EXPECT_TRUE(r->m_fileName.endsWith(".png")) << r->m_fileName.toStdString();
  // Ninety of the 100 loaded files are PNGs. The search works on the loaded list and matches "PNG"
  // in either case.
  EXPECT_EQ(shown(), 90);
  scrollToEnd(); // no paging while a search is shown
  // A search that finds nothing says so, not that there are no uploads.
  window->searchTextField->setText("zzz-none");
  window->searchText("zzz-none");
  EXPECT_EQ(shown(), 0);
  // isVisibleTo asks whether the label would show within the window, whatever the state of the
  // window itself.
  EXPECT_TRUE(window->emptyLabel->isVisibleTo(window.get()));
  EXPECT_EQ(window->emptyLabel->text(), "Nothing matches \u201czzz-none\u201d.");
  window->searchTextField->setText("PNG");
  window->searchText("PNG");
  // While a search is on, this holds the full list; closing the search has to bring back the same
  // number of sections.
  const FileSections before = window->backUpContactsFilesArray();
  window->closeSearchClicked();
  EXPECT_FALSE(window->isSearchOn());
  EXPECT_EQ(shown(), 100);
  EXPECT_EQ(window->emptyLabel->text(), "There are no uploads at the moment.");
  EXPECT_EQ(window->filesArray().size(), before.size());
  QTest::qWait(100);
  EXPECT_TRUE(listRequests().isEmpty()); // (previews may load as cells paint)
}

TEST_F(GalleryWindowTest, DayHeadersStickAndArePushedUpByTheNextDay) {
  seed120();
  open();
  GalleryCollectionView *view = window->collectionView();
  const StickyHeaderFlowLayout &layout = view->flowLayout();
  // The push needs a second day to follow the first.
  ASSERT_GE(layout.sectionCount(), 2);
  const int n = layout.itemCount(0);
  // The last cell of the first day decides where its header stops being pinned.
  const QRectF lastCell = layout.itemFrame(0, n - 1);
  // Inside the first day: its header is at the top of the view.
  view->verticalScrollBar()->setValue(int(layout.itemFrame(0, 0).bottom()));
  // headerRect is in view coordinates, so a pinned header is at 0 however far the content has
  // scrolled.
  EXPECT_EQ(view->headerRect(0).top(), 0);
  // The day's last row passes the top: the header goes up with it, and the
  // next day's header follows right below.
  const int pushed = int(lastCell.bottom()) - 20;
  view->verticalScrollBar()->setValue(pushed);
  // Twenty of the last row are still visible and the header is 35 high. It ends with the row, so
  // its top is at 20 - 35 = -15.
  EXPECT_EQ(view->headerRect(0).top(), -15);
  EXPECT_GE(view->headerRect(1).top(), view->headerRect(0).bottom());
  // A cell under a pinned header is not hit through it.
  view->verticalScrollBar()->setValue(int(layout.itemFrame(0, 0).bottom()));
  // The point is 10 below the top of the view, inside the 35 covered by the header, so the click
  // must not reach a cell scrolled beneath it.
  EXPECT_FALSE(view->cellAt(QPoint(20, 10)).isValid());
}

TEST_F(GalleryWindowTest, RenameSendsTheExtensionAndTagsRoundTrip) {
  const qint64 photo = upload("photo.png", png(Qt::red));
  // A name without an extension, to check that renaming does not invent one.
  const qint64 readme = upload("README", "plain text", 1);
  open();
  // README is neither image nor video, so it is found on the files tab.
  window->filesClicked();
  ASSERT_TRUE(waitUntil([&] { return shownNamed("README") != nullptr; }));
  server->clearRequests();
  // The tags are passed as they are, so the name is the one thing that changes.
  window->fileActions()->updateNameAndTagOnly_file_tags("x", shownNamed("README"),
                                                        shownNamed("README")->m_tags);
  waitIdle();
  window->mediaClicked();
  ASSERT_TRUE(waitUntil([&] { return shownNamed("photo.png") != nullptr; }));
  // The caller gives the bare name. The extension is taken from the record, so the service gets
  // "my_photo.png" while README simply becomes "x".
  window->fileActions()->updateNameAndTagOnly_file_tags("my_photo", shownNamed("photo.png"),
                                                        shownNamed("photo.png")->m_tags);
  waitIdle();
  QStringList names;
  // Renames are the PUT requests, read in the order they were sent.
  for (const auto &r : server->requests())
    if (r.method == "PUT")
      names << r.jsonBody()["qv_request"].toObject()["file"].toObject()["name"].toString();
  EXPECT_EQ(names, (QStringList{"x", "my_photo.png"}));
  ASSERT_TRUE(waitUntil([&] { return shownNamed("my_photo.png") != nullptr; }));

  // Tags through the dialog: a chip and typed text not yet a chip.
  GalleryFileActions *actions = window->fileActions();
  actions->showRenameAndTagsWindow(shownNamed("my_photo.png"), 0);
  RenameAndTagWindowController *dialog = actions->renameDialog();
  // One finished chip and one text still in the input; both have to arrive in a single tag string.
  dialog->tagsView->addTag("summer");
  dialog->tagsView->textField()->setText("trip");
  EXPECT_TRUE(TagStore::tags().isEmpty());
  server->clearRequests();
  dialog->saveTagsAction();
  EXPECT_TRUE(TagStore::tags().isEmpty()); // not before the server took them
  // The store is filled once the answer is in. Tags the service refused would otherwise be
  // suggested later.
  ASSERT_TRUE(waitUntil([&] { return !TagStore::tags().isEmpty(); }));
  EXPECT_EQ(TagStore::tags(), (QStringList{"summer", "trip"}));
  const auto saved = requestsTo(QStringLiteral("/api/v2/files/%1/save_tags.json").arg(photo));
  // Tags have a request of their own, sent once.
  ASSERT_EQ(saved.size(), 1);
  EXPECT_EQ(saved[0].jsonBody()["qv_request"].toObject()["tags"].toString(), "summer,trip");
  EXPECT_TRUE(
      requestsTo(QStringLiteral("/api/files/%1.json").arg(photo)).isEmpty()); // name unchanged
  EXPECT_TRUE(dialog->isHidden());
  // The list is loaded again after the save, so the new tags are awaited on the shown record.
  ASSERT_TRUE(waitUntil(
      [&] {
        return shownNamed("my_photo.png") && shownNamed("my_photo.png")->m_tags == "summer,trip";
      },
      15000));
  Q_UNUSED(readme);
}

TEST_F(GalleryWindowTest, TagRefusalsAreShownOnceAndOnlyWithAMessage) {
  upload("photo.png", png(Qt::red));
  open();
  // The two channels are counted apart: galleryAlerts are the messages shown through the
  // responder, providerAlerts the calls of the service's own error hook. A refusal must not appear
  // in both.
  struct Case {
    const char *name;
    testing_support::Fault fault;
    QStringList galleryAlerts;
    int providerAlerts;
  };
  // Builds an answer whose body carries an error object; just the message differs between the
  // first two cases.
  auto serverError = [](const QString &message) {
    testing_support::Fault f;
    f.body = QJsonDocument(
                 QJsonObject{{"qv_errors", QJsonObject{{"error", QJsonObject{{"message", message},
                                                                             {"code", 1000}}}}}})
                 .toJson();
    return f;
  };
  // A plain failure: status 500 and a body that is not JSON.
  testing_support::Fault broken;
  broken.status = 500;
  broken.body = "down";
  const Case cases[] = {
      {"server refusal", serverError("Tags refused."), {"Tags refused."}, 0},
      {"refusal without text", serverError(""), {}, 0},
      {"failure", broken, {}, 1},
  };
  int tag = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Looked up in each round, since the list may have been loaded again and hold new records.
    const FilesPtr r = shownNamed("photo.png");
    ASSERT_TRUE(r);
    server->injectFault(QStringLiteral("/api/v2/files/%1/save_tags.json").arg(r->m_fid), c.fault);
    // The responder keeps the alerts of earlier rounds, so the ones before this point are skipped
    // by index.
    const int alertsBefore = int(responder.alerts().size());
    errorAlerts.clear();
    // "photo" equals the present name without its extension, so only tags are sent. They are t1,
    // t2 and t3 in turn, so each round is a real change.
    window->fileActions()->updateNameAndTagOnly_file_tags("photo", r,
                                                          QStringLiteral("t%1").arg(++tag));
    waitIdle();
    QStringList shownNow;
    for (int i = alertsBefore; i < responder.alerts().size(); ++i)
      shownNow << responder.alerts()[i].message;
    EXPECT_EQ(shownNow, c.galleryAlerts);
    EXPECT_EQ(errorAlerts.size(), c.providerAlerts);
    // Neither a refusal nor a failure may leave the tag in the store.
    EXPECT_TRUE(TagStore::tags().isEmpty());
  }
}

TEST_F(GalleryWindowTest, DeleteDuringASearchDeletesThatFileAndOnlyItsUnusedTags) {
  const qint64 a = upload("alpha.png", png(Qt::red), 0, 10);
  const qint64 b = upload("beta.png", png(Qt::green), 0, 11);
  // Tags on the service, and in the local store.
  p->updateTagsWithId_andTags(QString::number(a), "sun,shared");
  p->updateTagsWithId_andTags(QString::number(b), "moon,shared");
  waitIdle();
  ASSERT_EQ(TagStore::tags(), (QStringList{"moon", "shared", "sun"}));
  open();
  window->searchTextField->setText("beta");
  // With alpha hidden, beta is the first row on display though it need not be first in the full
  // list. A delete by row number in the wrong list would hit alpha.
  window->searchText("beta");
  ASSERT_EQ(shown(), 1);
  const FilesPtr target = window->filesModel()->record(0, 0);
  ASSERT_EQ(target->m_fid, b);
  // A delete the service fails keeps the file and its tags.
  testing_support::Fault refused;
  refused.status = 500;
  refused.body = "down";
  server->injectFault(QStringLiteral("/api/files/%1.json").arg(b), refused);
  // Answers the confirmation that deleteClicked will ask for, so it has to be set before the call.
  responder.answerSheet(1);
  window->fileActions()->deleteClicked(target);
  // Waits for the alert and for the end of the request, as the file could still be removed after
  // the alert alone.
  ASSERT_TRUE(waitUntil([&] { return !errorAlerts.isEmpty() && !window->isRequestOn(); }));
  // The record, its tags and its row must all survive the failure.
  EXPECT_NE(window->fileManager()->fileWithId(b), nullptr);
  EXPECT_EQ(TagStore::tags(), (QStringList{"moon", "shared", "sun"}));
  EXPECT_EQ(shown(), 1);

  responder.answerSheet(1); // DELETE typed and confirmed
  // Drops the failed DELETE from the log, so that exactly one is counted below.
  server->clearRequests();
  window->fileActions()->deleteClicked(target);
  ASSERT_TRUE(waitUntil([&] { return window->fileManager()->fileWithId(b) == nullptr; }));
  const auto deletes = requestsTo(QStringLiteral("/api/files/%1.json").arg(b));
  ASSERT_EQ(deletes.size(), 1);
  EXPECT_EQ(deletes[0].method, "DELETE");
  EXPECT_NE(window->fileManager()->fileWithId(a), nullptr);
  EXPECT_EQ(shown(), 0); // still searching: nothing else matches
  // "moon" was on beta alone and goes; "shared" is still on alpha and stays.
  EXPECT_EQ(TagStore::tags(), (QStringList{"shared", "sun"}));
  // A cancelled sheet deletes nothing.
  window->closeSearchClicked();
  responder.answerSheet(0);
  server->clearRequests();
  window->fileActions()->deleteClicked(shownNamed("alpha.png"));
  // Nothing is expected to happen, so a fixed time passes before the log is checked.
  QTest::qWait(200);
  EXPECT_TRUE(requestsTo(QStringLiteral("/api/files/%1.json").arg(a)).isEmpty());
}

TEST_F(GalleryWindowTest, OpenInEditorUsesTheHistoryCopyFirstElseDownloads) {
  // Takes the place of the editor and records the images and records it is asked to open.
  FakeCaptureCommands editor;
  const qint64 id = upload("photo.png", png(Qt::red));
  open();
  const FilesPtr r = shownNamed("photo.png");
  ASSERT_TRUE(r);
  // The history copy.
  const QString history = LocalCopies::historyCopyPath(*r);
  // The folder may not exist yet, and saving an image does not create it.
  QDir().mkpath(QFileInfo(history).absolutePath());
  // Blue on disk and red on the service, so one pixel tells which copy was opened.
  QImage blue(8, 8, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  ASSERT_TRUE(blue.save(history));
  server->clearRequests();
  window->opener()->openInEditMode(r);
  // Checked without waiting: a copy on disk opens within the call.
  ASSERT_EQ(editor.images.size(), 1);
  EXPECT_EQ(QColor(editor.images[0].pixel(1, 1)), QColor(Qt::blue));
  // Nothing downloaded (the list's previews may still be loading).
  EXPECT_TRUE(requestsTo(QStringLiteral("/files/%1/download").arg(id)).isEmpty());
  // The record goes with the editor it opens.
  ASSERT_EQ(editor.records.size(), 1);
  // The editor holds the record through a general type, so it is cast back to the gallery's own to
  // compare the id.
  auto *selected = dynamic_cast<GalleryFileRecord *>(editor.records[0].get());
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->record()->m_fid, id);
  // No history copy: downloaded with the session, then opened.
  QFile::remove(history);
  window->opener()->openInEditMode(r);
  // This time the bytes come over the network, so the image arrives later.
  ASSERT_TRUE(waitUntil([&] { return editor.images.size() == 2; }));
  EXPECT_EQ(QColor(editor.images[1].pixel(1, 1)), QColor(Qt::red));
  const auto downloads = requestsTo(QStringLiteral("/files/%1/download").arg(id));
  ASSERT_EQ(downloads.size(), 1);
  // The session id travels in the query of the download address.
  EXPECT_EQ(downloads[0].queryValue("_tessel_session_id"), token());
  // The downloaded file is kept at the path where later opens can look for it.
  EXPECT_TRUE(QFile::exists(LocalCopies::downloadedCopyPath(*r)));
}

TEST_F(GalleryWindowTest, AServerNameCannotEscapeTheFolders) {
  FakeCaptureCommands editor;
  const qint64 id = upload("photo.png", png(Qt::red));
  // The rename goes straight to the service, so the name comes back in the list just as a server
  // could send it.
  p->updateFilenameWithId_andName(QString::number(id), "../x.png");
  waitIdle();
  open();
  const FilesPtr r = shownNamed("../x.png");
  ASSERT_TRUE(r);
  window->opener()->openInEditMode(r);
  ASSERT_TRUE(waitUntil([&] { return editor.images.size() == 1; }));
  const QString downloads = QDir(platform::Folders::downloads()).absolutePath();
  // The folder part of the name is dropped and the id goes before the extension: "../x.png" is
  // saved as x_ID.png inside the downloads folder.
  EXPECT_TRUE(QFile::exists(downloads + QStringLiteral("/x_%1.png").arg(id)));
  // The places the file would land in if ".." were followed, with and without the id, from
  // downloads and from documents.
  for (const QString &outside :
       {downloads + "/../x.png", downloads + QStringLiteral("/../x_%1.png").arg(id),
        platform::Folders::documents() + "/../x.png"})
    EXPECT_FALSE(QFile::exists(outside)) << outside.toStdString();
}

TEST_F(GalleryWindowTest, SelectionClicksDownloadAndTwoImagesOpenTheMaker) {
  FakeCaptureCommands editor;
  upload("one.png", png(Qt::red), 0, 10);
  upload("two.png", png(Qt::green), 0, 11);
  upload("clip.mp4", "not really a movie", 0, 9);
  open();
  const FilesPtr one = shownNamed("one.png"), two = shownNamed("two.png");
  ASSERT_TRUE(one && two);
  // A single left click on an image adds it to the selection and starts its download.
  window->cellPressed(one, Qt::LeftButton, 1);
  window->cellPressed(two, Qt::LeftButton, 1);
  // The ids keep the order of the clicks.
  EXPECT_EQ(window->selectedIds(), (QList<qint64>{one->m_fid, two->m_fid}));
  // The file and the end of the download are both checked for each image, since the maker needs
  // complete files.
  ASSERT_TRUE(waitUntil(
      [&] {
        return QFile::exists(LocalCopies::downloadedCopyPath(*one)) &&
               QFile::exists(LocalCopies::downloadedCopyPath(*two)) &&
               !window->opener()->isDownloading(one->m_fid) &&
               !window->opener()->isDownloading(two->m_fid);
      },
      15000));
  EXPECT_TRUE(editor.images.isEmpty()); // a selection click never opens the editor
  // The model has to report the selection too, because views read this role from it.
  EXPECT_TRUE(
      window->filesModel()
          ->data(window->filesModel()->indexOfId(one->m_fid), GalleryFilesModel::SelectedRole)
          .toBool());
  // Two or more selected: the list offers the maker first.
  EXPECT_EQ(rightClickEntries(*one, int(window->selectedIds().size())).first(),
            "Create GIF or Movie");
  window->openInCreateGIForMovieMode();
  // One maker opens with both images, not one for each.
  ASSERT_EQ(editor.makers.size(), 1);
  EXPECT_EQ(editor.makers[0].size(), 2);
  // A video replaces the selection; the next image starts a new one.
  window->cellPressed(shownNamed("clip.mp4"), Qt::LeftButton, 1);
  // Images and videos do not mix, so one id remains of the three clicked.
  EXPECT_EQ(window->selectedIds().size(), 1);
  window->cellPressed(one, Qt::LeftButton, 1);
  EXPECT_EQ(window->selectedIds(), QList<qint64>{one->m_fid});
  // The sole selected file stays selected when clicked again.
  window->cellPressed(one, Qt::LeftButton, 1);
  // A click does not toggle a lone selection off.
  EXPECT_EQ(window->selectedIds(), QList<qint64>{one->m_fid});
}

TEST_F(GalleryWindowTest, AFailedDownloadIsShown) {
  const qint64 id = upload("photo.png", png(Qt::red));
  open();
  testing_support::Fault f;
  f.status = 500;
  f.body = "gone";
  f.count = 3;
  // The fault is placed after opening and on the download path, so the list itself loads normally.
  server->injectFault(QStringLiteral("/files/%1/download").arg(id), f);
  window->opener()->downloadFile(shownNamed("photo.png"));
  ASSERT_TRUE(waitUntil([&] { return !shownErrors.isEmpty(); }));
  // The message names the file, as several downloads can run at once.
  EXPECT_TRUE(shownErrors[0].contains("photo.png"));
  // -1 is the value without a download; a leftover percentage would keep showing progress on the
  // cell.
  EXPECT_EQ(window->filesModel()->downloadPercent(id), -1);
}

TEST_F(GalleryWindowTest, AFileListOfTheWrongShapeIsAFailedLoadNotAnEmptyAccount) {
  upload("photo.png", png(Qt::red));
  struct Case {
    const char *name;
    QByteArray answer;
    bool fails;
  };
  // Each failing answer is valid JSON that breaks at a different depth: the page, the list, an id,
  // an entry, the count. The last case has the right shape and no files, and must stay silent.
  const Case cases[] = {
      {"a list for the page", R"({"qv_response":[]})", true},
      {"files that are not a list", R"({"qv_response":{"files":"notalist","total_count":1}})",
       true},
      {"string ids",
       R"({"qv_response":{"files":[{"id":"x7","filename":"a.png","updated_at":1700000000,)"
       R"("doc_type":4}],"total_count":1}})",
       true},
      {"a file that is not an object", R"({"qv_response":{"files":[7],"total_count":1}})", true},
      {"a count that is not a number", R"({"qv_response":{"files":[],"total_count":"many"}})",
       true},
      {"an account without files", R"({"qv_response":{"files":[],"total_count":0}})", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    errorAlerts.clear();
    // Removes the answer of the previous round before a new one is set for the same path.
    server->clearFaults();
    testing_support::Fault answer;
    answer.body = c.answer;
    answer.count = -1;
    server->injectFault("/api/folders/KORVEL/files.json", answer);
    // The file manager is shared and outlives the window. Emptied, it makes the next window ask
    // the service again.
    FileManager::sharedInstance()->removeAllData();
    open();
    waitIdle();
    // No file is shown in either kind of case; the difference is whether an error is reported.
    EXPECT_EQ(shown(), 0);
    if (c.fails) {
      // Exactly one alert, with the general message rather than details of the bad answer.
      ASSERT_EQ(errorAlerts.size(), 1);
      EXPECT_EQ(errorAlerts[0], KorvelServiceProvider::generalErrorMessage());
    } else {
      EXPECT_TRUE(errorAlerts.isEmpty()) << errorAlerts.join("; ").toStdString();
    }
    // Closes the window before the next round changes the fault and empties the shared list.
    window.reset();
  }
  // The list as the service sends it still shows.
  server->clearFaults();
  errorAlerts.clear();
  FileManager::sharedInstance()->removeAllData();
  open();
  waitIdle();
  // A failed load leaves nothing behind that would block a good one.
  EXPECT_EQ(shown(), 1);
  EXPECT_TRUE(errorAlerts.isEmpty());
}

TEST_F(GalleryWindowTest, AnAnswerLargerThanTheFileStopsTheDownloadAndLeavesNoFile) {
  const QByteArray bytes = png(Qt::red);
  const qint64 id = upload("photo.png", bytes);
  open();
  const FilesPtr r = shownNamed("photo.png");
  ASSERT_TRUE(r);
  // The size in the record is what the download is measured against, so it has to match the stored
  // bytes first.
  ASSERT_EQ(r->m_fileSize, bytes.size());
  struct Case {
    const char *name;
    testing_support::Fault fault;
    const char *shown;
  };
  // About 64 KB on the wire that would inflate to 64 MiB.
  testing_support::Fault bomb;
  // qCompress puts four length bytes before the zlib stream. mid(4) removes them and leaves what
  // "deflate" means in HTTP.
  bomb.body = qCompress(QByteArray(64 << 20, 0), 9).mid(4);
  bomb.contentEncoding = "deflate";
  bomb.contentType = "image/png";
  // The same bytes under another label, so the refusal has to come from the encoding header and
  // not from unpacking.
  testing_support::Fault gzipBomb = bomb;
  gzipBomb.contentEncoding = "gzip";
  testing_support::Fault oversized;
  // 2,097,152 plain bytes, far more than the small picture, so here the length alone has to stop
  // it.
  oversized.body = QByteArray(2 << 20, 'x');
  oversized.contentType = "image/png";
  const Case cases[] = {{"a deflate bomb", bomb, "compressed"},
                        {"a gzip answer", gzipBomb, "compressed"},
                        {"more bytes than the file holds", oversized, "more than"}};
  const QString path = LocalCopies::downloadedCopyPath(*r);
  const QString folder = QFileInfo(path).absolutePath();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    shownErrors.clear();
    server->clearRequests();
    server->injectFault(QStringLiteral("/files/%1/download").arg(id), c.fault);
    window->opener()->downloadFile(r);
    ASSERT_TRUE(waitUntil([&] { return !shownErrors.isEmpty(); }, 15000));
    EXPECT_TRUE(shownErrors[0].contains("photo.png")) << shownErrors[0].toStdString();
    // The two reasons have different texts, which shows that the intended check stopped the
    // download.
    EXPECT_TRUE(shownErrors[0].contains(c.shown)) << shownErrors[0].toStdString();
    EXPECT_FALSE(QFile::exists(path));
    qint64 left = 0;
    // Hidden files are counted too, as a partial download may have a hidden name. The limit of
    // 1,048,576 is half the oversized answer, so keeping that answer whole would fail.
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
      left += f.size();
    EXPECT_LT(left, 1 << 20) << "no large file left in " << folder.toStdString();
    const auto asked = requestsTo(QStringLiteral("/files/%1/download").arg(id));
    // One request means a refused answer is not fetched again.
    ASSERT_EQ(asked.size(), 1);
    // The download asks for unencoded bytes, which is what lets it refuse an answer that is
    // compressed anyway.
    EXPECT_EQ(asked[0].header("Accept-Encoding"), "identity");
  }
  // The file as stored still comes down whole.
  shownErrors.clear();
  window->opener()->downloadFile(r);
  // Both conditions, so that the file is read after the download has finished with it.
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(path) && !window->opener()->isDownloading(id); },
                        15000));
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), bytes);
  EXPECT_TRUE(shownErrors.isEmpty());
}

TEST_F(GalleryWindowTest, LinksOpenOnlyOverHttpsAndTheListIsChosenByRecord) {
  upload("photo.png", png(Qt::red));
  open();
  FilesPtr r = shownNamed("photo.png");
  window->fileActions()->rightClickedOnHistoryFile(r, window->cellFrameInWindow(r));
  ASSERT_TRUE(window->attachedWindow());
  // Nothing is selected, so an image gets the editor as its first entry.
  EXPECT_EQ(window->fileActions()->arrayRightMenuOpions().first(), "Edit Image");
  window->fileActions()->chooseEntry("Open in Web");
  // Choosing an entry also closes the list.
  EXPECT_FALSE(window->attachedWindow());
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].scheme(), "https");
  // A copy is changed, so the record in the gallery keeps its https link.
  auto plain = std::make_shared<Files>(*r);
  plain->m_publicUrl = "http://127.0.0.1/s/x";
  window->fileActions()->openInWebClicked(plain);
  // The count is still 1: the http link was not passed on.
  EXPECT_EQ(opened.size(), 1);
  // The tag popup replaces the list; scrolling removes it.
  window->openTagViewerForFile(r, window->cellFrameInWindow(r));
  EXPECT_TRUE(window->attachedWindow());
  // The popup is placed at a cell, and after scrolling it would point at another one.
  window->scrollViewDidScroll();
  EXPECT_FALSE(window->attachedWindow());
}

TEST_F(GalleryWindowTest, DroppedFilesOpenTheShareWindowAndWebLinksAreRefused) {
  open();
  QTemporaryDir dir;
  QList<QUrl> urls;
  for (int i = 0; i < 3; ++i) {
    QFile f(dir.filePath(QStringLiteral("f%1.txt").arg(i)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    urls << QUrl::fromLocalFile(f.fileName());
  }
  // Sends a drag-enter and, where it was accepted and a drop is wanted, the drop. Both events
  // point to the same local data, which works because sendEvent returns after they are handled.
  auto drag = [&](const QList<QUrl> &list, bool drop) {
    QMimeData data;
    data.setUrls(list);
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    const bool accepted = enter.isAccepted();
    if (drop && accepted) {
      QDropEvent dropEvent(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton,
                           Qt::NoModifier);
      QApplication::sendEvent(window.get(), &dropEvent);
    }
    return accepted;
  };
  EXPECT_FALSE(drag({QUrl("https://www.example.com/a.png")}, false));
  // A refused drag must not leave the window marked as having files over it.
  EXPECT_FALSE(window->isDraggedInside());
  QList<QUrl> many;
  // The same local file 51 times: each link is fine by itself, so the number of them is the reason
  // to refuse.
  for (int i = 0; i < 51; ++i)
    many << urls[0];
  EXPECT_FALSE(drag(many, false));
  ASSERT_TRUE(drag(urls, true));
  // The drop ends the drag as well, since no leave event follows it.
  EXPECT_FALSE(window->isDraggedInside());
  // The share window is not opened inside the drop handler but shortly after, so it is absent here
  // and awaited next.
  EXPECT_FALSE(window->shareWindow());
  ASSERT_TRUE(waitUntil([&] { return window->shareWindow() != nullptr; }));
  EXPECT_TRUE(window->shareWindow()->isFromHistoryWindow());
  EXPECT_TRUE(window->shareWindow()->isVisible());
  EXPECT_EQ(window->shareWindow()->queue().count(), 3);
  // The temporary folder is deleted at the end of the test, so the queue gets time to finish
  // reading from it.
  waitUntil([&] { return !window->shareWindow()->queue().isRunning(); }, 15000);
}

TEST_F(GalleryWindowTest, TheVideoSiteTabNeverPagesTheServiceAndAnswersKeepTheSearch) {
  upload("photo.png", png(Qt::red), 0, 10);
  upload("other.png", png(Qt::green), 0, 11);
  open();
  // A list answer while a search is shown: the search applies to it.
  window->searchTextField->setText("photo");
  window->searchText("photo");
  ASSERT_EQ(shown(), 1);
  // Stands for a list answer arriving in the middle of a search. Without filtering again,
  // other.png would appear.
  window->listUpdated();
  EXPECT_EQ(shown(), 1);
  EXPECT_TRUE(window->isSearchOn());
  // The video-site tab, signed out: the sign-in view, and no file-list page.
  window->youtubeClicked();
  EXPECT_EQ(window->selectedType(), GalleryWindowController::VideoSite);
  EXPECT_FALSE(window->vwYoutubeLogin->isHidden());
  server->clearRequests();
  // A total of 500 with two files loaded claims that more pages exist, so the tab has to be what
  // prevents the request.
  window->fileManager()->totalCount = 500;
  window->scrollViewDidScroll();
  // Time for a wrongly started request to reach the log.
  QTest::qWait(200);
  EXPECT_TRUE(listRequests().isEmpty());
}

} // namespace
