// The stand-in hosted service as clients see it: real HTTPS on loopback,
// trusted through the fixture's CA file.
#include "support/StandinServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrlQuery>

#include <memory>

using testing_support::Fault;
using testing_support::StandinOptions;
using testing_support::StandinServer;

namespace {

// The outcome of one request after redirects. A status of 0 means that no HTTP answer arrived,
// which is how a dropped connection shows.
struct Reply {
  int status = 0;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QByteArray body;
  QUrl finalUrl;
  // The const return makes json()["a"]["b"] use the reading operator[], which gives an undefined
  // value for a missing key instead of inserting one. Chained lookups on absent keys therefore end
  // in empty strings or zeros.
  const QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Turns Qt's asynchronous requests into blocking calls for the tests. The fixture's CA is added to
// the default ones, and one access manager serves all sends of a Client, so connections can be
// kept alive from one request to the next.
class Client {
public:
  explicit Client(const QString &caFile) {
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(QSslCertificate::fromPath(caFile));
    m_ssl = ssl;
  }

  Reply send(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
             const QList<QPair<QByteArray, QByteArray>> &headers = {}) {
    QNetworkRequest req(url);
    req.setSslConfiguration(m_ssl);
    // Follows redirects to another host as long as they do not go from https to http; the redirect
    // faults rely on this.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::NoLessSafeRedirectPolicy);
    for (const auto &[k, v] : headers)
      req.setRawHeader(k, v);
    QNetworkReply *reply = m_nam.sendCustomRequest(req, method, body);
    bool done = false;
    QObject::connect(reply, &QNetworkReply::finished, [&done] { done = true; });
    // The event loop has to run here, since the access manager delivers its network events through
    // it.
    testing_support::waitUntil([&] { return done; }, 30000);
    Reply r;
    // Without an answer the attribute is an invalid QVariant, and toInt() makes that 0.
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.error = reply->error();
    r.body = reply->readAll();
    r.finalUrl = reply->url();
    // The caller owns the reply. It is deleted later by the event loop, after its results have
    // been copied into r.
    reply->deleteLater();
    return r;
  }

private:
  QNetworkAccessManager m_nam;
  QSslConfiguration m_ssl;
};

// Adds the envelope the API's JSON calls use: {"user": ...} becomes {"qv_request": {"user": ...}}.
QByteArray qvRequest(const QJsonObject &o) {
  return QJsonDocument(QJsonObject{{"qv_request", o}}).toJson(QJsonDocument::Compact);
}

QByteArray sessionCookie(const QString &token) {
  return "_tessel_session_id=" + token.toLatin1() + "; path=/";
}

// The upload body the Korvel client builds: boundary DEADBEEF, part "pics",
// and an extra CR LF after the bytes.
QByteArray clientMultipart(const QString &fileName, const QByteArray &data) {
  QByteArray b = "--DEADBEEF\r\n";
  b += "Content-Disposition: form-data; name=\"pics\"; filename=\"" + fileName.toUtf8() + "\"\r\n";
  b += "Content-Type: image/jpeg\r\n\r\n";
  b += data;
  b += "\r\n\r\n--DEADBEEF--\r\n";
  return b;
}

// The fixed seed gives the same bytes in each run. Only whole 32-bit words are filled: for a size
// of 4n + 1 the last byte stays zero.
QByteArray randomData(qsizetype size) {
  QByteArray data(size, '\0');
  QRandomGenerator gen(42);
  gen.fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
  return data;
}

// Gives each test a server of its own with one account, and a client that trusts that server's CA.
// Google Test builds a new fixture object per test, so accounts, files, faults and recorded
// requests do not carry over.
class StandinServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    server = std::make_unique<StandinServer>();
    // A fatal failure in SetUp() skips the test body, so the tests may use server, client and
    // userId without checking them.
    ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
    client = std::make_unique<Client>(server->caFile());
    userId = server->addUser("ann@acme.test", "s3cret pw", "acme", "Ann");
    ASSERT_GT(userId, 0);
  }

  QUrl url(const QString &pathAndQuery) const {
    return QUrl(server->baseUrl().toString() + pathAndQuery);
  }

  // Encrypts the password with the server's own key, as the login call expects, and hands back the
  // whole reply so that refused logins can be examined as well.
  Reply login(const QString &email, const QString &password) {
    return client->send(
        "POST", url("/api/login.json"),
        qvRequest(
            {{"user", QJsonObject{{"api_key", "BrightRelay"},
                                  {"password", QString::fromLatin1(StandinServer::encryptPassword(
                                                   password, server->passwordKey()))},
                                  {"username", email},
                                  {"client_id", "mac"}}}}),
        {{"Content-Type", "text/*"}, {"Cookie", ""}});
  }

  // The session travels in the query here, not in a cookie. tessel_id is the fixture account's id,
  // so the token should be of that account too; UploadRefusals shows the 403 for an id that does
  // not fit the session.
  Reply uploadFile(const QString &token, const QString &fileName, const QByteArray &data) {
    return client->send("POST",
                        url(QStringLiteral("/fu?attachment_type=FA&folder_id=null&brightRelay=Y&"
                                           "convertVideo=N&&tessel_id=%1&_tessel_session_id=%2")
                                .arg(userId)
                                .arg(token)),
                        clientMultipart(fileName, data),
                        {{"Content-Type", "multipart/form-data; boundary=DEADBEEF"},
                         {"Host", server->host().toLatin1()}});
  }

  // The client is declared after the server and so goes first, closing its connections before the
  // server is stopped.
  std::unique_ptr<StandinServer> server;
  std::unique_ptr<Client> client;
  qint64 userId = 0;
};

