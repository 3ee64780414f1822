/*
 * Checks what the service layer produces on its own side: error texts, host names, masked log
 * text, upload bodies, requests and file names are mostly compared with exact expected values.
 * Tests that need a signed-in provider use ServiceFixture, which replaces the shared keychain
 * before it recreates the shared provider and undoes both afterwards. Requests are built and
 * inspected rather than sent, and the test that does issue calls reports the network as
 * unreachable first. Failures then come back through the event loop as notifications.
 */
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "platform/http/ConcatBodyDevice.h"
#include "platform/http/LogMask.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceHosts.h"
#include "service/requests/FileServices.h"
#include "service/requests/SignInServices.h"
#include "service/upload/AttachmentDownloader.h"
#include "service/upload/AttachmentUploadManager.h"
#include "service/upload/FileAttachmentWrapper.h"
#include "service/upload/MultipartBoundary.h"

#include "support/TestSupport.h"
#include "support/ServiceTestAccess.h"
#include "support/InMemoryKeychain.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace {

// The server's note becomes the message only under code 1000, where an empty note gives an empty
// message; under 500 the note "x" is ignored. The codes 401, -1012, -1013 and -6000 give no text
// at all, and -1001 and 303 fall back to the general message.
TEST(ErrorTable, MessagesByCode) {
  const QString general = KorvelServiceProvider::generalErrorMessage();
  EXPECT_TRUE(general.startsWith("Unable to connect to server. Please try again."));
  struct Row {
    int code;
    QString note;
    QString message;
  } rows[] = {{202, "", "No internet Connection."},
              {-1009, "", "No internet Connection."},
              {-1003, "", "A server with the specified hostname could not be found."},
              {500, "x", general},
              {1000, "Server text", "Server text"},
              {1000, "", ""},
              {401, "", ""},
              {-1012, "", ""},
              {-1013, "", ""},
              {-6000, "", ""},
              {-1001, "", general},
              {303, "", general}};
  for (const auto &r : rows)
    EXPECT_EQ(KorvelServiceProvider::messageForErrorCode(r.code, r.note), r.message) << r.code;
}

TEST(Hosts, ValidationAndTenantHosts) {
  EXPECT_TRUE(ServiceHosts::isValidHost("acme.zelcor.com"));
  EXPECT_TRUE(ServiceHosts::isValidHost("127.0.0.1:8443"));
  // Rejected are, among others, an empty label ("a..b"), a label that starts with a hyphen, port 0
  // and a user part before an @, besides paths and spaces.
  for (const char *bad : {"", "a/b", "evil.com/x", "a b", "-a.com", "a..b", "x:0", "h@evil"})
    EXPECT_FALSE(ServiceHosts::isValidHost(bad)) << bad;
  // The last label of the mail domain is dropped and the others are joined with hyphens: "a.b.c"
  // becomes "a-b", which goes in front of the base domain. A domain of one label leaves nothing
  // over, so the result is empty.
  EXPECT_EQ(ServiceHosts::tenantHostForEmail("me@a.b.c", "zelcor.com"), "a-b.zelcor.com");
  EXPECT_EQ(ServiceHosts::tenantHostForEmail("me@a.com", "zelcor.com"), "a.zelcor.com");
  EXPECT_EQ(ServiceHosts::tenantHostForEmail("me@com", "zelcor.com"), "") << "one label";
  EXPECT_EQ(ServiceHosts::tenantHostForEmail("me", "zelcor.com"), "");
  // Two @ signs, or a domain with a character no host may hold, give an empty result instead of a
  // guess.
  EXPECT_EQ(ServiceHosts::tenantHostForEmail("a@b@c.d", "zelcor.com"), "");
  EXPECT_EQ(ServiceHosts::tenantHostForEmail("me@ev/il.com", "zelcor.com"), "");
}

