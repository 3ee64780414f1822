// Video records and day sections made from the site's playlist items, the
// text rules of ids, tags and links, and the upload's MIME type.
#include "sharing/Files.h"
#include "sharing/YoutubeManager.h"
#include "sharing/videosite/VideoSiteAuth.h"
#include "sharing/videosite/VideoSiteSettings.h"

#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Feeds hand-built playlist items to the record and day-section makers and compares the results,
// with no server or window involved. item() builds the nested JSON that getFileObjectFrom and
// sectionsFromPlaylistItems read, localAt() supplies its publishing time, and ids() reduces a
// section to its video ids so that order can be compared. The remaining tests run tables through
// the text helpers, remove records from sections, and check PKCE and token answers. The watch page
// setting is shared by the whole process, so the tests that depend on it set it first.
QJsonObject item(const QString &id, const QString &title, const QString &published,
                 const QString &thumb = QStringLiteral("https://i.example/vi/x/default.jpg")) {
  return QJsonObject{
      {"snippet", QJsonObject{{"title", title},
                              {"publishedAt", published},
                              {"thumbnails", QJsonObject{{"default", QJsonObject{{"url", thumb}}}}},
                              {"resourceId", QJsonObject{{"videoId", id}}}}}};
}

// A local time on a given day, as the site's UTC text.
QString localAt(int y, int m, int d, int h) {
  // The hour is given in local time and converted, because sections follow the local day. At
  // UTC+2, 1:00 on 4 March becomes 23:00 on 3 March in the text, yet the expected day stays 4
  // March.
  return QDateTime(QDate(y, m, d), QTime(h, 0)).toUTC().toString(Qt::ISODate);
}

QStringList ids(const FileSection &s) {
  QStringList out;
  for (const FilesPtr &r : s.records)
    out.append(r->m_youtube_video_id);
  return out;
}

} // namespace

TEST(VideoSiteRecords, ThreeVideosOfOneDayMakeOneSectionInAnswerOrder) {
  // The hours 9, 18 and 1 neither rise nor fall, so the expected aaa, bbb, ccc can come from the
  // answer order but not from a sort by time.
  const QJsonArray items{item("aaa", "A", localAt(2026, 3, 4, 9)),
                         item("bbb", "B", localAt(2026, 3, 4, 18)),
                         item("ccc", "C", localAt(2026, 3, 4, 1))};
  const FileSections sections = YoutubeManager::sectionsFromPlaylistItems(items);
  ASSERT_EQ(sections.size(), 1);
  // The key is made from noon, when none of the videos was published: it has to depend on the day
  // alone.
  EXPECT_EQ(sections[0].key, DaySections::keyForDate(QDateTime(QDate(2026, 3, 4), QTime(12, 0))));
  EXPECT_EQ(ids(sections[0]), (QStringList{"aaa", "bbb", "ccc"}));
}

TEST(VideoSiteRecords, DaysAreOrderedNewestFirstWhateverTheAnswerOrder) {
  // The two videos of 1 February are separated by one of another day, so grouping must find a
  // section made earlier and not just compare neighbours.
  const QJsonArray items{
      item("old", "O", localAt(2025, 12, 31, 10)), item("new", "N", localAt(2026, 2, 1, 10)),
      item("mid", "M", localAt(2026, 1, 15, 10)), item("new2", "N2", localAt(2026, 2, 1, 8))};
  const FileSections sections = YoutubeManager::sectionsFromPlaylistItems(items);
  ASSERT_EQ(sections.size(), 3);
  EXPECT_EQ(ids(sections[0]), (QStringList{"new", "new2"}));
  EXPECT_EQ(ids(sections[1]), QStringList{"mid"});
  EXPECT_EQ(ids(sections[2]), QStringList{"old"});
  EXPECT_TRUE(YoutubeManager::sectionsFromPlaylistItems({}).isEmpty());
}