TEST_F(StandinServerTest, FixtureStopsTheServerWhenDestroyed) {
  // The port is copied out first, because reset() destroys the object that knows it.
  const quint16 port = server->port();
  EXPECT_TRUE(QFile::exists(server->caFile()));
  server.reset();
  QTcpSocket socket;
  socket.connectToHost("127.0.0.1", port);
  EXPECT_FALSE(socket.waitForConnected(1000));
}

TEST_F(StandinServerTest, LoginRoundTripOverVerifiedTls) {
  const Reply r = login("ann@acme.test", "s3cret pw");
  ASSERT_EQ(r.error, QNetworkReply::NoError) << r.body.toStdString();
  ASSERT_EQ(r.status, 200);
  const QJsonObject user = r.json().value("qv_response").toObject().value("user").toObject();
  const QString token = user.value("_token").toString();
  EXPECT_FALSE(token.isEmpty());
  // Ids are read with toInteger(), which keeps 64 bits where toInt() would give 0 for a value
  // beyond int.
  EXPECT_EQ(user.value("id").toInteger(), userId);
  EXPECT_EQ(user.value("is_first_login").toString(), "N");
  EXPECT_EQ(user.value("email").toString(), "ann@acme.test");
  EXPECT_EQ(user.value("name").toString(), "Ann");

  // Post-login with the session cookie answers an empty body.
  const Reply post = client->send("POST", url("/api/post_login.json"), {},
                                  {{"Cookie", sessionCookie(token)}, {"Content-Length", "0"}});
  EXPECT_EQ(post.status, 200);
  EXPECT_TRUE(post.body.trimmed().isEmpty());

  // The same server refuses a client that does not trust its CA.
  QNetworkAccessManager plain;
  // This manager has the default TLS configuration without the fixture's CA, so the handshake
  // fails before any HTTP is exchanged.
  QNetworkReply *untrusted = plain.get(QNetworkRequest(url("/api/version.json")));
  testing_support::waitUntil([&] { return untrusted->isFinished(); }, 10000);
  EXPECT_EQ(untrusted->error(), QNetworkReply::SslHandshakeFailedError);
  delete untrusted;
}

TEST_F(StandinServerTest, LoginFailuresAnswerServerErrors) {
  const Reply wrong = login("ann@acme.test", "not it");
  // A refused login still has HTTP status 200; the failure is only in the body, under qv_errors. A
  // client that looks at the status alone would take it for a success.
  EXPECT_EQ(wrong.status, 200);
  EXPECT_EQ(wrong.json()["qv_errors"]["error"]["error_code"].toInt(), 1000);
  EXPECT_FALSE(wrong.json()["qv_errors"]["error"]["message"].toString().isEmpty());

  // The password is the right one for the other account, so only the unknown address can cause the
  // error.
  const Reply unknown = login("bob@acme.test", "s3cret pw");
  EXPECT_TRUE(unknown.json().contains("qv_errors"));

  // The problem-report account sends its password Base64-encoded only.
  const Reply report = client->send(
      "POST", url("/api/login.json"),
      qvRequest({{"user",
                  QJsonObject{{"password", QString::fromLatin1(QByteArray("s3cret pw").toBase64())},
                              {"username", "ann@acme.test"}}}}));
  EXPECT_TRUE(report.json()["qv_response"]["user"]["_token"].isString());
}

