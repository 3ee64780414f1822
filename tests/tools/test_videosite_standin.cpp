// The video site's stand-in as a client meets it: the authorization page
// insists on PKCE (S256), a code is good once and only with its verifier,
// the API wants a live bearer token, pages follow their tokens, and a
// resumable upload keeps what arrived before a cut connection.
#include "support/VideoSiteStandin.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <csignal>

using testing_support::VideoSiteStandin;

namespace {

// PKCE strings use the URL-safe base64 alphabet without "=" padding. 48 input bytes give 64
// characters and 32 bytes give 43.
QString b64url(const QByteArray &b) {
  return QString::fromLatin1(
      b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// One server serves the whole suite, so videos and tokens from one test can outlive it; SetUp puts
// back only consent and faults. The helpers are static because the server pointer is the one thing
// they share.
class Standin : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // SIGPIPE's default action would end the test process. The setting is process-wide and is not
    // undone at teardown.
    std::signal(SIGPIPE, SIG_IGN); // the cut connection fails a write
    server = new VideoSiteStandin;
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // server that did not start.
    ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
    server->setConsent(true);
    server->clearFaults();
  }

  // Every call builds a separate client. Verification is on and trusts the server's own CA file,
  // so the certificate has to match 127.0.0.1.
  static std::unique_ptr<httplib::SSLClient> http() {
    auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", server->baseUrl().port());
    c->set_ca_cert_path(server->caFile().toStdString());
    c->enable_server_certificate_verification(true);
    c->set_read_timeout(20);
    return c;
  }

  // The authorization page's redirect for these parameters.
  static QUrl authorize(const QList<QPair<QString, QString>> &params) {
    QUrlQuery q;
    for (const auto &[k, v] : params)
      q.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
    auto r = http()->Get(("/o/oauth2/v2/auth?" + q.query(QUrl::FullyEncoded)).toStdString());
    // httplib does not follow redirects by default, so the 302 itself is seen here and its target
    // is never contacted. A lost connection or any other status becomes an empty, invalid URL,
    // which is how callers recognise a refusal.
    if (!r || r->status != 302)
      return {};
    return QUrl(QString::fromStdString(r->get_header_value("Location")));
  }

  static QList<QPair<QString, QString>> goodParams(const QString &challenge) {
    return {{"client_id", VideoSiteStandin::clientId()},
            {"redirect_uri", "http://127.0.0.1:4999/oauth2callback"},
            {"response_type", "code"},
            {"scope", "email"},
            {"state", "st"},
            {"code_challenge", challenge},
            {"code_challenge_method", "S256"}};
  }

  // The result is empty when no response came, so callers test it before reading the status.
  static httplib::Result token(const QList<QPair<QString, QString>> &form) {
    QUrlQuery q;
    for (const auto &[k, v] : form)
      q.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
    return http()->Post("/token", q.query(QUrl::FullyEncoded).toStdString(),
                        "application/x-www-form-urlencoded");
  }

  // A bearer token through the whole code flow.
  static httplib::Result exchange(const QString &code, const QString &verifier) {
    // The redirect_uri repeats the one in goodParams; the two have to be changed together.
    return token({{"grant_type", "authorization_code"},
                  {"code", code},
                  {"redirect_uri", "http://127.0.0.1:4999/oauth2callback"},
                  {"client_id", VideoSiteStandin::clientId()},
                  {"client_secret", VideoSiteStandin::clientSecret()},
                  {"code_verifier", verifier}});
  }
  // S256 hashes the verifier's text, not the bytes that text encodes. The 32-byte digest becomes a
  // 43-character challenge.
  static QString challengeFor(const QString &verifier) {
    return b64url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
  }
  // A refused authorization gives an empty URL, and so an empty code.
  static QString codeFor(const QString &challenge) {
    return QUrlQuery(authorize(goodParams(challenge))).queryItemValue("code", QUrl::FullyDecoded);
  }

  // A bearer token through the whole code flow.
  static QString signIn() {
    const QString verifier = b64url(QByteArray(48, 'v'));
    auto r = exchange(codeFor(challengeFor(verifier)), verifier);
    // A failed connection, a body that is not JSON and a reply without access_token all end as an
    // empty string.
    return r ? QJsonDocument::fromJson(QByteArray::fromStdString(r->body))
                   .object()
                   .value("access_token")
                   .toString()
             : QString();
  }

  static inline VideoSiteStandin *server = nullptr;
};

} // namespace

