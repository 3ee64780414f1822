// The video-site client against the stand-in: uploads list over all pages,
// resumable upload with progress, interruption, pause, resume and cancel,
// details and update, delete by id, sign-out.
#include "VideoSiteTestSupport.h"

#include "sharing/videosite/ResumableUpload.h"

#include <QJsonArray>
#include <QTest>

using testing_support::waitUntil;

namespace {

// Builds count entries with ids vid000, vid001 and so on, each seven hours older than the one
// before, so index 0 is the newest. A count of 123 spans 122 * 7 = 854 hours, a little over 35
// days, which gives the day grouping three or four videos on a full day. The LL suffix keeps the
// multiplication in 64 bits.
QJsonArray generatedVideos(int count, const QDateTime &newest) {
  QJsonArray out;
  for (int i = 0; i < count; ++i)
    out.append(QJsonObject{{"id", QStringLiteral("vid%1").arg(i, 3, 10, QChar('0'))},
                           {"title", QStringLiteral("Video %1").arg(i)},
                           {"publishedAt", newest.addSecs(-3600LL * 7 * i).toString(Qt::ISODate)}});
  return out;
}

// Adds up the records of every section. Lists arrive grouped by day, so sections.size() counts
// days and can't be compared with the number of videos added. An empty list gives 0.
int recordCount(const FileSections &sections) {
  int n = 0;
  for (const FileSection &s : sections)
    n += int(s.records.size());
  return n;
}

} // namespace

// Checks paging, day order and the reuse of the playlist id. 123 videos need pages of 50, 50 and
// 23, and the third request must carry the token PT100, for the position after the first 100
// entries.
TEST_F(VideoSiteTest, MoreThanFiftyUploadsArriveInOneList) {
  standin->addVideos(generatedVideos(123, QDateTime::currentDateTimeUtc()), true);
  ASSERT_TRUE(signIn());
  // There is no wait here, so the test relies on signIn() returning only once the first list has
  // reached the delegate. The other tests that read lists straight after signIn() rely on this
  // too.
  ASSERT_EQ(delegate.lists.size(), 1);
  EXPECT_EQ(recordCount(delegate.lists.first()), 123);
  EXPECT_EQ(recordCount(client->getYoutubeUploadVideos()), 123);
  // Three pages of at most 50, one channel lookup.
  const auto pages = standin->requestsTo("/youtube/v3/playlistItems");
  ASSERT_EQ(pages.size(), 3);
  EXPECT_EQ(pages[0].queryValue("maxResults"), "50");
  EXPECT_EQ(pages[0].queryValue("part"), "snippet,contentDetails");
  EXPECT_EQ(pages[2].queryValue("pageToken"), "PT100");
  EXPECT_EQ(standin->requestsTo("/youtube/v3/channels").size(), 1);
  // The channel lookup is followed by the category list of the user's region.
  ASSERT_TRUE(waitUntil(
      [&] { return standin->requestsTo("/youtube/v3/videoCategories").size() == 1; }, 5000));
  const auto categories = standin->requestsTo("/youtube/v3/videoCategories");
  EXPECT_EQ(categories[0].queryValue("part"), "snippet,id");
  EXPECT_EQ(categories[0].queryValue("regionCode"), YoutubeManager::categoryRegionCode());
  EXPECT_EQ(categories[0].status, 200);
  // Newest day first, every record a video-site record.
  const FileSections sections = delegate.lists.first();
  // The comparison is strict, so besides the order it proves that no day is split over two
  // neighbouring sections.
  for (int i = 1; i < sections.size(); ++i)
    EXPECT_GT(DaySections::dateForKey(sections[i - 1].key),
              DaySections::dateForKey(sections[i].key));
  EXPECT_EQ(sections.first().records.first()->m_youtube_video_id, "vid000");

  // A reload lists the known playlist without a second channel lookup.
  client->getYouTubeFiles();
  // The delegate appends each delivered list, so a size of 2 marks the arrival of the reload. The
  // channel count stays at 1 because the requests since sign-in were not cleared.
  ASSERT_TRUE(waitUntil([&] { return delegate.lists.size() == 2; }, 20000));
  EXPECT_EQ(standin->requestsTo("/youtube/v3/channels").size(), 1);
}

