// The gallery's file model, search, rules and paths, without a window.
#include "GalleryTestSupport.h"

#include "appcore/AppDelegate.h"
#include "gallery/FileManager.h"
#include "gallery/GalleryManager.h"
#include "gallery/LocalCopies.h"
#include "gallery/TagStore.h"
#include "gallery/actions/FileOpener.h"
#include "gallery/tags/EditorNameTagDialog.h"
#include "output/NameTagRules.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "service/KorvelServiceProvider.h"

#include <QDir>
#include <QUrlQuery>

using namespace gallery_test;

namespace {

// One page request as the manager issued it. The member order matters, because the fixture fills
// it by position.
struct Asked {
  qint64 type;
  qint64 page;
  bool ascending;
};

class FileManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The requester only notes the request and answers nothing. Each test decides when an answer
    // arrives and for which request, so late and stale answers can be played without a service.
    files.setPageRequester([this](qint64 type, qint64 page, bool asc) {
      asked.append({type, page, asc});
    });
  }
  // One answer of the service: which request, then the files.
  void answer(const QString &filter, qint64 page, const QVariantList &list) {
    // The list itself carries no filter or page, so the request it belongs to has to be named
    // before the files are processed.
    files.pageAnswered(filter, page);
    files.setTotalCount(list.size());
    files.processResponseFilesArray(list);
  }
  // Flattens the days in their shown order. The day borders are lost, so tests that care about
  // them look at the sections as well.
  static QList<qint64> ids(const FileSections &sections) {
    QList<qint64> out;
    for (const FileSection &s : sections)
      for (const FilesPtr &r : s.records)
        out << r->m_fid;
    return out;
  }
  FileManager files;
  QList<Asked> asked;
};

TEST_F(FileManagerTest, RecordsAreFiledByTypeWithMediaSharingImageAndVideoRecords) {
  // Type 4 lands in images and 6 in videos, both also in media. Types 1 and 5 and the null type
  // all land in the other files.
  answer("-1", 1,
         {fileDict(1, "a.png", 4, day(0)), fileDict(2, "b.mp4", 6, day(0)),
          fileDict(3, "c.pdf", 1, day(1)), fileDict(4, "d.yt", 5, day(1)),
          fileDict(5, "e.bin", QVariant(), day(2))});
  EXPECT_EQ(ids(files.getImageFiles()), QList<qint64>{1});
  EXPECT_EQ(ids(files.getVideoFiles()), QList<qint64>{2});
  EXPECT_EQ(ids(files.getOtherFiles()), (QList<qint64>{3, 4, 5}));
  EXPECT_EQ(ids(files.getMediaFiles()), (QList<qint64>{1, 2}));
  // Compares pointers, not contents: both lists must hold the very same record, so that a change
  // seen through one is seen through the other.
  EXPECT_EQ(files.getMediaFiles()[0].records[0], files.getImageFiles()[0].records[0]);
  EXPECT_EQ(files.fileWithId(5)->m_docType, -1);
  // Newest day first, one section per day.
  EXPECT_EQ(files.getOtherFiles().size(), 2);
  // Files 3 and 4 share day(1) and file 5 has day(2), which makes two sections with the newer one
  // at index 0.
  EXPECT_EQ(files.getOtherFiles()[0].key,
            DaySections::keyForDate(QDateTime::fromSecsSinceEpoch(day(1))));
}

TEST_F(FileManagerTest, FieldsFollowTheListKeys) {
  QVariantMap withShort = fileDict(7, "x.png", 4, day(0));
  // A null storage_url makes the record fall back to short_url.
  withShort.insert("storage_url", QVariant());
  withShort.insert("short_url", "https://h/s/short");
  // The virus flag is matched by exact case: "Q" sets it and the "q" of file 8 does not.
  withShort.insert("is_virus_infected", "Q");
  QVariantMap lowerVirus = fileDict(8, "y.png", 4, day(0));
  lowerVirus.insert("is_virus_infected", "q");
  QVariantMap noId = fileDict(0, "z.png", 4, day(0));
  noId.insert("id", QVariant());
  QVariantMap noTime = fileDict(9, "t.png", 4, 0);
  noTime.remove("updated_at");
  answer("-1", 1, {withShort, lowerVirus, noId, noTime});
  EXPECT_EQ(files.fileWithId(7)->m_storageUrl, "https://h/s/short");
  EXPECT_TRUE(files.fileWithId(7)->isVirus);
  EXPECT_FALSE(files.fileWithId(8)->isVirus);
  EXPECT_EQ(files.fileWithId(9), nullptr); // no day to file it under
  // Of four dictionaries only 7 and 8 are filed; the one with a null id and the one without a time
  // are both left out.
  EXPECT_EQ(ids(files.getImageFiles()).size(), 2);
}