TEST_F(Standin, TheAuthorizationPageRefusesRequestsWithoutPkceOrALoopbackRedirect) {
  // Nothing is exchanged in this test, so any text with the length of a real challenge will do and
  // no verifier exists for it.
  const QString challenge = b64url(QByteArray(32, 'c'));
  const struct {
    const char *name;
    QString key, value;
  } broken[] = {{"plain method", "code_challenge_method", "plain"},
                {"no challenge", "code_challenge", ""},
                {"other client", "client_id", "someone-else"},
                {"remote redirect", "redirect_uri", "https://evil.example/cb"},
                {"token flow", "response_type", "token"},
                {"no state", "state", ""}};
  // Each case spoils one value of a good set. The empty ones still send their key, as "state=",
  // rather than leaving it out.
  for (const auto &b : broken) {
    auto params = goodParams(challenge);
    for (auto &p : params)
      if (p.first == b.key)
        p.second = b.value;
    EXPECT_FALSE(authorize(params).isValid()) << b.name;
  }
  // The untouched set has to succeed, which ties the refusals above to the changed value.
  const QUrl ok = authorize(goodParams(challenge));
  EXPECT_EQ(ok.host(), "127.0.0.1");
  EXPECT_EQ(QUrlQuery(ok).queryItemValue("state"), "st");
  // Refused consent still redirects, carrying an error in place of a code, so the URL is valid
  // here. SetUp restores consent for the next test.
  server->setConsent(false);
  EXPECT_EQ(QUrlQuery(authorize(goodParams(challenge))).queryItemValue("error"), "access_denied");
}

TEST_F(Standin, ACodeIsGoodOnceAndOnlyWithItsVerifier) {
  const QString verifier = b64url(QByteArray(48, 'w'));
  const QString challenge = challengeFor(verifier);
  // Zero stands for no response, so a lost connection fails the comparison instead of
  // dereferencing an empty result.
  const auto status = [](const httplib::Result &r) { return r ? r->status : 0; };
  EXPECT_EQ(status(exchange(codeFor(challenge), b64url(QByteArray(48, 'x')))),
            400); // wrong verifier
  const QString good = codeFor(challenge);
  EXPECT_EQ(status(exchange(good, verifier)), 200);
  EXPECT_EQ(status(exchange(good, verifier)), 400); // used already
  // The refresh token is bogus too, yet the expected status is 401 and not the 400 of a bad code:
  // the client's secret decides the answer.
  auto wrongSecret = token({{"grant_type", "refresh_token"},
                            {"refresh_token", "x"},
                            {"client_id", VideoSiteStandin::clientId()},
                            {"client_secret", "nope"}});
  ASSERT_TRUE(wrongSecret);
  EXPECT_EQ(wrongSecret->status, 401);
}