TEST_F(VideoSiteTest, ThreeVideosOnOneDayMakeOneSection) {
  // Noon local time leaves room on both sides: the videos fall at 11:00, 12:00 and 13:00 of one
  // local day, whatever time the test runs. Times near the current moment could straddle midnight
  // and make two sections. The dates are sent in UTC while the expected key comes from local noon,
  // so grouping by the local day is covered.
  const QDateTime noon = QDateTime(QDate::currentDate().addDays(-2), QTime(12, 0));
  standin->addVideos(
      {QJsonObject{
           {"id", "one"}, {"title", "1"}, {"publishedAt", noon.toUTC().toString(Qt::ISODate)}},
       QJsonObject{{"id", "two"},
                   {"title", "2"},
                   {"publishedAt", noon.addSecs(3600).toUTC().toString(Qt::ISODate)}},
       QJsonObject{{"id", "three"},
                   {"title", "3"},
                   {"publishedAt", noon.addSecs(-3600).toUTC().toString(Qt::ISODate)}}},
      true);
  ASSERT_TRUE(signIn());
  ASSERT_EQ(delegate.lists.first().size(), 1);
  EXPECT_EQ(delegate.lists.first().first().records.size(), 3);
  EXPECT_EQ(delegate.lists.first().first().key, DaySections::keyForDate(noon));
}

// Covers two ways a reload can go wrong: a site that keeps failing ends in an empty list, and an
// expired access token is renewed without a new sign-in. Each step waits for one more entry in
// delegate.lists, so the steps must stay in this order.
TEST_F(VideoSiteTest, AFailedListReportsAnEmptyListAndAnExpiredTokenIsRefreshed) {
  standin->addVideos(generatedVideos(60, QDateTime::currentDateTimeUtc()), true);
  ASSERT_TRUE(signIn());
  // The second page keeps failing: the list arrives empty, after retries.
  testing_support::Fault f;
  f.status = 503;
  // A count of -1 keeps the fault in force through every retry, until clearFaults() removes it.
  f.count = -1;
  standin->injectFault("/youtube/v3/playlistItems", f);
  client->getYouTubeFiles();
  ASSERT_TRUE(waitUntil([&] { return delegate.lists.size() == 2; }, 20000));
  EXPECT_TRUE(delegate.lists[1].isEmpty());
  // The 2 are the pages of 50 and 10 videos fetched at sign-in. The 3 are the attempts of the
  // failing reload, which gives up without getting past its first page.
  EXPECT_EQ(standin->requestsTo("/youtube/v3/playlistItems").size(), 2 + 3);
  standin->clearFaults();

  standin->expireAccessTokens();
  // Drops the token request made at sign-in, so the single /token request found below can only
  // come from the reload.
  standin->clearRequests();
  client->getYouTubeFiles();
  ASSERT_TRUE(waitUntil([&] { return delegate.lists.size() == 3; }, 20000));
  EXPECT_EQ(recordCount(delegate.lists[2]), 60);
  const auto tokens = standin->requestsTo("/token");
  ASSERT_EQ(tokens.size(), 1);
  EXPECT_TRUE(tokens.first().body.contains("grant_type=refresh_token"));
}