TEST_F(FileManagerTest, TheSamePageTwiceAddsNothing) {
  // Covers repeated ids on two different days, in the media list and in the image list that the
  // same answer fills.
  const QVariantList page{fileDict(1, "a.png", 4, day(0)), fileDict(2, "b.png", 4, day(1))};
  answer("4,6", 1, page);
  answer("4,6", 1, page);
  EXPECT_EQ(ids(files.getMediaFiles()), (QList<qint64>{1, 2}));
  EXPECT_EQ(ids(files.getImageFiles()), (QList<qint64>{1, 2}));
}

TEST_F(FileManagerTest, RefreshAsksForPageOneAndThenPageTwo) {
  // The counter holds the next page to ask for: 1, then 2. The refresh asks for page 1 itself and
  // must leave the counter at 2, or the following call would fetch the first page again.
  files.getNextPageForType_isAscending(0, false);
  files.getNextPageForType_isAscending(0, false);
  files.refreshPageForType_isAscending(0, true);
  files.getNextPageForType_isAscending(0, true);
  ASSERT_EQ(asked.size(), 4);
  EXPECT_EQ(asked[0].page, 1);
  EXPECT_EQ(asked[1].page, 2);
  EXPECT_EQ(asked[2].page, 1);
  EXPECT_TRUE(asked[2].ascending);
  EXPECT_EQ(asked[3].page, 2); // not page 1 again
}

TEST_F(FileManagerTest, ImageRefreshNeverDuplicatesRecordsInMedia) {
  answer("4,6", 1, {fileDict(1, "a.png", 4, day(0)), fileDict(2, "b.mp4", 6, day(0))});
  // Refreshing type 1 empties the image list at once, but media keeps its entries until new ones
  // arrive.
  files.refreshPageForType_isAscending(1, false);
  EXPECT_TRUE(files.getImageFiles().isEmpty());
  EXPECT_EQ(ids(files.getMediaFiles()), (QList<qint64>{1, 2}));
  // Same id and day with a new name: the answer must replace the old record in media in place,
  // since adding it would show file 1 twice.
  QVariantMap renamed = fileDict(1, "renamed.png", 4, day(0));
  answer("4", 1, {renamed});
  EXPECT_EQ(ids(files.getMediaFiles()), (QList<qint64>{1, 2}));
  // Media shows the newest record of the file, the same object as Images.
  EXPECT_EQ(files.getMediaFiles()[0].records[0]->m_fileName, "renamed.png");
  EXPECT_EQ(files.getMediaFiles()[0].records[0], files.getImageFiles()[0].records[0]);
}

TEST_F(FileManagerTest, MediaRefreshEmptiesImagesVideosAndMediaOnly) {
  answer("-1", 1, {fileDict(1, "a.png", 4, day(0)), fileDict(3, "c.pdf", 1, day(0))});
  files.refreshPageForType_isAscending(0, false);
  EXPECT_TRUE(files.getMediaFiles().isEmpty());
  EXPECT_TRUE(files.getImageFiles().isEmpty());
  EXPECT_EQ(ids(files.getOtherFiles()), QList<qint64>{3});
}

TEST_F(FileManagerTest, DeleteRemovesTheFileFromEveryListAndDropsEmptyDays) {
  // File 1 is alone on its day, so deleting it must take the whole section away: two sections
  // become one, in media and in images.
  answer("-1", 1,
         {fileDict(1, "a.png", 4, day(0)), fileDict(2, "b.png", 4, day(1)),
          fileDict(3, "c.png", 4, day(1))});
  ASSERT_EQ(files.getMediaFiles().size(), 2);
  EXPECT_TRUE(files.removeFileWithId(1));
  EXPECT_EQ(files.getMediaFiles().size(), 1);
  EXPECT_EQ(files.getImageFiles().size(), 1);
  EXPECT_EQ(files.fileWithId(1), nullptr);
  EXPECT_FALSE(files.removeFileWithId(1));
  // Ids above 32 bits are found too.
  answer("-1", 1, {fileDict(3000000000LL, "big.png", 4, day(3))});
  // 3000000000 exceeds 2147483647, the largest signed 32-bit number, so an id narrowed to int on
  // the way would not be found.
  EXPECT_TRUE(files.removeFileWithId(3000000000LL));
}