TEST(VideoSiteRecords, RecordFields) {
  platform::UserDefaults::standard().setValue("YoutubeWatchPageURL", "https://watch.example/watch");
  const FilesPtr r =
      YoutubeManager::getFileObjectFrom(item("-42abc", "My movie", localAt(2026, 5, 6, 23)));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->m_fileName, "My movie");
  EXPECT_EQ(r->m_youtube_video_id, "-42abc");
  // The id's leading number, sign included, becomes m_fid, while the full text stays in
  // m_youtube_video_id.
  EXPECT_EQ(r->m_fid, -42);
  EXPECT_EQ(r->m_docType, 5);
  // The time of day is dropped after the conversion to local time. At UTC-5 the published text
  // already reads 04:00 on 7 May, and the date must still be 6 May.
  EXPECT_EQ(r->m_date, QDateTime(QDate(2026, 5, 6), QTime(0, 0)));
  EXPECT_EQ(r->m_previewURL, "https://i.example/vi/x/default.jpg");
  EXPECT_EQ(r->m_publicUrl, "https://watch.example/watch?v=-42abc");
  EXPECT_TRUE(r->m_tags.isEmpty());
  EXPECT_EQ(r->m_fileSize, 0);
}

TEST(VideoSiteRecords, OnlyHttpsThumbnailsAndWatchLinksAreUsed) {
  auto &defaults = platform::UserDefaults::standard();
  defaults.setValue("YoutubeWatchPageURL", "https://watch.example/watch");
  // Plain http, a script, a local file, https with a user name and password, and an empty address
  // each lose the preview, but the record itself is still made.
  for (const char *thumb : {"http://i.example/a.jpg", "javascript:alert(1)", "file:///etc/passwd",
                            "https://user:pw@i.example/a.jpg", ""}) {
    const FilesPtr r =
        YoutubeManager::getFileObjectFrom(item("abc", "T", localAt(2026, 1, 1, 1), thumb));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->m_previewURL.isEmpty()) << thumb;
  }
  // An id that could change the link's meaning makes no link (and no record).
  EXPECT_FALSE(YoutubeManager::getFileObjectFrom(item("a&b=c", "T", localAt(2026, 1, 1, 1))));
  // Without an id or a readable date there is no record at all, unlike a bad thumbnail, which
  // costs just the picture.
  EXPECT_FALSE(YoutubeManager::getFileObjectFrom(item("", "T", localAt(2026, 1, 1, 1))));
  EXPECT_FALSE(YoutubeManager::getFileObjectFrom(item("abc", "T", "not a date")));
  // A configured page that is not https gives no link; it does not fall back to the built-in page.
  // That one applies once the setting is removed.
  defaults.setValue("YoutubeWatchPageURL", "http://watch.example/watch");
  EXPECT_TRUE(VideoSiteText::watchPageAddress("abc").isEmpty());
  defaults.remove("YoutubeWatchPageURL");
  EXPECT_EQ(VideoSiteText::watchPageAddress("abc"), "https://www.youtube.com/watch?v=abc");
}

// Reading stops at the first character that is not a digit, after an optional sign; no digits give
// 0. Leading zeros stay decimal, so 0042 is 42, and a twenty-digit number stops at the largest
// qint64 instead of wrapping round.
TEST(VideoSiteRecords, LeadingNumberOfVideoIds) {
  const struct {
    const char *id;
    qint64 value;
  } cases[] = {
      {"dQw4w9WgXcQ", 0}, {"123abc", 123}, {"-77x", -77}, {"+5", 5},
      {"-", 0},           {"0042", 42},    {"", 0},       {"99999999999999999999", INT64_MAX}};
  for (const auto &c : cases)
    EXPECT_EQ(VideoSiteText::leadingNumber(c.id), c.value) << c.id;
}

// The space in "a, b" belongs to the second tag. A lone comma gives an empty list, not two empty
// tags.
TEST(VideoSiteRecords, TagsSplitAtCommasWithoutTrimming) {
  const struct {
    const char *text;
    QStringList tags;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}}, {"a, b", {"a", " b"}}, {"", {}}, {",", {}}, {"solo", {"solo"}}};
  for (const auto &c : cases)
    EXPECT_EQ(VideoSiteText::splitTags(c.text), c.tags) << c.text;
}