class VideoSiteUploadTest : public VideoSiteTest {
protected:
  void SetUp() override {
    VideoSiteTest::SetUp();
    // The offsets and byte limits in the tests below are worked out from this chunk size, so a
    // change here must be made there too. It is set before any upload starts.
    platform::UserDefaults::standard().setValue("YoutubeUploadChunkBytes", 256 * 1024);
    movie = makeMovie(dir.path());
    // A failed ASSERT in SetUp() makes GoogleTest skip the test body but still run TearDown(), so
    // the setting written above is removed in that case as well.
    ASSERT_FALSE(movie.isEmpty());
    QFile f(movie);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    sha = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    size = f.size();
    ASSERT_TRUE(signIn());
  }
  // The standard defaults are shared by the whole process, so a chunk size left behind could
  // change uploads in later tests.
  void TearDown() override {
    platform::UserDefaults::standard().remove("YoutubeUploadChunkBytes");
    VideoSiteTest::TearDown();
  }
  // Starts an upload with a fixed title, description and privacy status and an empty category.
  // Tags are passed as one comma-separated text. It doesn't wait for the end; callers wait on
  // delegate.uploadEnds() or on the session address.
  void upload(const QString &tags = {}) {
    client->uploadVideoFile_fileUrl_description_tags_category_privacyStatus(
        "Generated movie", QUrl::fromLocalFile(movie), "This video is captured using Korvel.", tags,
        {}, "unlisted");
  }
  // The stand-in's video made from the upload.
  QJsonObject uploaded() {
    // The success report carries a watch link, and its v parameter is the video id. value(0)
    // yields an empty string when nothing succeeded, so callers assert on uploadSuccess first to
    // get a clear failure.
    const QString link = delegate.uploadSuccess.value(0);
    return standin->video(QUrlQuery(QUrl(link)).queryItemValue("v"));
  }

  // The directory and the movie in it are deleted with the fixture object, after TearDown(), so
  // the file exists for as long as a test can be uploading it.
  QTemporaryDir dir;
  QString movie;
  QByteArray sha;
  qint64 size = 0;
};

TEST_F(VideoSiteUploadTest, AGeneratedMovieUploadsWithProgressAndResumesAfterAnInterruption) {
  // The connection drops 100 KB into the second chunk; the client asks
  // the site what it holds and sends the rest from there.
  upload("a,b");
  // The first progress report shows that the upload is under way. Setting the cut earlier could
  // make it hit the first chunk, and the offset expected below would no longer fit.
  ASSERT_TRUE(waitUntil([&] { return !delegate.progress.isEmpty(); }, 20000));
  standin->cutNextUploadAfter(100 * 1024);
  ASSERT_TRUE(waitUntil([&] { return delegate.uploadEnds() > 0; }, 60000));
  ASSERT_EQ(delegate.uploadSuccess.size(), 1) << delegate.uploadFailed.value(0).toStdString();

  const QJsonObject video = uploaded();
  EXPECT_EQ(video.value("sha256").toString().toLatin1(), sha);
  EXPECT_EQ(video.value("size").toInteger(), size);
  EXPECT_EQ(video.value("contentType").toString(), "video/mp4");
  EXPECT_EQ(video.value("snippet").toObject().value("title").toString(), "Generated movie");
  EXPECT_EQ(video.value("snippet").toObject().value("tags").toArray(), (QJsonArray{"a", "b"}));
  EXPECT_EQ(video.value("status").toObject().value("privacyStatus").toString(), "unlisted");
  EXPECT_TRUE(
      delegate.uploadSuccess.first().startsWith(standin->baseUrl().toString() + "/watch?v="));

  // Progress rose to the whole size; the interruption was followed by a
  // status query ("bytes */total") and the rest went from the held offset.
  EXPECT_EQ(delegate.progress.last(), qMakePair(quint64(size), quint64(size)));
  const auto puts = standin->requestsTo("/upload/youtube/v3/videos");
  QStringList ranges;
  for (const auto &r : puts)
    if (r.method == "PUT")
      ranges.append(r.header("Content-Range"));
  const QString ask = "bytes */" + QString::number(size);
  ASSERT_TRUE(ranges.contains(ask)) << ranges.join(" | ").toStdString();
  // If the status query were the last request, value() would give an empty string and the check
  // below would fail instead of reading past the end. The expected offset is 262144 + 102400 =
  // 364544, so the range must start with "bytes 364544-": the part of the cut chunk that arrived
  // is not sent again.
  const QString afterAsk = ranges.value(ranges.indexOf(ask) + 1);
  EXPECT_TRUE(afterAsk.startsWith(QStringLiteral("bytes %1-").arg(256 * 1024 + 100 * 1024)))
      << afterAsk.toStdString();
  // A finished upload gives up its session address. A non-empty address would mean there is still
  // a session to carry on with.
  EXPECT_EQ(client->uploadLocationURL(), QUrl());
}