// An empty answer moves back the counter of the request that asked, not
// the counter of whatever was asked last.
TEST_F(FileManagerTest, AnEmptyAnswerChangesThePageOfTheTypeThatAsked) {
  struct Case {
    const char *name;
    QString filter;
    qint64 page;
    qint64 mediaAfter;
    qint64 imagesAfter;
  };
  // Before each answer the media counter is 3 and the images counter 2. An empty page 2 of media
  // sets media back to 2, and an empty page 1 of images sets images back to 1. An empty media page
  // 1 is older than the last page asked for, so 3 stays. The all-types filter moves neither
  // counter.
  const Case cases[] = {
      {"media page 2 empty", "4,6", 2, 2, 2},
      {"images page 1 empty", "4", 1, 3, 1},
      {"stale media page 1", "4,6", 1, 3, 2},
      {"launch list of every type", "-1", 1, 3, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one manager, so the counters must return to 1 before the three requests are
    // made again.
    files.removeAllData();
    files.getNextPageForType_isAscending(0, false); // media 1
    files.getNextPageForType_isAscending(0, false); // media 2
    files.getNextPageForType_isAscending(1, false); // images 1
    answer(c.filter, c.page, {});
    EXPECT_EQ(files.getPageIndexForType(0), c.mediaAfter);
    EXPECT_EQ(files.getPageIndexForType(1), c.imagesAfter);
  }
}

TEST_F(FileManagerTest, RemoveAllDataResetsCountersAndTotal) {
  files.getNextPageForType_isAscending(4, false);
  answer("0,1,2,3,5,7,8", 1, {fileDict(3, "c.pdf", 1, day(0))});
  files.removeAllData();
  // The reset value is 1 and not 0, because the counter names the page to ask for next.
  for (qint64 t : {0, 1, 2, 4})
    EXPECT_EQ(files.getPageIndexForType(t), 1);
  EXPECT_EQ(files.totalCount, 0);
  EXPECT_TRUE(files.getOtherFiles().isEmpty());
}

TEST_F(FileManagerTest, TagsInUseAreCountedWithoutTheDeletedFile) {
  answer("-1", 1,
         {fileDict(1, "a.png", 4, day(0), "summer,Trip"), fileDict(2, "b.png", 4, day(0), "trip")});
  // The second argument is the file being deleted, which must not count as a user of its own tag.
  // Without file 1, "trip" is still on file 2, but "summer" is on no file.
  EXPECT_TRUE(files.isTagUsedByOtherFile("trip", 1));
  EXPECT_FALSE(files.isTagUsedByOtherFile("summer", 1));
  EXPECT_TRUE(files.isTagUsedByOtherFile("summer", 2));
}

// ---------------------------------------------------------------- search

FileSections sample() {
  // Several records are there to catch one mistake each: 2 has null tags, 4 has "png" only as a
  // tag, and 5 and 6 would match "trip" by tag but have no name.
  return {{"Jan 02, 2026",
           {record(1, "photo.png", 4, "summer,trip2019"), record(2, "notes.txt", 1, QString()),
            record(3, "holiday.jpg", 4, "beach trip")}},
          {"Jan 01, 2026",
           {record(4, "scan.pdf", 1, "png"), record(5, QString(), 4, "trip"),
            record(6, "", 4, "trip")}}}; // an empty name is no name either
}

TEST(GallerySearch, FiltersByNameOrTagsWithoutCase) {
  struct Case {
    QString text;
    // A day without a match is dropped, not shown empty, so "zzz" expects no inner list at all.
    QList<QList<qint64>> expected; // per shown day
  };
  const Case cases[] = {
      {"PNG", {{1}, {4}}}, // photo.png, and a tag "png"
      {"Trip", {{1, 3}}},  // tags only; the nameless record is never found
      {" ", {{3}}},        // a blank is a text like any other
      {"zzz", {}},         {"photo.PNG", {{1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const FileSections shown =
        GalleryManager::getFilterArrayWithFilesArray_searchText(sample(), c.text);
    // Keeps the days apart, so that {{1}, {4}} is not mistaken for {{1, 4}}.
    QList<QList<qint64>> got;
    for (const FileSection &s : shown) {
      QList<qint64> ids;
      for (const FilesPtr &r : s.records)
        ids << r->m_fid;
      got << ids;
    }
    EXPECT_EQ(got, c.expected);
  }
  // Kept in a variable because sample() makes new records at each call, and the pointer comparison
  // below needs the ones that were passed in.
  const FileSections input = sample();
  // A null search text filters nothing, so both days stay.
  EXPECT_EQ(GalleryManager::getFilterArrayWithFilesArray_searchText(input, QString()).size(), 2);
  const FileSections trip = GalleryManager::getFilterArrayWithFilesArray_searchText(input, "trip");
  EXPECT_EQ(trip[0].key, "Jan 02, 2026");
  EXPECT_EQ(trip[0].records[0], input[0].records[0]); // the same records
}

TEST(GallerySearch, SortIsStableInsideEachDay) {
  // Records 1 and 3 have the same time and must keep their order in both directions. Reversing the
  // ascending result 1, 3, 2 would give 2, 3, 1, which is not the expected descending order.
  FileSections s{
      {"d", {record(1, "a", 4, {}, 10), record(2, "b", 4, {}, 30), record(3, "c", 4, {}, 10)}}};
  auto ids = [](const FileSections &x) {
    QList<qint64> out;
    for (const FilesPtr &r : x[0].records)
      out << r->m_fid;
    return out;
  };
  EXPECT_EQ(ids(GalleryManager::getSortedArrayWithFilesArray_isAscending(s, false)),
            (QList<qint64>{2, 1, 3}));
  EXPECT_EQ(ids(GalleryManager::getSortedArrayWithFilesArray_isAscending(s, true)),
            (QList<qint64>{1, 3, 2}));
}

// ---------------------------------------------------------------- rules

TEST(NameTagRules, ChecksInOrderWithTheirMessages) {
  struct Case {
    bool reachable;
    QString name;
    QString tags;
    std::optional<QString> message;
  };
  const QString longTag(51, 'a');
  // 60 characters with a hyphen break the length rule and the character rule in a single tag,
  // which has a message of its own.
  const QString longHyphen = QString(59, 'a') + '-';
  // Tags are judged one by one and the first bad one decides: in "ok,a-b," plus the long tag, the
  // hyphen is reported, not the length and not both. An empty name passes.
  const Case cases[] = {
      {false, "ok", "a", NameTagRules::noInternetMessage()},
      {true, "bad/name", "a", NameTagRules::invalidNameMessage()},
      {true, "my photo (1)_$@&.-", "", std::nullopt},
      {true, "", "", std::nullopt},
      {true, "x", longTag, NameTagRules::tagTooLongMessage()},
      {true, "x", "a-b", NameTagRules::invalidTagCharactersMessage()},
      {true, "x", longHyphen, NameTagRules::tagCharactersAndLengthMessage()},
      {true, "x", "ok,a-b," + longTag, NameTagRules::invalidTagCharactersMessage()},
      {true, "x", "one,two_2,THREE", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE((c.name + " / " + c.tags).toStdString());
    EXPECT_EQ(NameTagRules::check(c.reachable, c.name, c.tags), c.message);
  }
  // Spelled out in full because the table above compares with the same functions and would follow
  // any change of wording.
  EXPECT_EQ(NameTagRules::invalidNameMessage(),
            "Invalid characters found in filename.\nInvalid characters: "
            "',|,\\,?,*,<,\",:,;,>,+,[,],~,%,#,!");
}

TEST(NameTagRules, TheNewNameKeepsTheExtensionAndAddsNoDotWithoutOne) {
  struct Case {
    QString typed, current, sent;
  };
  // Only the part after the last dot is the extension, so "report" typed over "report.final.pdf"
  // loses "final". A leading dot alone starts no extension: ".hidden" adds nothing.
  const Case cases[] = {
      {"my_photo", "photo.png", "my_photo.png"},
      {"photo 2", "photo.png", "photo 2.png"},
      {"report", "report.final.pdf", "report.pdf"},
      {"x", "README", "x"}, // no trailing dot
      {"x", ".hidden", "x"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(NameTagRules::newFileName(c.typed, c.current), c.sent) << c.current.toStdString();
  EXPECT_EQ(NameTagRules::nameWithoutExtension("photo.png"), "photo");
  EXPECT_EQ(NameTagRules::nameWithoutExtension("README"), "README");
}

// ---------------------------------------------------------------- paths

TEST(LocalCopies, ServerNamesNeverLeaveTheirFolder) {
  const QString docs = QDir(platform::Folders::documents()).absolutePath();
  // The names climb one level, climb two, hide the climb behind a folder and use a backslash. Each
  // must be reduced to its last part, x.png, directly inside the target folder.
  for (const QString &name : {QStringLiteral("../x.png"), QStringLiteral("../../etc/x.png"),
                              QStringLiteral("a/../../x.png"), QStringLiteral("..\\x.png")}) {
    SCOPED_TRACE(name.toStdString());
    const FilesPtr r = record(42, name);
    const QString history = LocalCopies::historyCopyPath(*r);
    ASSERT_FALSE(history.isEmpty());
    EXPECT_EQ(QFileInfo(history).absolutePath(), docs);
    EXPECT_EQ(QFileInfo(history).fileName(), "x.png");
    const QString download = LocalCopies::downloadedCopyPath(*r);
    ASSERT_FALSE(download.isEmpty());
    EXPECT_EQ(QFileInfo(download).absolutePath(),
              QDir(platform::Folders::downloads()).absolutePath());
  }
  // Nothing usable remains of "..", and the result is an empty path, so callers have to check for
  // that before they write.
  EXPECT_TRUE(LocalCopies::historyCopyPath(*record(1, "..")).isEmpty());
  EXPECT_EQ(QFileInfo(LocalCopies::historyCopyPath(*record(1, "a.gif", 4))).dir().dirName(),
            "AnnotateVideo");
  // The download name drops inner dots and puts the file id before the extension: report.final.pdf
  // with id 42 becomes reportfinal_42.pdf.
  EXPECT_EQ(
      QFileInfo(LocalCopies::downloadedCopyPath(*record(42, "report.final.pdf", 1))).fileName(),
      "reportfinal_42.pdf");
}

TEST(LocalCopies, TheSessionGoesOnlyToTheServiceHostAsAQueryItem) {
  auto withLink = [](const QString &link) {
    FilesPtr r = record(1, "a.png");
    r->m_storageUrl = link;
    return r;
  };
  // Every special character here has a meaning in a URL: a bare & would start another query item
  // and a bare # the fragment, cutting the token short.
  const QString token = "t&k=1 #";
  struct Case {
    QString link;
    QString expected;
  };
  // The session is added only if the scheme is https, host and port match, and the link has no
  // session item of its own. Otherwise the link comes back unchanged, apart from QUrl writing
  // scheme and host in lower case. Existing items such as a=1 stay in front.
  const Case cases[] = {
      {"https://svc.example:8443/files/1/download",
       "https://svc.example:8443/files/1/download?_tessel_session_id=t%26k%3D1%20%23"},
      {"https://storage.other/files/1", "https://storage.other/files/1"},
      {"https://svc.example:8443/f?tessel_session_id=own",
       "https://svc.example:8443/f?tessel_session_id=own"},
      {"https://svc.example:8443/f?a=1",
       "https://svc.example:8443/f?a=1&_tessel_session_id=t%26k%3D1%20%23"},
      // The service's own host, but in the clear: the session stays home.
      {"http://svc.example:8443/files/1/download", "http://svc.example:8443/files/1/download"},
      {"HTTP://SVC.example:8443/f?a=1", "http://svc.example:8443/f?a=1"},
  };
  for (const Case &c : cases) {
    const QUrl url = LocalCopies::downloadUrl(*withLink(c.link), "svc.example:8443", token);
    EXPECT_EQ(url.toString(QUrl::FullyEncoded), c.expected) << c.link.toStdString();
    // Decoding the added item must give back the exact token. A link with its own session uses the
    // key without the leading underscore, so this lookup finds nothing there.
    if (url.host() == "svc.example" && url.scheme() == "https")
      EXPECT_EQ(QUrlQuery(url).queryItemValue("_tessel_session_id", QUrl::FullyDecoded),
                c.link.contains("tessel_session_id=own") ? QString() : token);
  }
  EXPECT_FALSE(LocalCopies::downloadUrl(*withLink("not a url"), "svc", token).isValid());
}

TEST(LocalCopies, OnlyHttpsAddressesAreOpened) {
  EXPECT_TRUE(LocalCopies::openableWebUrl("https://h/s/1").isValid());
  // A refusal is an invalid URL, not an error. The last entry has no scheme and is refused like
  // the empty text.
  for (const char *bad : {"http://h/s/1", "file:///etc/passwd", "javascript:alert(1)", "", "h/s/1"})
    EXPECT_FALSE(LocalCopies::openableWebUrl(bad).isValid()) << bad;
}

TEST(TagStore, ReadsSetsAndIgnoresWhatIsNotOne) {
  auto &defaults = platform::UserDefaults::standard();
  // Unreadable bytes count as no tags. They are still stored when addTags runs, so adding has to
  // start from an empty set instead of failing.
  defaults.setValue(settings::tagsStored.key(), QByteArray("\x01garbage"));
  EXPECT_TRUE(TagStore::tags().isEmpty());
  TagStore::addTags({"b", " a ", "", "b"});
  // Blanks around a tag are trimmed, and empty and repeated tags are dropped.
  EXPECT_EQ(TagStore::tags(), (QStringList{"a", "b"}));
  TagStore::removeTags({"a", "zzz"});
  EXPECT_EQ(TagStore::tags(), QStringList{"b"});
  EXPECT_EQ(TagStore::split(" x, ,y,"), (QStringList{"x", "y"}));
  // The defaults outlive this test, so the key is removed to keep its tags from reaching another
  // one.
  defaults.remove(settings::tagsStored.key());
}

} // namespace

// ------------------------------------------------ the editor's name dialog

namespace {

QString dialogName(RenameAndTagWindowController *d) {
  return d->txtFileName->text();
}

} // namespace

TEST(EditorNameTagDialog, RefusedShareKeepsTheDialogOpenWithWhatWasTyped) {
  QWidget editor;
  editor.resize(400, 300);
  EditorNameTagDialog holder(&editor);
  QStringList saved;
  bool accept = false;
  NameTagDialog::Request request;
  request.mode = NameTagDialog::ShareCapture;
  request.parent = &editor;
  request.defaultName = "Korvel_17-12-2026-09-00-00";
  // The return value decides what happens to the dialog: false keeps it open, true closes it.
  // Capturing by reference lets the test change the answer between two attempts.
  request.save = [&](const QString &name, const QString &ext, const QString &tags) {
    saved << name + "|" + ext + "|" + tags;
    return accept;
  };
  holder.open(request);
  RenameAndTagWindowController *d = holder.dialog();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(dialogName(d), "Korvel_17-12-2026-09-00-00");
  d->txtFileName->setText("bad/name");
  d->saveTagsAction();
  // The bad name reaches the callback as typed, so refusing it is the callback's task here.
  // Extension and tags are empty, hence the two bars at the end.
  EXPECT_EQ(saved, QStringList{"bad/name||"});
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(dialogName(d), "bad/name");

  accept = true;
  d->txtFileName->setText("good name");
  d->saveTagsAction();
  EXPECT_EQ(saved.last(), "good name||");
  EXPECT_FALSE(d->isVisible());

  // Opened again, the same dialog comes back.
  holder.open(request);
  // The holder reuses its dialog, so the pointer taken before closing is still the current one.
  EXPECT_EQ(holder.dialog(), d);
  EXPECT_TRUE(d->isVisible());
}

TEST(EditorNameTagDialog, UnchangedEditSendsNothingAndClosesAndDialogsCentreOnTheEditorsScreen) {
  QWidget editor;
  auto record = std::make_shared<Files>();
  record->m_fid = 42;
  record->m_fileName = "shot.png";
  record->m_tags = "a,b";
  EditorNameTagDialog holder(&editor);
  NameTagDialog::Request request;
  request.mode = NameTagDialog::EditUploaded;
  request.parent = &editor;
  request.fileRecord = std::make_shared<GalleryFileRecord>(record);
  holder.open(request);
  RenameAndTagWindowController *d = holder.dialog();
  ASSERT_TRUE(d->isVisible());
  EXPECT_EQ(dialogName(d), "shot");
  // The name is given without its extension, as the dialog shows it. It and the tags equal the
  // record's, so the dialog closes and no service call is left in progress.
  holder.updateNameAndTagOnly_file_tags("shot", record, "a,b");
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(KorvelServiceProvider::sharedInstance()->NoIfCallsInProgress(), 0);

  // A screen to the left of and above the primary one.
  EXPECT_EQ(EditorNameTagDialog::centredOn(QRect(-1920, -200, 1920, 1080), QSize(400, 300)),
            QPoint(-1920 + 760, -200 + 390));
  // Half the spare room is added to the screen's own origin: (1280 - 400) / 2 = 440 across and
  // (800 - 300) / 2 = 250 down, giving (3000, 250). Without the origin the dialog would open on
  // the primary screen.
  EXPECT_EQ(EditorNameTagDialog::centredOn(QRect(2560, 0, 1280, 800), QSize(400, 300)),
            QPoint(2560 + 440, 250));
}