TEST_F(StandinServerTest, OperationsNeedAValidSession) {
  // Makes a session directly on the server, so this test does not depend on the login call.
  const QString token = server->createSession("ann@acme.test");
  struct Case {
    QByteArray method;
    QString path;
  };
  // File 5001 was never uploaded, so the 401 expected for it also shows that the session is
  // checked before the file is looked up. The code below picks cases[1] by its position; keep that
  // GET second when adding entries.
  const QList<Case> cases = {
      {"GET", "/api/folders/KORVEL/files.json?list_view=1&filter=4&order=desc&page=1&limit=50"},
      {"GET", "/api/users/promote_korvel.json"},
      {"POST", "/api/post_login.json"},
      {"PUT", "/api/users/change_password.json"},
      {"DELETE", "/api/files/5001.json"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    // Sends no cookie at all, then a token the server never gave out. Both must be refused in the
    // same way.
    const Reply none = client->send(c.method, url(c.path), {}, {{"Content-Length", "0"}});
    EXPECT_EQ(none.status, 401);
    EXPECT_EQ(none.json()["qv_errors"]["error"]["error_code"].toInt(), 401);
    const Reply bogus =
        client->send(c.method, url(c.path), {}, {{"Cookie", sessionCookie("nope")}});
    EXPECT_EQ(bogus.status, 401);
  }
  const Reply ok = client->send("GET", url(cases[1].path), {}, {{"Cookie", sessionCookie(token)}});
  EXPECT_EQ(ok.status, 200);
  EXPECT_TRUE(ok.json()["qv_response"]["user_storage_details"]["allowed_storage"].isString());

  // The token that has just worked must now fail, which ties the 401 to the expiry and not to a
  // malformed cookie.
  server->expireSessions();
  EXPECT_EQ(client->send("GET", url(cases[1].path), {}, {{"Cookie", sessionCookie(token)}}).status,
            401);
}

TEST_F(StandinServerTest, EachFaultKindIsObserved) {
  const QString path = "/api/version.json";
  const QByteArray body = qvRequest(
      {{"check_for_upgrade", QJsonObject{{"app_type", "Korvel for Mac"}, {"app_version", "0.9"}}}});
  // takeRequests() empties the record, so each call returns the faults seen since the previous
  // call. Every step has to call it once, or its requests would turn up in the next step's list.
  const auto kinds = [&] {
    QStringList out;
    for (const auto &r : server->takeRequests())
      out << r.fault;
    return out;
  };

  Fault status;
  status.status = 503;
  // The count is left at its default, which covers one request; the next step therefore starts
  // without a leftover fault.
  server->injectFault(path, status);
  EXPECT_EQ(client->send("POST", url(path), body).status, 503);
  EXPECT_EQ(kinds(), QStringList{"status"});

  Fault malformed;
  malformed.malformedJson = true;
  server->injectFault(path, malformed);
  const Reply m = client->send("POST", url(path), body);
  EXPECT_EQ(m.status, 200);
  QJsonParseError err;
  QJsonDocument::fromJson(m.body, &err);
  // The status is 200, so only parsing reveals this fault.
  EXPECT_NE(err.error, QJsonParseError::NoError);
  EXPECT_EQ(kinds(), QStringList{"malformedJson"});

  Fault custom;
  custom.body =
      R"({"qv_errors":{"error":{"message":"Suspended","error_code":"DOMAIN_SUSPENDED"}}})";
  server->injectFault(path, custom);
  EXPECT_EQ(client->send("POST", url(path), body).json()["qv_errors"]["error"]["error_code"],
            "DOMAIN_SUSPENDED");
  EXPECT_EQ(kinds(), QStringList{"body"});

  Fault delay;
  delay.delayMs = 400;
  server->injectFault(path, delay);
  QElapsedTimer t;
  // The timer starts before the request is sent, so the measured time includes the whole delay.
  // The normal answer must still follow it.
  t.start();
  const Reply delayed = client->send("POST", url(path), body);
  EXPECT_GE(t.elapsed(), 400);
  EXPECT_EQ(delayed.status, 200);
  EXPECT_TRUE(delayed.json()["qv_response"]["version"].isObject());
  EXPECT_EQ(kinds(), QStringList{"delay"});

  // Qt resends a request once when a kept-alive connection closes without an
  // answer, so the drop stays in place until cleared.
  Fault drop;
  drop.drop = true;
  drop.count = -1;
  server->injectFault(path, drop);
  const Reply dropped = client->send("POST", url(path), body);
  EXPECT_NE(dropped.error, QNetworkReply::NoError);
  EXPECT_EQ(dropped.status, 0);
  // A count of -1 does not run out, so without this call the redirect steps below would be dropped
  // as well.
  server->clearFaults();
  const QStringList drops = kinds();
  ASSERT_FALSE(drops.isEmpty());
  // How many requests were dropped depends on whether Qt tried again, so the test asks only that
  // there was at least one and that all of them met the fault.
  EXPECT_EQ(drops.count("drop"), drops.size());

  Fault same;
  same.redirectTo = "/api/version.json?moved=1";
  server->injectFault(path, same);
  const Reply sameOrigin = client->send("GET", url(path));
  EXPECT_EQ(sameOrigin.finalUrl.host(), "127.0.0.1");
  EXPECT_EQ(QUrlQuery(sameOrigin.finalUrl).queryItemValue("moved"), "1");
  // Two requests are recorded: the first was answered with the redirect and used the fault up, and
  // the second, to the new address, was answered without one.
  EXPECT_EQ(kinds(), QStringList({"redirect", ""}));

  Fault cross;
  // The alternate address reaches the same server under the name localhost, so both requests land
  // in one record and differ in their host.
  cross.redirectTo = server->alternateBaseUrl().toString() + "/api/version.json";
  server->injectFault(path, cross);
  const Reply crossOrigin = client->send("GET", url(path));
  EXPECT_EQ(crossOrigin.finalUrl.host(), "localhost");
  const auto crossed = server->takeRequests();
  ASSERT_EQ(crossed.size(), 2);
  EXPECT_EQ(crossed[0].fault, "redirect");
  EXPECT_EQ(crossed[1].host, server->alternateHost());

  // Faults are used up: the next request is answered normally.
  EXPECT_TRUE(client->send("POST", url(path), body).json()["qv_response"].isObject());
  EXPECT_EQ(kinds(), QStringList{""});
}

// Checks how a fault is chosen: the trailing * matches any path beginning with what stands before
// it, the method must agree, and count limits how often it strikes.
TEST_F(StandinServerTest, FaultsMatchCountMethodAndPrefix) {
  Fault f;
  f.status = 500;
  f.count = 2;
  f.method = "GET";
  server->injectFault("/api/users/*", f);
  const QString token = server->createSession("ann@acme.test");
  const auto get = [&] {
    return client
        ->send("GET", url("/api/users/promote_korvel.json"), {}, {{"Cookie", sessionCookie(token)}})
        .status;
  };
  // The PUT goes first on purpose: if it used up one of the two strikes, the second GET below
  // would already answer 200.
  EXPECT_EQ(client
                ->send("PUT", url("/api/users/change_password.json"), {},
                       {{"Cookie", sessionCookie(token)}})
                .status,
            200); // other method: not matched
  EXPECT_EQ(get(), 500);
  EXPECT_EQ(get(), 500);
  // With count 2, the first two GETs get 500 and this third one the normal answer.
  EXPECT_EQ(get(), 200);
}

TEST_F(StandinServerTest, RecordsRequestsAndTakeClearsThem) {
  login("ann@acme.test", "s3cret pw");
  // Returns the record and clears it in one step, which is why requests() is empty at the end of
  // this block.
  const QList<testing_support::RecordedRequest> recorded = server->takeRequests();
  ASSERT_EQ(recorded.size(), 1);
  const auto &r = recorded.first();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/api/login.json");
  EXPECT_EQ(r.host, server->host());
  // The name is given in lower case although the client sent "Content-Type": header lookup ignores
  // case.
  EXPECT_EQ(r.header("content-type"), "text/*");
  EXPECT_TRUE(r.hasHeader("Content-Length"));
  EXPECT_FALSE(r.hasHeader("X-Not-Sent"));
  const QJsonObject sent = r.jsonBody();
  EXPECT_EQ(sent["qv_request"]["user"]["username"], "ann@acme.test");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.bodySize, r.body.size());
  EXPECT_EQ(r.bodySha256, QCryptographicHash::hash(r.body, QCryptographicHash::Sha256).toHex());
  EXPECT_TRUE(server->requests().isEmpty());

  // Control calls are not recorded and need the control token.
  QNetworkRequest req(url("/__standin/requests"));
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  ssl.addCaCertificates(QSslCertificate::fromPath(server->caFile()));
  req.setSslConfiguration(ssl);
  QNetworkAccessManager nam;
  QNetworkReply *noToken = nam.get(req);
  testing_support::waitUntil([&] { return noToken->isFinished(); }, 10000);
  // The request carries no X-Standin-Token header, so the control endpoint refuses it even though
  // the TLS connection is trusted.
  EXPECT_EQ(noToken->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 403);
  delete noToken;
  EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(StandinServerTest, UploadStreamsToDiskAndDownloadsBack) {
  const QString token = server->createSession("ann@acme.test");
  // 8 MiB + 13 is 8388621 bytes: far more than the part of a body the record keeps, and no
  // multiple of a usual buffer size, so the last read is a short one.
  const QByteArray data = randomData(8 * 1024 * 1024 + 13);
  const Reply up = uploadFile(token, "shot 1.png", data);
  ASSERT_EQ(up.status, 200) << up.body.toStdString();
  EXPECT_EQ(up.json()["status"].toInt(), 200);
  const QJsonObject info = up.json()["info"].toArray().at(0).toObject();
  const qint64 id = info["id"].toInteger();
  ASSERT_GT(id, 0);
  EXPECT_EQ(info["size"].toInteger(), data.size());
  EXPECT_EQ(info["fileName"].toString(), "shot 1.png");
  // clientMultipart() declares image/jpeg and the data is random bytes, so image/png can only
  // follow from the file name.
  EXPECT_EQ(info["contentType"].toString(), "image/png");
  EXPECT_TRUE(info["publicUrl"].toString().startsWith("https://"));
  EXPECT_GT(info["createdAt"].toInteger(), 0);

  // Stored byte for byte (without the client's extra CR LF).
  QFile stored(server->dataDir() + QStringLiteral("/blobs/%1/content").arg(id));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both 8 MiB arrays when they differ.
  EXPECT_TRUE(stored.readAll() == data);

  // The record keeps the size and hash of everything, the body only in part.
  const auto recorded = server->takeRequests();
  ASSERT_EQ(recorded.size(), 1);
  EXPECT_TRUE(recorded[0].bodyTruncated);
  // The record keeps the first 65536 bytes, while bodySize below counts the whole multipart body
  // with its delimiters and headers, which is more than data.size().
  EXPECT_EQ(recorded[0].body.size(), 64 * 1024);
  EXPECT_EQ(recorded[0].bodySize, clientMultipart("shot 1.png", data).size());
  EXPECT_EQ(recorded[0].queryValue("_tessel_session_id"), token);
  ASSERT_EQ(recorded[0].parts.size(), 1);
  EXPECT_EQ(recorded[0].parts[0]["name"], "pics");
  EXPECT_EQ(recorded[0].parts[0]["sha256"].toString().toLatin1(),
            QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());

  // The storage address needs the session in its query; the same address without it gives 401
  // below.
  const Reply dl =
      client->send("GET", QUrl(info["storageURL"].toString() + "?_tessel_session_id=" + token));
  EXPECT_EQ(dl.status, 200);
  EXPECT_TRUE(dl.body == data);
  EXPECT_EQ(client->send("GET", QUrl(info["storageURL"].toString())).status, 401);

  // Public links need no session; an image is its own preview.
  EXPECT_TRUE(client->send("GET", QUrl(info["publicUrl"].toString())).body == data);
  EXPECT_TRUE(client->send("GET", QUrl(info["previewURL2"].toString())).body == data);

  // A thumbnail upload for the file replaces its preview.
  const QByteArray thumb = randomData(2048);
  // The file's id is written in hexadecimal with at least two digits in the path: 5001 becomes
  // 1389 and 10 becomes 0a. The file name below has the same number without padding.
  const Reply t = client->send(
      "POST",
      url(QStringLiteral("/media/%1?sub_type=thumbnail_preview&type=attachment&width=10.000000&"
                         "height=10.000000&tessel_id=%2&_tessel_session_id=%3")
              .arg(id, 2, 16, QChar('0'))
              .arg(userId)
              .arg(token)),
      clientMultipart(QString::number(id, 16) + ".png", thumb),
      {{"Content-Type", "multipart/form-data; boundary=DEADBEEF"}});
  EXPECT_EQ(t.status, 200);
  EXPECT_TRUE(client->send("GET", QUrl(info["previewURL2"].toString())).body == thumb);
}

TEST_F(StandinServerTest, UploadRefusals) {
  const QString token = server->createSession("ann@acme.test");
  // Uploads repeat the status inside the JSON body, so the refusal has to show in both places.
  const Reply noSession = uploadFile("", "a.png", "x");
  EXPECT_EQ(noSession.status, 401);
  EXPECT_EQ(noSession.json()["status"].toInt(), 401);

  // The session is valid, but 99 is not the id of its user; hence 403 and not 401.
  const Reply otherUser = client->send(
      "POST", url("/fu?tessel_id=99&_tessel_session_id=" + token), clientMultipart("a.png", "x"),
      {{"Content-Type", "multipart/form-data; boundary=DEADBEEF"}});
  EXPECT_EQ(otherUser.json()["status"].toInt(), 403);

  // The last 8 bytes are "BEEF--" and CR LF, so the body now ends in "--DEAD" and the closing
  // delimiter never comes. The HTTP length fits the shortened body; only the multipart form is
  // incomplete.
  const Reply cut = client->send("POST", url("/fu?_tessel_session_id=" + token),
                                 clientMultipart("a.png", "xyz").chopped(8),
                                 {{"Content-Type", "multipart/form-data; boundary=DEADBEEF"}});
  EXPECT_EQ(cut.status, 400);
  // The part's data had begun to arrive by then, so an empty tmp folder means that no partial file
  // is left behind after the refusal.
  EXPECT_TRUE(QDir(server->dataDir() + "/tmp").isEmpty());
}

TEST_F(StandinServerTest, UploadSuccessAnswersWithOrWithoutStatus) {
  const QString token = server->createSession("ann@acme.test");
  // Switches the "status" field of successful upload answers off. Failed uploads keep theirs, so a
  // client can still recognise them.
  ASSERT_TRUE(server->setUploadStatusField(false));
  const Reply bare = uploadFile(token, "a.png", "x");
  EXPECT_EQ(bare.status, 200);
  EXPECT_FALSE(bare.json().contains("status"));
  EXPECT_GT(bare.json()["info"][0]["id"].toInteger(), 0);
  EXPECT_EQ(uploadFile("", "a.png", "x").json()["status"].toInt(), 401) << "failures keep it";
  ASSERT_TRUE(server->setUploadStatusField(true));
  EXPECT_EQ(uploadFile(token, "a.png", "x").json()["status"].toInt(), 200);
  // The text "no" is not a boolean, and the control call must refuse it rather than read it as
  // true or false.
  EXPECT_FALSE(
      server->control("POST", "/__standin/uploads", {{"statusField", "no"}}).contains("ok"));
}

TEST_F(StandinServerTest, CurlFormUploadKeepsTheExactBytes) {
  const QString token = server->createSession("ann@acme.test");
  // 300000 random bytes and 2 more make 300002. curl adds just the one line break that belongs to
  // the delimiter, so the file's own final CR LF must survive, while the extra pair from
  // clientMultipart() is dropped in the test above.
  const QByteArray data = randomData(300000) + "\r\n"; // ends like a delimiter would start
  QTemporaryFile file(QDir::tempPath() + "/standin-XXXXXX.bin");
  ASSERT_TRUE(file.open());
  file.write(data);
  // Closing writes the buffered bytes out before curl reads the file. The file itself stays until
  // the QTemporaryFile object is destroyed.
  file.close();
  QProcess curl;
  curl.start(QStringLiteral("curl"),
             QStringList{"-sS", "--cacert", server->caFile(), "-F", "pics=@" + file.fileName(),
                         url("/fu?_tessel_session_id=" + token).toString()});
  ASSERT_TRUE(curl.waitForFinished(30000));
  const QJsonObject reply = QJsonDocument::fromJson(curl.readAllStandardOutput()).object();
  const qint64 id = reply["info"].toArray().at(0)["id"].toInteger();
  ASSERT_GT(id, 0);
  QFile stored(server->dataDir() + QStringLiteral("/blobs/%1/content").arg(id));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_TRUE(stored.readAll() == data);
}

TEST_F(StandinServerTest, FileListFiltersOrdersAndPages) {
  const QString token = server->createSession("ann@acme.test");
  // Uploaded in alphabetical order, so ascending updated_at is the same as ascending name in the
  // checks below. Each file's content is its own name.
  for (const char *name : {"a.png", "b.mp4", "c.pdf", "d.png", "e.zip"})
    ASSERT_EQ(uploadFile(token, name, name).status, 200);
  // Returns a const object for the same reason as Reply::json(): looking up a missing key must not
  // insert it.
  const auto list = [&](const QString &filter, const QString &order, int page,
                        int limit) -> const QJsonObject {
    return client
        ->send("GET",
               url(QStringLiteral("/api/folders/KORVEL/files.json?list_view=1&filter=%1&order_by="
                                  "updated_at&order=%2&page=%3&limit=%4")
                       .arg(filter, order)
                       .arg(page)
                       .arg(limit)),
               {}, {{"Cookie", sessionCookie(token)}})
        .json()["qv_response"]
        .toObject();
  };
  const auto names = [](const QJsonObject &r) {
    QStringList out;
    for (const QJsonValue &f : r["files"].toArray())
      out << f["filename"].toString();
    return out;
  };
  // Filter values are a comma-separated list of types. The expected names show 4 taking the .png
  // files and 6 the .mp4 file; the other values together take the rest.
  EXPECT_EQ(names(list("4,6", "asc", 1, 50)), QStringList({"a.png", "b.mp4", "d.png"}));
  EXPECT_EQ(names(list("4", "desc", 1, 50)), QStringList({"d.png", "a.png"}));
  EXPECT_EQ(names(list("0,1,2,3,5,7,8", "asc", 1, 50)), QStringList({"c.pdf", "e.zip"}));
  // Descending order is e, d, c, b, a. With 2 to a page, page 2 holds c and b, page 3 only a, and
  // page 4 nothing, while total_count stays at 5 whatever the page.
  const QJsonObject page2 = list("0,1,2,3,4,5,6,7,8", "desc", 2, 2);
  EXPECT_EQ(page2["total_count"].toInt(), 5);
  EXPECT_EQ(names(page2), QStringList({"c.pdf", "b.mp4"}));
  EXPECT_TRUE(names(list("0,1,2,3,4,5,6,7,8", "desc", 4, 2)).isEmpty());

  // Page numbers from outside: past the end is empty, nonsense is page 1,
  // and no product of page and limit overflows.
  struct Paging {
    // The first entry is chosen for 64-bit arithmetic: (6148914691236517206 - 1) * 3 is 2^64 - 1,
    // which would wrap round to -1 as a signed offset. The last limit does not fit into 64 bits at
    // all and must still list the 5 files.
    const char *query;
    int files;
  } pagings[] = {{"page=6148914691236517206&limit=3", 0},
                 {"page=9223372036854775807&limit=200", 0},
                 {"page=-4&limit=2", 2},
                 {"page=x&limit=2", 2},
                 {"page=3&limit=-1", 0},
                 {"page=1&limit=99999999999999999999", 5}};
  for (const auto &p : pagings) {
    const Reply r =
        client->send("GET", url(QStringLiteral("/api/folders/KORVEL/files.json?%1").arg(p.query)),
                     {}, {{"Cookie", sessionCookie(token)}});
    ASSERT_EQ(r.status, 200) << p.query;
    EXPECT_EQ(r.json()["qv_response"]["files"].toArray().size(), p.files) << p.query;
  }

  const QJsonObject first = list("4", "desc", 1, 50)["files"].toArray().at(0).toObject();
  for (const char *key : {"id", "size", "updated_at", "user_id", "doc_type", "public_link",
                          "preview_url2", "filename", "tags", "storage_url", "is_virus_infected"})
    EXPECT_TRUE(first.contains(key)) << key;
  // The type in the record is the same number that the filter selects by.
  EXPECT_EQ(first["doc_type"].toInt(), 4);
}

TEST_F(StandinServerTest, RenameTagAndDeleteAFile) {
  const QString token = server->createSession("ann@acme.test");
  const qint64 id =
      uploadFile(token, "a.png", "x").json()["info"].toArray().at(0)["id"].toInteger();
  const QList<QPair<QByteArray, QByteArray>> cookie = {{"Cookie", sessionCookie(token)}};

  const Reply rename = client->send("PUT", url(QStringLiteral("/api/files/%1.json").arg(id)),
                                    qvRequest({{"file", QJsonObject{{"api_key", "BrightRelay"},
                                                                    {"name", "b.png"},
                                                                    {"client_id", "mac"}}}}),
                                    cookie);
  EXPECT_EQ(rename.json()["qv_response"]["file"]["filename"], "b.png");
  // A name of nothing but spaces is refused. The number is under "code" here, whereas a refused
  // login has it under "error_code".
  const Reply blank = client->send("PUT", url(QStringLiteral("/api/files/%1.json").arg(id)),
                                   qvRequest({{"file", QJsonObject{{"name", " "}}}}), cookie);
  EXPECT_EQ(blank.json()["qv_errors"]["error"]["code"].toInt(), 1000);

  const Reply tags = client->send(
      "POST", url(QStringLiteral("/api/v2/files/%1/save_tags.json").arg(id)),
      qvRequest({{"api_key", "BrightRelay"}, {"tags", "one, two,,three"}, {"client_id", "mac"}}),
      cookie);
  // The spaces round each tag and the empty entry between the two commas are gone from the stored
  // list.
  EXPECT_EQ(tags.json()["qv_response"]["file"]["tags"], "one,two,three");

  EXPECT_EQ(
      client->send("DELETE", url(QStringLiteral("/api/files/%1.json").arg(id)), {}, cookie).status,
      200);
  // Deleting again gives 404, since the first call removed the record.
  EXPECT_EQ(
      client->send("DELETE", url(QStringLiteral("/api/files/%1.json").arg(id)), {}, cookie).status,
      404);
  EXPECT_FALSE(QFile::exists(server->dataDir() + QStringLiteral("/blobs/%1").arg(id)));

  // Another account cannot touch the file of the first one.
  server->addUser("eve@evil.test", "pw12345", "evil");
  // Uploaded with the first account's token. The other account has a valid session of its own, yet
  // gets the same 404 as for a file that does not exist, so the answer does not tell it that the
  // file is there.
  const qint64 id2 =
      uploadFile(token, "c.png", "y").json()["info"].toArray().at(0)["id"].toInteger();
  const QString eve = server->createSession("eve@evil.test");
  EXPECT_EQ(client
                ->send("DELETE", url(QStringLiteral("/api/files/%1.json").arg(id2)), {},
                       {{"Cookie", sessionCookie(eve)}})
                .status,
            404);
}

TEST_F(StandinServerTest, SignUpDomainLookupForgotAndChangePassword) {
  const auto post = [&](const QString &path, const QJsonObject &r) -> const QJsonObject {
    return client->send("POST", url(path), qvRequest(r)).json();
  };
  // Sign-up of a new account mails its first password.
  const QJsonObject created = post("/api/domain/signup.json", {{"api_key", "Korvel"},
                                                               {"email", "new@new.test"},
                                                               {"kv_domain_url", "newco"},
                                                               {"name", "New"},
                                                               {"client_id", "mac"}});
  EXPECT_EQ(created["qv_response"]["success_type"], "DOMAIN_CREATED");
  EXPECT_EQ(created["qv_response"]["domain_url"], server->host());
  // The address already has an account, and that is reported before anything is said about a
  // domain.
  EXPECT_EQ(
      post("/api/domain/signup.json", {{"email", "new@new.test"}})["qv_response"]["success_type"],
      "USER_ALREADY_PRESENT");
  // A new address with a domain name that is in use: no account is made, and the answer offers
  // three other names in one comma-separated string.
  const QJsonObject taken =
      post("/api/domain/signup.json", {{"email", "other@new.test"}, {"kv_domain_url", "newco"}});
  EXPECT_EQ(taken["qv_response"]["success_type"], "DOMAIN_ALREADY_EXISTING");
  EXPECT_EQ(taken["qv_response"]["domain_suggestions"].toString().split(',').size(), 3);

  const QJsonArray mail = server->mail();
  // Three sign-ups were tried, but only the first created an account, so there is just one mail.
  ASSERT_EQ(mail.size(), 1);
  const QString text = mail[0]["text"].toString();
  // From "... the password abc; ..." the first section() leaves "abc; ..." and the second "abc".
  // The wording of the mail and the semicolon after the password are therefore part of what this
  // test needs.
  const QString password = text.section("the password ", 1).section(';', 0, 0);
  ASSERT_FALSE(password.isEmpty());
  const QJsonObject user = login("new@new.test", password).json()["qv_response"]["user"].toObject();
  // The mailed password works but the account is marked as new; after the change below, a login
  // must report "N".
  EXPECT_EQ(user["is_first_login"], "Y");

  // The forced password change takes Base64 of both passwords.
  const Reply change = client->send(
      "PUT", url("/api/users/change_password.json"),
      qvRequest({{"user",
                  QJsonObject{{"new_password", QString::fromLatin1(QByteArray("mine!").toBase64())},
                              {"old_password", QString::fromLatin1(password.toUtf8().toBase64())},
                              {"api_key", "BrightRelay"}}}}),
      {{"Cookie", sessionCookie(user["_token"].toString())}});
  EXPECT_TRUE(change.json()["qv_response"]["success"]["message"].isString());
  EXPECT_EQ(login("new@new.test", "mine!").json()["qv_response"]["user"]["is_first_login"], "N");

  EXPECT_EQ(post("/api/domain/signup/available_domain_for_email.json",
                 {{"user", QJsonObject{{"email", "ann@acme.test"}}}})["qv_response"]["domain_url"],
            server->host());
  EXPECT_TRUE(post("/api/domain/signup/available_domain_for_email.json",
                   {{"user", QJsonObject{{"email", "nobody@x.test"}}}})
                  .contains("qv_errors"));

  EXPECT_TRUE(
      post("/api/forgot_password_kor_vel.json",
           {{"user", QJsonObject{{"email", "ann@acme.test"}}}})["qv_response"]["success"]["message"]
          .isString());
  EXPECT_TRUE(
      post("/api/forgot_password_kor_vel.json", {{"user", QJsonObject{{"email", "nobody@x.test"}}}})
          .contains("qv_errors"));
}

TEST_F(StandinServerTest, VersionCheckAnswers) {
  const auto check = [&](const QString &type, const QString &version) -> const QJsonObject {
    return client
        ->send("POST", url("/api/version.json"),
               qvRequest({{"check_for_upgrade",
                           QJsonObject{{"app_type", type}, {"app_version", version}}}}))
        .json()["qv_response"]["version"]
        .toObject();
  };
  // greater_version_found is the text "true" or "false", while force_update further down is a real
  // JSON boolean.
  EXPECT_EQ(check("Korvel for Mac", "0.9.9")["greater_version_found"], "true");
  EXPECT_EQ(check("Korvel for Mac", "1.0.0")["greater_version_found"], "false");
  EXPECT_EQ(check("Other", "1.0.0")["message"], "App type Not Found.");
  server->setVersionInfo({{"app_version", "1.10.0"}, {"force_update", true}});
  // Tells a numeric comparison from a textual one: as numbers 10 is greater than 9, but as text
  // "1.10.0" sorts before "1.9.2".
  const QJsonObject forced = check("Korvel for Mac", "1.9.2");
  EXPECT_EQ(forced["greater_version_found"], "true");
  EXPECT_TRUE(forced["force_update"].toBool());
}

// Connections that never send a byte, or sit idle after an answer, hold
// a worker each; they must not keep other clients waiting.
TEST_F(StandinServerTest, IdleConnectionsDoNotStallOtherRequests) {
  // Holding the sockets here keeps all twelve connections open until the test ends. They only
  // complete the TCP connection and never begin the TLS handshake.
  std::vector<std::unique_ptr<QTcpSocket>> idle;
  for (int i = 0; i < 12; ++i) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, server->port());
    ASSERT_TRUE(socket->waitForConnected(5000));
    idle.push_back(std::move(socket));
  }
  // The client gives up after 30 s, well inside the read timeout (60 s) for
  // which a connection that never speaks holds its worker.
  const Reply r =
      client->send("POST", url("/api/version.json"),
                   qvRequest({{"check_for_upgrade", QJsonObject{{"app_type", "Korvel for Mac"}}}}));
  EXPECT_EQ(r.status, 200) << "answered only once the idle connections timed out";
}