// Pausing must silence the client without ending the upload, and resuming must first ask the site
// for its offset. The chunks are slowed so that the upload is still running when the pause comes.
TEST_F(VideoSiteUploadTest, PauseStopsSendingAndResumeCarriesOnFromWhatTheSiteHolds) {
  slowUploadChunks(300);
  upload();
  // A valid location means the upload session is open, so pausing from here on leaves something to
  // resume.
  ASSERT_TRUE(waitUntil([&] { return client->uploadLocationURL().isValid(); }, 20000));
  client->resumeCurrentUpload(); // not paused: nothing happens
  client->pauseCurrentUpload();
  EXPECT_TRUE(client->isUploadPaused());
  // A chunk already on its way when the pause was called may still be recorded. This wait lets it
  // settle, and only the 500 ms after clearRequests() count as the silent period.
  QTest::qWait(800);
  standin->clearRequests();
  QTest::qWait(500);
  EXPECT_TRUE(standin->requestsTo("/upload/youtube/v3/videos").isEmpty());
  EXPECT_EQ(delegate.uploadEnds(), 0);
  standin->clearFaults();
  client->resumeCurrentUpload();
  EXPECT_FALSE(client->isUploadPaused());
  ASSERT_TRUE(waitUntil([&] { return delegate.uploadEnds() > 0; }, 60000));
  ASSERT_EQ(delegate.uploadSuccess.size(), 1) << delegate.uploadFailed.value(0).toStdString();
  EXPECT_EQ(uploaded().value("sha256").toString().toLatin1(), sha);
  // The record was cleared during the pause, so its first entry is the first request after the
  // resume. It must be the status query, since the client can't know how much of the interrupted
  // chunk was kept.
  const auto after = standin->requestsTo("/upload/youtube/v3/videos");
  ASSERT_FALSE(after.isEmpty());
  EXPECT_EQ(after.first().header("Content-Range"), "bytes */" + QString::number(size));
}

// Restarting in the middle of an upload must keep the same session address and finish with the
// right content. Without a session the call does nothing.
TEST_F(VideoSiteUploadTest, RestartCarriesOnInTheHeldUploadSession) {
  client->restartUpload(); // no session held: nothing happens
  EXPECT_FALSE(client->isUploading());
  slowUploadChunks(200);
  upload();
  ASSERT_TRUE(waitUntil([&] { return client->uploadLocationURL().isValid(); }, 20000));
  const QUrl session = client->uploadLocationURL();
  QTest::qWait(300);
  standin->clearFaults();
  client->restartUpload();
  EXPECT_EQ(client->uploadLocationURL(), session);
  ASSERT_TRUE(waitUntil([&] { return delegate.uploadEnds() > 0; }, 60000));
  ASSERT_EQ(delegate.uploadSuccess.size(), 1) << delegate.uploadFailed.value(0).toStdString();
  EXPECT_EQ(uploaded().value("sha256").toString().toLatin1(), sha);
  // One session only: the restart asked it what it held.
  int opened = 0;
  // A POST opens a session, while chunks and status queries go out as PUT. The comparison adds 1
  // for each POST, so a total of 1 shows that the restart opened no second session.
  for (const auto &r : standin->requestsTo("/upload/youtube/v3/videos"))
    opened += r.method == "POST";
  EXPECT_EQ(opened, 1);
}