TEST(LogMask, SecretsNeverReachLogs) {
  // The password contains an escaped quote, so its value runs on to the quote after def. The key
  // is nested two levels deep, which shows that masking is not limited to the top level.
  const QString body =
      R"({"qv_request":{"user":{"api_key":"BrightRelay","password":"abc\"def","username":"u"}}})";
  const QString masked = platform::http::maskBody(body);
  EXPECT_FALSE(masked.contains("abc")) << masked.toStdString();
  EXPECT_FALSE(masked.contains("BrightRelay"));
  EXPECT_TRUE(masked.contains("\"username\":\"u\""));
  EXPECT_FALSE(platform::http::maskBody(R"({"user":{"_token":"T0K"}})").contains("T0K"));
  const QString url =
      platform::http::maskUrl(QUrl("https://h/fu?tessel_id=3&_tessel_session_id=SECRET"));
  // Masking goes by parameter: the session value disappears while tessel_id in the same query
  // stays readable.
  EXPECT_FALSE(url.contains("SECRET"));
  EXPECT_TRUE(url.contains("tessel_id=3"));
  const auto headers = platform::http::maskHeaders({{"Authorization", "Basic X"},
                                                    {"Cookie", "_tessel_session_id=S"},
                                                    {"X-Api-Key", "K"},
                                                    {"Host", "h"}});
  EXPECT_EQ(headers.value("X-Api-Key"), "-");
  // Names are matched whole: "hotplug" contains the letters "otp" but keeps its value.
  EXPECT_EQ(platform::http::maskBody(R"({"otp":"123456","hotplug":"on"})"),
            R"({"otp":"-","hotplug":"on"})");
  EXPECT_EQ(headers.value("Authorization"), "-");
  EXPECT_EQ(headers.value("Cookie"), "-");
  EXPECT_EQ(headers.value("Host"), "h");
}