TEST(VideoSiteRecords, MimeTypeFallsBackToMp4) {
  const struct {
    const char *name;
    const char *mime;
  } cases[] = {{"movie.mp4", "video/mp4"},
               {"clip.mov", "video/quicktime"},
               {"noextension", "video/mp4"},
               {"odd.zzqq", "video/mp4"}};
  for (const auto &c : cases)
    EXPECT_EQ(YoutubeManager::MIMETypeForFilename_defaultMIMEType(c.name, "video/mp4"), c.mime)
        << c.name;
}

TEST(VideoSiteRecords, DeleteByIdDropsAnEmptiedDayAndKeepsTheOthersInPlace) {
  FileSections sections = YoutubeManager::sectionsFromPlaylistItems(
      {item("a1", "A1", localAt(2026, 3, 3, 9)), item("a2", "A2", localAt(2026, 3, 3, 8)),
       item("b1", "B1", localAt(2026, 3, 2, 9))});
  ASSERT_EQ(sections.size(), 2);
  const QString firstKey = sections[0].key;
  // findVideo gives the position that removeAt takes, and removeAt hands back the removed record,
  // so its name can still be read. a1 remains, so the section stays under its key.
  EXPECT_EQ(DaySections::removeAt(sections, DaySections::findVideo(sections, "a2"))->m_fileName,
            "A2");
  ASSERT_EQ(sections.size(), 2);
  EXPECT_EQ(sections[0].key, firstKey);
  EXPECT_EQ(ids(sections[0]), QStringList{"a1"});
  // b1 was the last record of its day, so its section goes too and the count drops from 2 to 1.
  EXPECT_TRUE(DaySections::removeAt(sections, DaySections::findVideo(sections, "b1")));
  EXPECT_EQ(sections.size(), 1);
  EXPECT_FALSE(DaySections::removeAt(sections, DaySections::findVideo(sections, "nope")));
}

TEST(VideoSiteAuthState, PkceChallengeAndTokenAnswers) {
  // The published S256 example pair: verifier and its challenge.
  EXPECT_EQ(PkcePair::challengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  const PkcePair p = PkcePair::make();
  // PKCE allows verifiers of 43 to 128 characters.
  EXPECT_GE(p.verifier.size(), 43);
  EXPECT_LE(p.verifier.size(), 128);
  EXPECT_NE(PkcePair::make().verifier, p.verifier);

  // The account's email is read from the middle part of the dot-separated id token, which is
  // base64url without padding.
  const QByteArray claims = QJsonDocument(QJsonObject{{"email", "me@example.com"}}).toJson();
  const QString idToken = "e30." +
                          QString::fromLatin1(claims.toBase64(QByteArray::Base64UrlEncoding |
                                                              QByteArray::OmitTrailingEquals)) +
                          ".sig";
  const QDateTime now = QDateTime::currentDateTimeUtc();
  auto a = VideoSiteAuthorization::fromTokenAnswer({{"access_token", "at"},
                                                    {"refresh_token", "rt"},
                                                    {"expires_in", 3600},
                                                    {"id_token", idToken}},
                                                   now);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->email, "me@example.com");
  EXPECT_TRUE(a->canAuthorize());
  EXPECT_FALSE(a->accessTokenExpires());
  // A refresh answer keeps the refresh token and the account.
  EXPECT_TRUE(a->applyRefreshAnswer({{"access_token", "at2"}, {"expires_in", 10}}, now));
  // The refresh answer above names neither a refresh token nor an id token; overwriting these
  // fields with nothing would force a new sign-in.
  EXPECT_EQ(a->refreshToken, "rt");
  EXPECT_EQ(a->email, "me@example.com");
  // The argument is a margin in seconds: with 10 seconds left, a token counts as expiring within
  // 60.
  EXPECT_TRUE(a->accessTokenExpires(60));
  auto round = VideoSiteAuthorization::fromJson(a->toJson());
  ASSERT_TRUE(round);
  EXPECT_EQ(round->accessToken, "at2");
  // Compared in whole seconds, so milliseconds lost on the way through JSON do not matter.
  EXPECT_EQ(round->expiresAt.toSecsSinceEpoch(), a->expiresAt.toSecsSinceEpoch());
  EXPECT_FALSE(VideoSiteAuthorization::fromTokenAnswer({{"error", "invalid_grant"}}, now));
}