// Cancelling ends the upload with neither a success nor a failure report, while a file that can't
// be read gives a failure. uploadEnds() staying at 0 covers both kinds of report.
TEST_F(VideoSiteUploadTest, CancelStopsWithoutAReportAndAMissingFileIsReported) {
  client->stopCurrentUpload(); // nothing running: nothing happens
  slowUploadChunks(400);
  upload();
  ASSERT_TRUE(waitUntil([&] { return client->uploadLocationURL().isValid(); }, 20000));
  client->stopCurrentUpload();
  EXPECT_FALSE(client->isUploading());
  // Leaves time for a late answer to turn into a report or a finished video before the checks
  // below.
  QTest::qWait(1200);
  EXPECT_EQ(delegate.uploadEnds(), 0);
  // The emptiness test comes first because first() must not be called on an empty array.
  EXPECT_TRUE(standin->videos().isEmpty() ||
              standin->videos().first().toObject().value("snippet").toObject().value("title") !=
                  "Generated movie");

  client->uploadVideoFile_fileUrl_description_tags_category_privacyStatus(
      "Gone", QUrl::fromLocalFile(dir.path() + "/missing.mp4"), {}, {}, {}, "public");
  // There is no wait here: the missing file is reported before the upload call returns. The count
  // of 1 also shows that the cancelled upload above added no failure.
  ASSERT_EQ(delegate.uploadFailed.size(), 1);
  EXPECT_TRUE(delegate.uploadFailed.first().contains("missing.mp4"));
}

// A site that answers every chunk with "308, Range: bytes=0-0" never lets
// the upload move: after a bounded number of such answers, with the site
// asked where it stands in between, the upload ends with a clear error.
TEST_F(VideoSiteUploadTest, AnswersThatNeverMoveTheUploadEndItWithAnError) {
  testing_support::Fault stuck;
  stuck.status = 308;
  // This range says the site holds byte 0 only, so the next chunk must start at offset 1.
  stuck.headers = QJsonObject{{"Range", "bytes=0-0"}};
  // Limits the fault to PUT, so the POST that opens the session still succeeds and the upload
  // reaches the sending stage.
  stuck.method = "PUT";
  stuck.count = -1;
  standin->injectFault("/upload/youtube/v3/videos", stuck);
  upload();
  ASSERT_TRUE(waitUntil([&] { return delegate.uploadEnds() > 0; }, 30000));
  ASSERT_EQ(delegate.uploadFailed.size(), 1);
  EXPECT_TRUE(delegate.uploadFailed.first().startsWith("The video site stopped taking the movie"))
      << delegate.uploadFailed.first().toStdString();
  QStringList ranges;
  for (const auto &r : standin->requestsTo("/upload/youtube/v3/videos"))
    if (r.method == "PUT")
      ranges.append(r.header("Content-Range"));
  // The first chunk moved it by one byte; every later answer did not.
  ASSERT_EQ(ranges.size(), 1 + ResumableUpload::kMaxStalledAnswers)
      << ranges.join(" | ").toStdString();
  EXPECT_TRUE(ranges[0].startsWith("bytes 0-"));
  // Each chunk that did not move it is followed by a status query.
  const QString ask = "bytes */" + QString::number(size);
  // Walks the entries after the first in pairs of chunk and query. The condition i + 1 < size
  // keeps the second index in range if the limit is odd and the last chunk has no query after it.
  for (qsizetype i = 1; i + 1 < ranges.size(); i += 2) {
    EXPECT_TRUE(ranges[i].startsWith("bytes 1-")) << ranges[i].toStdString();
    EXPECT_EQ(ranges[i + 1], ask);
  }
  QTest::qWait(500);
  // The extra request is the POST that opened the session, which ranges leaves out.
  EXPECT_EQ(standin->requestsTo("/upload/youtube/v3/videos").size(), ranges.size() + 1)
      << "nothing more is sent after the error";
}