TEST(StandinServerRestart, KeepsAccountsAndFilesInItsDataFolder) {
  QTemporaryDir dir;
  StandinOptions options;
  options.dataDir = dir.path() + "/data";
  options.tlsDir = dir.path() + "/tls";
  // Reads the file anew at each call, because each run writes its own token there.
  const auto controlToken = [&] {
    QFile f(options.dataDir + "/control-token");
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
  };
  QString token;
  QByteArray firstControl;
  {
    // The inner scope stops the first server before the second one opens the same folders.
    StandinServer first(options);
    ASSERT_TRUE(first.isRunning()) << first.errorString().toStdString();
    first.addUser("kim@k.test", "pw-kim", "k");
    token = first.createSession("kim@k.test");
    firstControl = controlToken();
  }
  StandinServer second(options);
  ASSERT_TRUE(second.isRunning());
  Client client(second.caFile());

  // The control token is new each run: the old one opens nothing.
  ASSERT_FALSE(firstControl.isEmpty());
  // firstControl was checked to be non-empty above; otherwise this comparison would hold even if
  // no token had been read in the first run.
  EXPECT_NE(controlToken(), firstControl);
  EXPECT_EQ(client
                .send("GET", QUrl(second.baseUrl().toString() + "/__standin/health"), {},
                      {{"X-Standin-Token", firstControl}})
                .status,
            403);
  // The session made in the first run is still accepted, so sessions are kept over a restart just
  // as accounts are.
  const Reply r =
      client.send("GET", QUrl(second.baseUrl().toString() + "/api/users/promote_korvel.json"), {},
                  {{"Cookie", sessionCookie(token)}});
  EXPECT_EQ(r.status, 200);
  ASSERT_EQ(second.users().size(), 1);
  EXPECT_EQ(second.users()[0].email, "kim@k.test");
}