TEST_F(Standin, TheApiWantsALiveTokenAndPagesFollowTheirTokens) {
  // The title check below expects exactly seven entries, so videos left by another test on the
  // shared server would break it.
  server->addVideos({}, true);
  QJsonArray videos;
  for (int i = 0; i < 7; ++i)
    videos.append(QJsonObject{{"title", QString::number(i)}});
  server->addVideos(videos);
  auto c = http();
  EXPECT_EQ(c->Get("/youtube/v3/channels?part=contentDetails&mine=true")->status, 401);
  const QString bearer = signIn();
  ASSERT_FALSE(bearer.isEmpty());
  c->set_bearer_token_auth(bearer.toStdString());
  auto channels = c->Get("/youtube/v3/channels?part=contentDetails&mine=true&maxResults=50");
  ASSERT_EQ(channels->status, 200);
  const QString uploads = QJsonDocument::fromJson(QByteArray::fromStdString(channels->body))
                              .object()["items"][0]["contentDetails"]["relatedPlaylists"]["uploads"]
                              .toString();
  QStringList titles;
  QString page;
  // Seven videos at three a page take three requests: 0-2, 3-5, then 6 without a next token. The
  // bound of ten ends the loop if tokens never run out.
  for (int guard = 0; guard < 10; ++guard) {
    auto r = c->Get(("/youtube/v3/playlistItems?part=snippet&maxResults=3&playlistId=" + uploads +
                     (page.isEmpty() ? QString() : "&pageToken=" + page))
                        .toStdString());
    ASSERT_EQ(r->status, 200);
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
    for (const QJsonValue &item : o["items"].toArray())
      titles.append(item["snippet"]["title"].toString());
    page = o["nextPageToken"].toString();
    if (page.isEmpty())
      break;
  }
  EXPECT_EQ(titles, (QStringList{"0", "1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(c->Get("/youtube/v3/playlistItems?part=snippet&playlistId=" + uploads.toStdString() +
                   "&pageToken=bogus")
                ->status,
            400);
  // The client and its token are unchanged since the 200 above, so expiry alone accounts for the
  // 401.
  server->expireAccessTokens();
  EXPECT_EQ(c->Get("/youtube/v3/channels?part=contentDetails&mine=true")->status, 401);
}

TEST_F(Standin, AResumableUploadKeepsWhatArrivedBeforeACut) {
  auto c = http();
  c->set_bearer_token_auth(signIn().toStdString());
  const QByteArray movie(600 * 1024, 'm');
  httplib::Headers head{{"X-Upload-Content-Length", std::to_string(movie.size())},
                        {"X-Upload-Content-Type", "video/mp4"}};
  auto open = c->Post("/upload/youtube/v3/videos?uploadType=resumable&part=snippet,status", head,
                      R"({"snippet":{"title":"Cut"},"status":{"privacyStatus":"private"}})",
                      "application/json");
  ASSERT_EQ(open->status, 200);
  const QUrl session(QString::fromStdString(open->get_header_value("Location")));
  ASSERT_EQ(session.host(), "127.0.0.1");
  const std::string target = (session.path() + "?" + session.query()).toStdString();
  // Both ends are inclusive, hence the +1: put(0, 262143) sends 262144 bytes as "bytes
  // 0-262143/614400". The client is captured by reference, so replacing c later redirects both
  // lambdas to the new one.
  const auto put = [&](qint64 from, qint64 to) {
    httplib::Headers h{
        {"Content-Range",
         QStringLiteral("bytes %1-%2/%3").arg(from).arg(to).arg(movie.size()).toStdString()}};
    return c->Put(target, h, movie.mid(from, to - from + 1).toStdString(), "video/mp4");
  };
  // An empty body with "*" for the range asks how much has arrived without sending more.
  const auto ask = [&] {
    httplib::Headers h{{"Content-Range", "bytes */" + std::to_string(movie.size())}};
    return c->Put(target, h, std::string(), "video/mp4");
  };
  auto first = put(0, 256 * 1024 - 1);
  ASSERT_EQ(first->status, 308);
  EXPECT_EQ(first->get_header_value("Range"), "bytes=0-262143");
  // The fault is armed before the request it hits. 262144 bytes held plus 1000 make 263144, so the
  // last held index is 263143.
  server->cutNextUploadAfter(1000);
  EXPECT_FALSE(put(256 * 1024, movie.size() - 1)); // the connection goes
  c = http();
  c->set_bearer_token_auth(signIn().toStdString());
  auto held = ask();
  ASSERT_EQ(held->status, 308);
  EXPECT_EQ(held->get_header_value("Range"), "bytes=0-263143");
  // The next byte due is 263144. This refusal must leave the held bytes alone, or the final piece
  // would not fit.
  EXPECT_EQ(put(0, 10)->status, 400); // does not continue the upload
  auto done = put(263144, movie.size() - 1);
  ASSERT_EQ(done->status, 201);
  const QString id =
      QJsonDocument::fromJson(QByteArray::fromStdString(done->body)).object()["id"].toString();
  const QJsonObject stored = server->video(id);
  EXPECT_EQ(stored["size"].toInteger(), movie.size());
  EXPECT_EQ(stored["sha256"].toString().toLatin1(),
            QCryptographicHash::hash(movie, QCryptographicHash::Sha256).toHex());
  EXPECT_EQ(ask()->status, 201); // asked again: the finished video
}