// A site that takes one byte of every chunk moves the upload each time, but
// would have the whole movie sent over and over: the upload ends once the
// site has kept only a small part of what the last chunks carried.
TEST_F(VideoSiteUploadTest, ASiteThatKeepsOneByteAChunkEndsTheUploadWithAnError) {
  // Every answer moves the offset by one byte, so the limit on answers without movement doesn't
  // apply. This test reaches the separate check on how much of the sent data the site keeps.
  standin->keepPerUploadChunk(1);
  upload();
  ASSERT_TRUE(waitUntil([&] { return delegate.uploadEnds() > 0; }, 30000));
  standin->keepPerUploadChunk(0);
  ASSERT_EQ(delegate.uploadFailed.size(), 1);
  EXPECT_TRUE(delegate.uploadFailed.first().startsWith("The video site stopped taking the movie"))
      << delegate.uploadFailed.first().toStdString();
  qint64 sent = 0;
  int chunks = 0;
  // Status queries are also PUT requests but carry no movie data, so they are left out of both the
  // chunk count and the byte total.
  for (const auto &r : standin->requestsTo("/upload/youtube/v3/videos"))
    if (r.method == "PUT" && !r.header("Content-Range").startsWith("bytes */")) {
      ++chunks;
      sent += r.bodySize;
    }
  EXPECT_EQ(chunks, ResumableUpload::kAcknowledgedWindow);
  // Upper bound for the wasted traffic: the window's number of chunks at 256 KB each.
  EXPECT_LE(sent, qint64(ResumableUpload::kAcknowledgedWindow) * 256 * 1024);
  const QJsonArray held = standin->uploads();
  ASSERT_FALSE(held.isEmpty());
  // One byte was kept per chunk, so the bytes held equal the number of chunks sent.
  EXPECT_EQ(held.last().toObject().value("received").toInteger(),
            ResumableUpload::kAcknowledgedWindow);
  QTest::qWait(300);
  EXPECT_EQ(delegate.uploadEnds(), 1);
}

// A refusal when the session is opened must reach the user with the message text taken out of the
// JSON error body, not as raw JSON or a bare status code.
TEST_F(VideoSiteUploadTest, AnUploadTheSiteRefusesIsReportedWithItsReason) {
  testing_support::Fault refuse;
  refuse.status = 403;
  refuse.body =
      R"({"error":{"code":403,"message":"The user has exceeded the number of videos they may upload."}})";
  refuse.method = "POST";
  standin->injectFault("/upload/youtube/v3/videos", refuse);
  upload();
  ASSERT_TRUE(waitUntil([&] { return delegate.uploadEnds() > 0; }, 20000));
  ASSERT_EQ(delegate.uploadFailed.size(), 1);
  EXPECT_EQ(delegate.uploadFailed.first(),
            "The user has exceeded the number of videos they may upload.");
}

// Sends tags through setTags(), an update and a fresh fetch, first with three tags and then with
// none. The second round starts from a video that has tags, so it shows that they can be removed
// again.
TEST_F(VideoSiteTest, UpdatedTagsRoundTripAndClearedTagsSendAnEmptyList) {
  const QString id =
      standin->addVideos({QJsonObject{{"title", "Tagged"}, {"tags", QJsonArray{"x"}}}}, true)
          .first();
  ASSERT_TRUE(signIn());
  // Fetches the video anew and returns it. Old details are cleared first, or the wait would end at
  // once on the previous answer. EXPECT is used because an ASSERT can't return from a lambda that
  // returns a value; on a timeout value(0) gives a default video.
  const auto fetch = [&] {
    delegate.details.clear();
    client->getYoutubeVideoDetails(Files{.m_youtube_video_id = id});
    EXPECT_TRUE(waitUntil([&] { return !delegate.details.isEmpty(); }, 20000));
    return delegate.details.value(0);
  };
  YoutubeVideo video = fetch();
  ASSERT_EQ(video.identifier(), id);
  for (const QString &tags : {QStringLiteral("a,b,c"), QString()}) {
    SCOPED_TRACE(tags.toStdString());
    video.setTags(VideoSiteText::splitTags(tags));
    // The title includes the tags, so it differs in each round and the success report can be
    // matched to its own update.
    video.setTitle("Renamed " + tags);
    delegate.updateSuccess.clear();
    client->updateVideoWithVideoObject(video);
    ASSERT_TRUE(waitUntil([&] { return !delegate.updateSuccess.isEmpty(); }, 20000))
        << delegate.updateFailed.value(0).toStdString();
    EXPECT_EQ(delegate.updateSuccess.first(), "Renamed " + tags);
    // The next round edits the video as the site now holds it, not the local copy that was just
    // sent.
    video = fetch();
    EXPECT_EQ(video.tags(), VideoSiteText::splitTags(tags));
  }
  const auto puts = standin->requestsTo("/youtube/v3/videos");
  // Detail requests go to the same path and one follows each update, so the last entry need not be
  // a PUT. Searching from the end finds the update of the second round, the one with cleared tags.
  const QJsonObject lastPut = [&] {
    for (auto it = puts.rbegin(); it != puts.rend(); ++it)
      if (it->method == "PUT")
        return it->jsonBody();
    return QJsonObject();
  }();
  EXPECT_EQ(lastPut.value("snippet").toObject().value("tags").toArray(), QJsonArray());
}