// A port no one listens on right now.
quint16 freePort() {
  QTcpServer probe;
  // Port 0 lets the system choose. The listener closes when probe goes out of scope, which leaves
  // the port free for the caller's server.
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// Signs in at a saved company domain ("127.0.0.1:<port>") as the client does.
int signInAt(const QString &savedDomain, const StandinServer &server, const QString &email,
             const QString &password) {
  // The address comes from savedDomain alone; the server object supplies only the CA file and the
  // password key. A server that has moved to another port is therefore not reached.
  Client client(server.caFile());
  return client
      .send("POST", QUrl("https://" + savedDomain + "/api/login.json"),
            qvRequest({{"user",
                        QJsonObject{{"api_key", "BrightRelay"},
                                    {"password", QString::fromLatin1(StandinServer::encryptPassword(
                                                     password, server.passwordKey()))},
                                    {"username", email},
                                    {"client_id", "mac"}}}}),
            {{"Content-Type", "text/*"}})
      .status;
}

TEST(StandinServerRestart, KeepsItsPortSoTheSavedDomainStillSignsIn) {
  QTemporaryDir dir;
  StandinOptions options;
  options.dataDir = dir.path() + "/data";
  options.tlsDir = dir.path() + "/tls";
  options.keepPort = true;
  // A port known beforehand lets the test check that the first run takes the default and does not
  // pick one at random.
  options.defaultPort = freePort();
  QString savedDomain;
  {
    StandinServer first(options);
    ASSERT_TRUE(first.isRunning()) << first.errorString().toStdString();
    EXPECT_EQ(first.port(), options.defaultPort) << "a free default port is taken first";
    first.addUser("kim@k.test", "pw-kim", "k");
    // Copied before the scope ends, as a client would have saved it from an earlier run.
    savedDomain = first.host();
  }
  options.defaultPort = freePort(); // the default no longer matters: the kept port comes first
  StandinServer second(options);
  ASSERT_TRUE(second.isRunning()) << second.errorString().toStdString();
  EXPECT_EQ(second.host(), savedDomain);
  EXPECT_EQ(signInAt(savedDomain, second, "kim@k.test", "pw-kim"), 200);
}

TEST(StandinServerRestart, KeptPortTakenByAnotherProgramMovesAndIsKeptAgain) {
  QTemporaryDir dir;
  StandinOptions options;
  options.dataDir = dir.path() + "/data";
  options.tlsDir = dir.path() + "/tls";
  options.keepPort = true;
  quint16 kept = 0;
  {
    StandinServer first(options);
    ASSERT_TRUE(first.isRunning()) << first.errorString().toStdString();
    kept = first.port();
  }
  QTcpServer squatter;
  // Holds the kept port while the second server starts. With defaultPort set to the same number,
  // both of its first choices are taken and it has to find another.
  ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, kept));
  options.defaultPort = kept; // the default is taken too
  quint16 moved = 0;
  {
    StandinServer second(options);
    ASSERT_TRUE(second.isRunning()) << "a taken port must not stop the stand-in";
    moved = second.port();
    EXPECT_NE(moved, kept);
  }
  // Frees the original port again. The third server could now have either one, so getting `moved`
  // shows that the second run stored its new port.
  squatter.close();
  StandinServer third(options);
  ASSERT_TRUE(third.isRunning());
  EXPECT_EQ(third.port(), moved) << "the port of the last run is the one kept";
}