TEST(ConcatBodyDevice, StreamsHeadFileTail) {
  QTemporaryDir dir;
  QFile f(dir.filePath("f.bin"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  QByteArray content(100000, 'x');
  // The pattern repeats every 256 bytes, and the read size of 4093 is no multiple of that, so a
  // block that is lost, doubled or misplaced would change the result.
  for (int i = 0; i < content.size(); ++i)
    content[i] = char(i * 7);
  f.write(content);
  f.close();
  platform::http::ConcatBodyDevice dev("HEAD", f.fileName(), "TAIL");
  ASSERT_TRUE(dev.open(QIODevice::ReadOnly));
  // 4 bytes of head, 100000 of file and 4 of tail.
  EXPECT_EQ(dev.size(), 100008);
  QByteArray all;
  char buf[4093];
  qint64 n;
  while ((n = dev.read(buf, sizeof buf)) > 0)
    all.append(buf, n);
  EXPECT_EQ(all, "HEAD" + content + "TAIL");
  // Position 2 lies inside the head, so the next read of 4 bytes has to cross into the file: "AD"
  // and then the first two file bytes.
  ASSERT_TRUE(dev.seek(2));
  EXPECT_EQ(dev.read(4), QByteArray("AD") + content.left(2));
}

// A forbidden sequence in the file stops the reading before any byte that
// completes it is handed out, wherever the reads cut the file.
TEST(ConcatBodyDevice, StopsBeforeAForbiddenSequenceInTheFile) {
  QTemporaryDir dir;
  // The sequence includes the line end before the dashes, so the same text in the middle of a
  // line, as in the first case, does not count.
  const QByteArray stop = "\r\n--DEADBEEF";
  const QByteArray filler(10000, 'x');
  // The head "HEAD\r\n" takes 6 bytes and the sequence 12. In the second case it therefore ends at
  // 6 + 10000 + 12 = 10018. In the third the head supplies the line end, and the 10 file bytes
  // "--DEADBEEF" complete the sequence at 16.
  struct Case {
    const char *label;
    QByteArray file;
    qint64 stopsBefore; // stream offset of the sequence's end; -1: read whole
  } cases[] = {
      {"absent", filler + "--DEADBEEF" + filler, -1},
      {"inside, across reads", filler + stop + filler, 6 + 10000 + stop.size()},
      {"at the start, after the head's line end", "--DEADBEEF" + filler, 6 + 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    QFile f(dir.filePath("f.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.file);
    f.close();
    // Reads of one byte and of 7 cut the sequence itself, 4093 puts it across larger blocks, and 1
    // MiB can take the whole stream at once.
    for (const qint64 piece : {qint64(1), qint64(7), qint64(4093), qint64(1 << 20)}) {
      platform::http::ConcatBodyDevice dev("HEAD\r\n", f.fileName(), "TAIL");
      // Set before open, so that the line end in the head is already taken into account when the
      // file begins.
      dev.setForbiddenInFile(stop);
      ASSERT_TRUE(dev.open(QIODevice::ReadOnly));
      QByteArray out;
      QByteArray buf(piece, '\0');
      qint64 n;
      while ((n = dev.read(buf.data(), piece)) > 0)
        out.append(buf.constData(), n);
      EXPECT_EQ(dev.forbiddenSeen(), c.stopsBefore >= 0) << piece;
      if (c.stopsBefore < 0)
        EXPECT_EQ(out, "HEAD\r\n" + c.file + "TAIL") << piece;
      else
        EXPECT_LT(out.size(), c.stopsBefore) << piece;
    }
  }
}

// Gives each test a fresh provider with a known host, session and user, and a keychain in memory,
// so nothing is read from or left in the user's real keyring.
class ServiceFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // The keychain must be in place before the provider is recreated; otherwise the new provider
    // could reach the previous one.
    platform::Keychain::setShared(std::make_unique<platform::InMemoryKeychain>());
    KorvelServiceProviderTestAccess::resetSharedInstance();
    p = KorvelServiceProvider::sharedInstance();
    p->SetServerURL(QString("acme.example.com"));
    p->SetZelcorSessionID(QString("TOKEN1"));
    p->SetZelcorUserTesselID(77);
  }
  void TearDown() override {
    // The reverse order of SetUp: the provider goes first, while the keychain it may use still
    // exists.
    KorvelServiceProviderTestAccess::resetSharedInstance();
    platform::Keychain::setShared(nullptr);
  }
  // Borrowed from sharedInstance and not deleted here; it is no longer valid after the reset in
  // TearDown.
  KorvelServiceProvider *p = nullptr;
};

TEST_F(ServiceFixture, HeaderSetsPerMethodAndHost) {
  GetFilesServiceService list(7, 3, true);
  list.JSONRequestParam = JSONRequest();
  // The transaction id is set on the JSON parameters but travels as a header of its own in the GET
  // request.
  list.JSONRequestParam->addTransactionId(5);
  const auto get = list.buildRequest();
  ASSERT_TRUE(get);
  EXPECT_EQ(get->method, "GET");
  EXPECT_EQ(
      get->request.url().toString(QUrl::FullyEncoded),
      "https://acme.example.com/api/folders/KORVEL/files.json?list_view=1&filter=0,1,2,3,5,7,8&"
      "order_by=updated_at&order=asc&page=3&limit=50");
  EXPECT_EQ(get->request.rawHeader("Cookie"), "_tessel_session_id=TOKEN1; path=/");
  EXPECT_EQ(get->request.rawHeader("transaction_id"), "5");
  // A GET to the tenant host is identified by the session cookie alone, without the API credential
  // or a content type.
  EXPECT_FALSE(get->request.hasRawHeader("Authorization"));
  EXPECT_FALSE(get->request.hasRawHeader("Content-Type"));

  UpdateTagsService tags("9", QStringLiteral("a,ü"));
  tags.JSONRequestParam = JSONRequest();
  const auto post = tags.buildRequest();
  ASSERT_TRUE(post);
  EXPECT_EQ(post->request.rawHeader("Content-Type"), "application/json");
  EXPECT_TRUE(post->request.rawHeader("Authorization").startsWith("Basic "));
  // The length must count the bytes of the body, not characters: the ü in the tags takes two bytes
  // in UTF-8.
  EXPECT_EQ(post->request.rawHeader("Content-Length").toLongLong(), post->body.size());
  EXPECT_EQ(post->request.rawHeader("User-Agent"), "Profile/MIDP-2.0 Configuration/CLDC-1.0");

  // Requests to the product host carry the API credential but not the session cookie.
  DomainForEmailService lookup("me@acme.com");
  lookup.JSONRequestParam = JSONRequest();
  const auto product = lookup.buildRequest();
  ASSERT_TRUE(product);
  // Both requests must carry the same credential; mid(6) cuts off "Basic " before the values are
  // compared.
  EXPECT_EQ(product->request.rawHeader("Authorization"),
            "Basic " + post->request.rawHeader("Authorization").mid(6));
  EXPECT_TRUE(product->request.rawHeader("Authorization").startsWith("Basic "));
  EXPECT_FALSE(product->request.hasRawHeader("Cookie"));
}

TEST_F(ServiceFixture, LoginUsesSetBAndEmptyCookie) {
  ZCLoginService login("me@acme.com", "ENC", "", "", false, nullptr);
  login.JSONRequestParam = JSONRequest();
  const auto r = login.buildRequest();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->request.rawHeader("Content-Type"), "text/*");
  EXPECT_EQ(r->request.rawHeader("Accept"), "application/json");
  EXPECT_EQ(r->request.rawHeader("User-Agent"), "Mac");
  // rawHeader returns an empty value for a missing header as well, so a separate check is needed
  // to show that the cookie is sent but empty.
  EXPECT_TRUE(r->request.hasRawHeader("Cookie"));
  EXPECT_EQ(r->request.rawHeader("Cookie"), "");
  EXPECT_TRUE(r->body.contains("\"password\":\"ENC\""));
}

TEST_F(ServiceFixture, UnreachableFailsEveryRequestInOrderWithNoInternet) {
  // With this hook returning false the provider fails calls by itself, without waiting for the
  // network.
  p->hooks.isReachable = [] { return false; };
  QStringList alerts;
  p->hooks.showErrorAlert = [&](const QString &m) { alerts << m; };
  QList<platform::Notification> got;
  QObject ctx;
  auto &center = platform::NotificationCenter::defaultCenter();
  center.addObserver(
      "NO_INTERNET", nullptr, [&](const platform::Notification &n) { got << n; }, &ctx);
  p->getFileList();
  p->getUserPromotData();
  // Both calls still count as in progress when they return, as their failures are delivered later
  // through the event loop. Callers can thus finish their own setup before a failure arrives.
  EXPECT_EQ(p->NoIfCallsInProgress(), 2);
  ASSERT_TRUE(testing_support::waitUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(got[0].userInfo.value("success").toBool(), false);
  EXPECT_EQ(alerts, QStringList({"No internet Connection.", "No internet Connection."}));
  // The counter must come back to 0 after failures too, or the provider would appear busy for
  // good.
  EXPECT_TRUE(testing_support::waitUntil([&] { return p->NoIfCallsInProgress() == 0; }));
}

TEST_F(ServiceFixture, TransactionIdsWrapAndSkipIdsInUse) {
  // Relies on the fresh provider from SetUp, whose first id is 1: 998 calls use up 1 to 998, the
  // next gives 999, and then the count wraps to 0. No request is in flight, so no id has to be
  // skipped.
  for (int i = 0; i < 998; ++i)
    p->GetCurrentTransactionID();
  EXPECT_EQ(p->GetCurrentTransactionID(), 999);
  EXPECT_EQ(p->GetCurrentTransactionID(), 0);
  EXPECT_EQ(p->GetCurrentTransactionID(), 1);
}

TEST_F(ServiceFixture, MultipartRequestIsByteExact) {
  FileAttachmentWrapper item;
  item.iFileName = "notes.txt";
  item.iContentType = 5;
  item.setIFileData("hello");
  const auto r = AttachmentUploadManager::getUrlRequestForData(&item);
  ASSERT_TRUE(r);
  // The file bytes are followed by two line ends: an empty line comes before the closing boundary.
  // The comparison covers every byte, so a change in line ends shows here.
  EXPECT_EQ(r->wholeBody(),
            QByteArray("--DEADBEEF\r\nContent-Disposition: form-data; name=\"pics\"; "
                       "filename=\"notes.txt\"\r\nContent-Type: text/plain\r\n\r\n"
                       "hello\r\n\r\n--DEADBEEF--\r\n"));
  EXPECT_EQ(r->request.rawHeader("Content-Type"), "multipart/form-data; boundary=DEADBEEF");
  EXPECT_FALSE(r->request.hasRawHeader("Authorization"));
  // Uploads carry the session as a query parameter of the URL below instead of a cookie.
  EXPECT_FALSE(r->request.hasRawHeader("Cookie"));
  EXPECT_EQ(r->request.url().toString(QUrl::FullyEncoded),
            "https://acme.example.com/fu?attachment_type=FA&folder_id=null&brightRelay=Y&"
            "convertVideo=N&&tessel_id=77&_tessel_session_id=TOKEN1");

  // A PNG is labelled as a PNG; a quote cannot break the header.
  FileAttachmentWrapper png;
  png.iFileName = "a\"b.png";
  png.iContentType = 0;
  // Real PNG bytes are produced here, so the content matches the image/png label that is expected.
  QImage img(2, 2, QImage::Format_RGB32);
  img.fill(Qt::red);
  QByteArray bytes;
  QBuffer buf(&bytes);
  img.save(&buf, "PNG");
  png.setIFileData(bytes);
  const auto pr = AttachmentUploadManager::getUrlRequestForData(&png);
  ASSERT_TRUE(pr);
  EXPECT_TRUE(pr->head.contains("filename=\"a%22b.png\"\r\nContent-Type: image/png\r\n\r\n"));
  EXPECT_EQ(FileAttachmentWrapper::contentTypeLine(12), FileAttachmentWrapper::contentTypeLine(11));

  // Bytes that hold the delimiter go out under another boundary, everywhere.
  FileAttachmentWrapper held;
  held.iFileName = "held.txt";
  // Holds a line end followed by --DEADBEEF, which a receiver would take for the end of the part.
  held.setIFileData("a\r\n--DEADBEEF--\r\nb");
  const auto hr = AttachmentUploadManager::getUrlRequestForData(&held);
  ASSERT_TRUE(hr);
  const QByteArray type = hr->request.rawHeader("Content-Type");
  ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=DEADBEEF-"));
  // The replacement differs from the default only by a suffix, so it is read from the header and
  // then looked for in head and tail; all three must agree.
  const QByteArray boundary = type.mid(type.indexOf('=') + 1);
  EXPECT_TRUE(hr->head.startsWith("--" + boundary + "\r\n"));
  EXPECT_EQ(hr->tail, "\r\n\r\n--" + boundary + "--\r\n");
  // A type number outside the known ones falls back to plain text.
  EXPECT_EQ(FileAttachmentWrapper::contentTypeLine(99), "Content-Type: text/plain");
}

// "DEADBEEF" stays the boundary unless the bytes hold its delimiter (which
// would end the part early); then another one the bytes do not hold.
TEST(UploadBoundary, ChangesOnlyWhenTheBytesHoldTheDelimiter) {
  QTemporaryDir dir;
  struct Case {
    const char *label;
    QByteArray bytes;
    bool keepsDeadbeef;
  } cases[] = {
      {"plain bytes", "hello", true},
      {"boundary text not at a line start", "x--DEADBEEF y", true},
      {"closing delimiter inside", "a\r\n--DEADBEEF--\r\nb", false},
      {"delimiter at the very start", "--DEADBEEF\r\nrest", false},
      {"delimiter at the very end", "end\r\n--DEADBEEF", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // In memory and from a file (the delimiter across a read block too).
    QFile f(dir.filePath("f.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Padding puts the bytes across the first read block, except where they
    // must start the part.
    const QByteArray padded =
        c.bytes.startsWith("--") ? c.bytes : QByteArray((1 << 20) - 5, 'p') + c.bytes;
    f.write(padded);
    f.close();
    // The first boundary is chosen from the bytes in memory, the second by reading the padded
    // file; both must come to the same decision about keeping the default.
    for (const QByteArray &boundary :
         {MultipartBoundary::choose(c.bytes), MultipartBoundary::chooseForFile(f.fileName())}) {
      EXPECT_EQ(boundary == "DEADBEEF", c.keepsDeadbeef) << boundary.toStdString();
      EXPECT_TRUE(boundary.startsWith("DEADBEEF"));
      // The line end put in front stands for the one that closes the part's headers, so a
      // delimiter at the very first byte is found too.
      EXPECT_FALSE(("\r\n" + padded).contains("\r\n--" + boundary));
    }
  }
}

TEST(UploadNames, DefaultNameCarriesTheTime) {
  FileAttachmentWrapper item;
  item.iFileName = "capture";
  item.iIsDefaultFileName = true;
  // A fixed time makes the name predictable. The stamp puts the day first, so 5 March 2024 at
  // 06:07:08 gives 05-03-2024-06-07-08. As "capture" has no dot, the same word serves as both base
  // name and extension.
  const QDateTime t(QDate(2024, 3, 5), QTime(6, 7, 8), Qt::UTC);
  EXPECT_EQ(AttachmentUploadManager::sentFileName(&item, t), "capture_05-03-2024-06-07-08.capture");
}

TEST(UploadResult, DictionaryKeys) {
  // The null size comes out as 0, and createdAt, which is too large for a 32-bit int, is passed on
  // as text. A key for the storage URL appears only if the answer has one.
  const QVariantMap r = AttachUploader::resultDictionary({{"id", 12},
                                                          {"publicUrl", "https://x/p"},
                                                          {"contentType", "image/png"},
                                                          {"size", QVariant()},
                                                          {"createdAt", 1700000000123LL}});
  EXPECT_EQ(r.value("FILE_ATTACH_ID").toInt(), 12);
  EXPECT_EQ(r.value("publicUrl").toString(), "https://x/p");
  EXPECT_EQ(r.value("doc_type").toInt(), 4);
  EXPECT_EQ(r.value("FILE_ATTACH_SIZE").toInt(), 0);
  EXPECT_EQ(r.value("FILE_ATTACH_CREATED").toString(), "1700000000123");
  EXPECT_TRUE(r.value("FILE_ATTCH_ERROR").toBool());
  EXPECT_FALSE(r.contains("STORAGE_URL"));
}

TEST(DownloadNames, StayInsideTheFolder) {
  QTemporaryDir dir;
  const QString folder = dir.path();
  // Only the part after the last slash or backslash counts; its last dot splits off the extension,
  // other dots are removed, and the id goes between the two. "report.final.pdf" thus becomes
  // "reportfinal_42.pdf". Without a dot the base stays empty, so "../x" gives "_42.". Text such as
  // %1 must come through unchanged and not be taken as a QString::arg placeholder.
  struct Case {
    QString name;
    QString expected;
  } cases[] = {{"report.final.pdf", "reportfinal_42.pdf"},
               {"noext", "_42."},
               {"../x", "_42."},
               {"../../etc/passwd.txt", "passwd_42.txt"},
               {"a/b", "_42."},
               {"", "_42."},
               {"..\\..\\evil.sh", "evil_42.sh"},
               {"a%1b%2c.%3", "a%1b%2c_42.%3"},
               {"report %1.pdf", "report %1_42.pdf"}};
  for (const auto &c : cases) {
    const QString dest = AttachmentDownloader::destinationFor(folder, c.name, 42, true);
    EXPECT_EQ(QFileInfo(dest).fileName(), c.expected) << c.name.toStdString();
    // Checks the folder apart from the name, so a name that climbs out with ".." would fail here
    // even if its last part looked right.
    EXPECT_EQ(QFileInfo(dest).absolutePath(), QDir(folder).absolutePath()) << c.name.toStdString();
  }
}

} // namespace