// Failures come in two ways. An empty video or one without an id is reported before the call
// returns, so those checks don't wait. An unknown id is only found out by asking the site, so
// those checks wait.
TEST_F(VideoSiteTest, DetailAndUpdateFailuresAreReported) {
  ASSERT_TRUE(signIn());
  client->getYoutubeVideoDetails(Files{.m_youtube_video_id = "nosuchvideo"});
  ASSERT_TRUE(waitUntil([&] { return !delegate.detailFailed.isEmpty(); }, 20000));
  EXPECT_EQ(delegate.detailFailed.first(), "The video was not found on YouTube.");
  client->getYoutubeVideoDetails(Files{});
  EXPECT_EQ(delegate.detailFailed.size(), 2);
  client->updateVideoWithVideoObject(YoutubeVideo());
  ASSERT_EQ(delegate.updateFailed.size(), 1);
  // This video has an id, title, category and privacy status, so it gets past the client's own
  // check and is turned down by the site.
  YoutubeVideo ghost(QJsonObject{{"id", "ghost"},
                                 {"snippet", QJsonObject{{"title", "G"}, {"categoryId", "22"}}},
                                 {"status", QJsonObject{{"privacyStatus", "public"}}}});
  client->updateVideoWithVideoObject(ghost);
  ASSERT_TRUE(waitUntil([&] { return delegate.updateFailed.size() == 2; }, 20000));
  EXPECT_TRUE(delegate.updateFailed[1].contains("cannot be found"));
}

// The position in a filtered list differs from the position in the full one: index 0 among the
// dogs is dog1, while index 0 of the whole list is cat1. Deletion goes by video id, so the filter
// can't redirect it to another video.
TEST_F(VideoSiteTest, DeleteWhileASearchFilterIsActiveDeletesTheChosenVideo) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QStringList ids = standin->addVideos(
      {QJsonObject{{"id", "cat1"}, {"title", "Cats"}, {"publishedAt", now.toString(Qt::ISODate)}},
       QJsonObject{{"id", "dog1"},
                   {"title", "Dogs"},
                   {"publishedAt", now.addSecs(-60).toString(Qt::ISODate)}},
       QJsonObject{{"id", "dog2"},
                   {"title", "More dogs"},
                   {"publishedAt", now.addSecs(-120).toString(Qt::ISODate)}}},
      true);
  ASSERT_TRUE(signIn());
  // The gallery's search for "dogs" shows two records; the user deletes the
  // first one shown (index 0 of the filtered list).
  QList<FilesPtr> shown;
  for (const FileSection &s : client->getYoutubeUploadVideos())
    for (const FilesPtr &r : s.records)
      if (r->m_fileName.contains("dogs", Qt::CaseInsensitive))
        shown.append(r);
  ASSERT_EQ(shown.size(), 2);
  client->deleteYoutubeUploadVideoWithId(shown.first()->m_youtube_video_id);
  ASSERT_TRUE(waitUntil([&] { return !delegate.deleteSuccess.isEmpty(); }, 20000));
  EXPECT_EQ(delegate.deleteSuccess.first(), "Dogs");
  EXPECT_TRUE(standin->video("dog1").isEmpty());
  EXPECT_FALSE(standin->video("cat1").isEmpty());
  EXPECT_FALSE(standin->video("dog2").isEmpty());
  // A section of -1 means the id is not in the list. The test asks for no reload in between, so
  // the client must have taken the deleted video out of the list it holds.
  EXPECT_EQ(DaySections::findVideo(client->getYoutubeUploadVideos(), "dog1").section, -1);
  EXPECT_NE(DaySections::findVideo(client->getYoutubeUploadVideos(), "cat1").section, -1);

  client->deleteYoutubeUploadVideoWithId("dog1"); // gone already
  ASSERT_TRUE(waitUntil([&] { return !delegate.deleteFailed.isEmpty(); }, 20000));
  EXPECT_TRUE(delegate.deleteFailed.first().contains("cannot be found"));
  // The failed second delete must leave the remaining two records, cat1 and dog2, in place.
  EXPECT_EQ(client->getYoutubeUploadVideos().first().records.size(), 2);
}