// Two stand-ins never listen on one port (and split its connections): the
// second one finds the kept port taken and moves.
TEST(StandinServerRestart, TwoStandinsNeverShareAPort) {
  // Separate data folders, so the port is the only thing the two servers compete for.
  QTemporaryDir one, two;
  StandinOptions options;
  options.keepPort = true;
  options.defaultPort = freePort();
  options.dataDir = one.path() + "/data";
  StandinServer first(options);
  ASSERT_TRUE(first.isRunning()) << first.errorString().toStdString();
  ASSERT_EQ(first.port(), options.defaultPort);
  options.dataDir = two.path() + "/data";
  StandinServer second(options);
  ASSERT_TRUE(second.isRunning()) << second.errorString().toStdString();
  EXPECT_NE(second.port(), first.port());

  // Asked for a taken port outright, it stops and says why.
  QProcess third;
  third.setProcessChannelMode(QProcess::SeparateChannels);
  // Started as a plain process rather than through StandinServer, so that its exit code and error
  // output can be read here.
  third.start(StandinServer::binary(),
              {"--data-dir", two.path() + "/third", "--port", QString::number(first.port())});
  ASSERT_TRUE(third.waitForFinished(20000));
  EXPECT_NE(third.exitCode(), 0);
  const QByteArray said = third.readAllStandardError();
  // The test relies on the exact words "port <number> is taken"; changing the message means
  // changing this line too.
  EXPECT_TRUE(said.contains(QByteArray("port ") + QByteArray::number(first.port()) + " is taken"))
      << said.toStdString();
}

TEST(StandinServerOptions, ApiCredentialIsCheckedWhenConfigured) {
  StandinOptions options;
  // HTTP Basic authentication sends name and password as Base64 of "name:password", so the option
  // holds the finished text that follows "Basic " in the header.
  options.apiCredential = QByteArray("user:password").toBase64();
  StandinServer server(options);
  ASSERT_TRUE(server.isRunning());
  Client client(server.caFile());
  const QUrl url(server.baseUrl().toString() + "/api/version.json");
  const QByteArray body =
      qvRequest({{"check_for_upgrade", QJsonObject{{"app_type", "Korvel for Mac"}}}});
  // The two requests differ only in the Authorization header, so the change from 401 to 200 comes
  // from the credential alone.
  EXPECT_EQ(client.send("POST", url, body).status, 401);
  EXPECT_EQ(
      client
          .send("POST", url, body, {{"Authorization", "Basic " + options.apiCredential.toLatin1()}})
          .status,
      200);
}

} // namespace