// The list, the playlist id and the stored authorization are first shown to exist, so that finding
// them gone after sign-out means something.
TEST_F(VideoSiteTest, SignOutForgetsTheAccountItsListAndItsPlaylist) {
  standin->addVideos(generatedVideos(3, QDateTime::currentDateTimeUtc()), true);
  ASSERT_TRUE(signIn());
  ASSERT_FALSE(client->getYoutubeUploadVideos().isEmpty());
  ASSERT_FALSE(client->uploadsPlaylistId().isEmpty());
  ASSERT_TRUE(platform::Keychain::shared().read("org.korvel.Korvel", "Korvel YouTube Auth"));
  client->signoutYoutube();
  EXPECT_FALSE(client->isYoutubeSignedIn());
  // A null string, not just an empty one, stands for no account.
  EXPECT_TRUE(client->signedInUsername().isNull());
  EXPECT_TRUE(client->getYoutubeUploadVideos().isEmpty());
  EXPECT_TRUE(client->uploadsPlaylistId().isEmpty());
  EXPECT_FALSE(platform::Keychain::shared().read("org.korvel.Korvel", "Korvel YouTube Auth"));
  // A new client starts signed out; the next list opens the browser again
  // and looks the channel up anew.
  EXPECT_FALSE(YoutubeManager().isYoutubeSignedIn());
  // Clears the requests of the first sign-in, so the one channel lookup counted below belongs to
  // the second. It shows that the playlist id was really forgotten. The browser's record is not
  // cleared, so it must show two openings, one for each sign-in.
  standin->clearRequests();
  delegate.lists.clear();
  ASSERT_TRUE(signIn());
  EXPECT_EQ(browser->opened.size(), 2);
  EXPECT_EQ(standin->requestsTo("/youtube/v3/channels").size(), 1);
}

// A second manager, created while the first still exists, must know the account from the stored
// authorization alone, without a signIn() call of its own.
TEST_F(VideoSiteTest, AStoredAuthorizationSignsANewClientIn) {
  ASSERT_TRUE(signIn());
  YoutubeManager second;
  EXPECT_EQ(second.signedInUsername(), testing_support::VideoSiteStandin::userEmail());
  const auto stored = platform::Keychain::shared().read("org.korvel.Korvel", "Korvel YouTube Auth");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->contains("refresh_token"));
  // Nothing of it in the settings file.
  platform::UserDefaults::standard().synchronize();
  // Reads the settings file from disk as raw bytes, so the search doesn't depend on the key a
  // token might be stored under. The synchronize() call before it is needed so that pending values
  // are in the file.
  QFile settings(platform::UserDefaults::standard().fileName());
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  const QByteArray text = settings.readAll();
  EXPECT_FALSE(text.contains("ya29.standin-"));
  EXPECT_FALSE(text.contains("1//standin-"));
}
