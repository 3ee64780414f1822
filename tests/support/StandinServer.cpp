#include "StandinServer.h"

#include <httplib.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <openssl/evp.h>

#include <cstdio>

#ifndef KORVEL_STANDIN_BIN
#define KORVEL_STANDIN_BIN ""
#endif

namespace testing_support {

namespace {
// Must match the stand-in's default (tools/standin/Service.h).
constexpr const char *kDefaultPasswordKey = "KorvelStandInPasswordKey-32bytes";
} // namespace

// The temporary folder is declared before the process, so it is destroyed after it and the child's
// files stay in place while it runs.
struct StandinServer::Private {
  StandinOptions options;
  std::unique_ptr<QTemporaryDir> tempDir;
  QString dataDir;
  QString tlsDir;
  QString caFile;
  QString token;
  QString error;
  quint16 port = 0;
  QProcess process;

  std::unique_ptr<httplib::SSLClient> client() const {
    auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    c->set_ca_cert_path(QFile::encodeName(caFile).constData());
    c->enable_server_certificate_verification(true);
    c->set_connection_timeout(5);
    c->set_read_timeout(30);
    c->set_default_headers({{"X-Standin-Token", token.toStdString()}});
    return c;
  }
};

QString StandinServer::binary() {
  return QStringLiteral(KORVEL_STANDIN_BIN);
}

// Blocks until the server answers or a step times out: up to 10 seconds to start and 20 to listen.
// Check isRunning() afterwards, as a failed start still leaves an object behind.
StandinServer::StandinServer(const StandinOptions &options) : d(std::make_unique<Private>()) {
  d->options = options;
  if (d->options.passwordKey.isEmpty())
    d->options.passwordKey = QString::fromLatin1(kDefaultPasswordKey);
  d->tempDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/korvel-standin-XXXXXX");
  // Folders named by the caller outlive this object, so a later server can be given the same ones;
  // the defaults vanish with the temporary folder.
  d->dataDir = options.dataDir.isEmpty() ? d->tempDir->path() + "/data" : options.dataDir;
  d->tlsDir = options.tlsDir.isEmpty() ? d->tempDir->path() + "/tls" : options.tlsDir;

  QStringList args{"--data-dir",     d->dataDir,
                   "--tls-dir",      d->tlsDir,
                   "--host",         "127.0.0.1",
                   "--password-key", d->options.passwordKey,
                   "--log-file",     d->tempDir->path() + "/requests.log"};
  // Port 0 lets the system pick a free port, so servers running side by side don't collide; the
  // number comes back in the LISTENING line.
  if (options.keepPort)
    args << "--keep-port";
  else
    args << "--port"
         << "0";
  if (options.defaultPort > 0)
    args << "--default-port" << QString::number(options.defaultPort);
  if (!options.apiCredential.isEmpty())
    args << "--api-credential" << options.apiCredential;
  if (options.demoAccount)
    args << "--demo";
  if (!options.demoPassword.isEmpty())
    args << "--demo-password" << options.demoPassword;
  if (!options.latestVersion.isEmpty())
    args << "--latest-version" << options.latestVersion;

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // An inherited key or credential must not reach the child next to the ones passed as arguments.
  env.remove("KORVEL_PASSWORD_KEY");
  env.remove("KORVEL_API_CREDENTIAL");
  d->process.setProcessEnvironment(env);
  // Standard output carries the banner parsed below; errors go straight to the test's own stderr
  // and can't mix into it.
  d->process.setReadChannel(QProcess::StandardOutput);
  d->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  if (QStringLiteral(KORVEL_STANDIN_BIN).isEmpty()) {
    d->error = QStringLiteral("built without the stand-in (KORVEL_BUILD_TOOLS is off)");
    return;
  }
  d->process.start(QStringLiteral(KORVEL_STANDIN_BIN), args);
  if (!d->process.waitForStarted(10000)) {
    d->error =
        "cannot start " + QStringLiteral(KORVEL_STANDIN_BIN) + ": " + d->process.errorString();
    return;
  }
  // The server prints "LISTENING <port>" once it accepts connections.
  QElapsedTimer timer;
  timer.start();
  QByteArray out;
  // Ends on a port, after 20 seconds or when the child exits. Waiting in slices of 200 ms keeps
  // the time limit checked while the child is silent.
  while (d->port == 0 && timer.elapsed() < 20000 && d->process.state() == QProcess::Running) {
    if (!d->process.canReadLine())
      d->process.waitForReadyRead(200);
    while (d->process.canReadLine()) {
      const QByteArray line = d->process.readLine().trimmed();
      // "LISTENING " is 10 characters long, so "LISTENING 8443" gives 8443. Text that isn't a
      // number gives 0 and the loop goes on.
      if (line.startsWith("LISTENING "))
        d->port = quint16(line.mid(10).toUInt());
      else if (line.startsWith("CA "))
        d->caFile = QString::fromLocal8Bit(line.mid(3));
    }
  }
  if (d->port == 0) {
    d->error = QStringLiteral("the stand-in did not start listening");
    return;
  }
  // The rest of the banner.
  d->process.waitForReadyRead(1000);
  // The CA line may come before or after LISTENING, so it is looked for in both loops.
  while (d->process.canReadLine()) {
    const QByteArray line = d->process.readLine().trimmed();
    if (line.startsWith("CA "))
      d->caFile = QString::fromLocal8Bit(line.mid(3));
  }
  if (d->caFile.isEmpty())
    d->caFile = d->tlsDir + "/ca.pem";
  QFile tokenFile(d->dataDir + "/control-token");
  if (tokenFile.open(QIODevice::ReadOnly))
    d->token = QString::fromLatin1(tokenFile.readAll()).trimmed();
  // Has to come last: the request needs the port, the CA file and the token. On failure the child
  // keeps running until the destructor, but isRunning() is false.
  if (control("GET", "/__standin/health").value("ok").toBool() != true)
    d->error = QStringLiteral("the stand-in does not answer its control endpoint");
}

StandinServer::~StandinServer() {
  if (d->process.state() != QProcess::NotRunning) {
    d->process.terminate();
    if (!d->process.waitForFinished(5000)) {
      d->process.kill();
      d->process.waitForFinished(2000);
    }
  }
}

bool StandinServer::isRunning() const {
  // A child that died later counts as not running although port and error haven't changed.
  return d->port != 0 && d->error.isEmpty() && d->process.state() == QProcess::Running;
}
QString StandinServer::errorString() const {
  return d->error;
}
quint16 StandinServer::port() const {
  return d->port;
}
QString StandinServer::host() const {
  return QStringLiteral("127.0.0.1:%1").arg(d->port);
}
QUrl StandinServer::baseUrl() const {
  return QUrl("https://" + host());
}
QString StandinServer::alternateHost() const {
  return QStringLiteral("localhost:%1").arg(d->port);
}
QUrl StandinServer::alternateBaseUrl() const {
  return QUrl("https://" + alternateHost());
}
QString StandinServer::caFile() const {
  return d->caFile;
}
QString StandinServer::dataDir() const {
  return d->dataDir;
}
qint64 StandinServer::processId() const {
  return d->process.processId();
}
QString StandinServer::passwordKey() const {
  return d->options.passwordKey;
}

// Only POST carries the body, and a method other than POST or DELETE is sent as GET. A transport
// error gives an empty object. A status other than 200 is printed to stderr, but its JSON is still
// returned, so callers can read the server's answer.
QJsonObject StandinServer::control(const QString &method, const QString &path,
                                   const QJsonObject &body) const {
  if (d->port == 0)
    return {};
  auto client = d->client();
  const std::string p = path.toStdString();
  const std::string b = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
  httplib::Result r = method == "POST"     ? client->Post(p, b, "application/json")
                      : method == "DELETE" ? client->Delete(p)
                                           : client->Get(p);
  if (!r) {
    std::fprintf(stderr, "stand-in control %s %s failed: %s\n", qPrintable(method),
                 qPrintable(path), httplib::to_string(r.error()).c_str());
    return {};
  }
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
  if (r->status != 200)
    std::fprintf(stderr, "stand-in control %s %s: %d %s\n", qPrintable(method), qPrintable(path),
                 r->status, r->body.c_str());
  return o;
}

QList<RecordedRequest> parseRecordedRequests(const QJsonArray &a) {
  QList<RecordedRequest> out;
  for (const QJsonValue &v : a) {
    const QJsonObject o = v.toObject();
    RecordedRequest r;
    r.seq = o.value("seq").toInteger();
    r.method = o.value("method").toString();
    r.host = o.value("host").toString();
    r.path = o.value("path").toString();
    r.query = o.value("query").toString();
    // Headers arrive as [name, value] pairs and stay a list, which keeps their order and repeated
    // names.
    for (const QJsonValue &h : o.value("headers").toArray())
      r.headers.append({h.toArray().at(0).toString(), h.toArray().at(1).toString()});
    r.body = QByteArray::fromBase64(o.value("bodyBase64").toString().toLatin1());
    r.bodySize = o.value("bodySize").toInteger();
    r.bodySha256 = o.value("bodySha256").toString().toLatin1();
    r.bodyTruncated = o.value("bodyTruncated").toBool();
    r.parts = o.value("parts").toArray();
    r.fault = o.value("fault").toString();
    r.status = o.value("status").toInt();
    out.append(r);
  }
  return out;
}

QList<RecordedRequest> StandinServer::requests() const {
  return parseRecordedRequests(control("GET", "/__standin/requests").value("requests").toArray());
}

QList<RecordedRequest> StandinServer::takeRequests() {
  return parseRecordedRequests(
      control("POST", "/__standin/requests/take").value("requests").toArray());
}

void StandinServer::clearRequests() {
  control("DELETE", "/__standin/requests");
}

// Sends the body as Base64 since a JSON string can't hold arbitrary bytes: "hi" becomes "aGk=".
// Each field is written, defaults included.
QJsonObject faultRequestBody(const QString &path, const Fault &fault) {
  return {{"path", path},
          {"method", fault.method},
          {"host", fault.host},
          {"status", fault.status},
          {"bodyBase64", QString::fromLatin1(fault.body.toBase64())},
          {"contentType", fault.contentType},
          {"contentEncoding", fault.contentEncoding},
          {"malformedJson", fault.malformedJson},
          {"delayMs", fault.delayMs},
          {"drop", fault.drop},
          {"redirectTo", fault.redirectTo},
          {"headers", fault.headers},
          {"dripMs", fault.dripMs},
          {"count", fault.count}};
}

void StandinServer::injectFault(const QString &path, const Fault &fault) {
  control("POST", "/__standin/faults", faultRequestBody(path, fault));
}

void StandinServer::clearFaults() {
  control("DELETE", "/__standin/faults");
}

qint64 StandinServer::addUser(const QString &email, const QString &password, const QString &domain,
                              const QString &name, bool firstLogin) {
  return control("POST", "/__standin/users",
                 {{"email", email},
                  {"password", password},
                  {"domain", domain},
                  {"name", name},
                  {"firstLogin", firstLogin}})
      .value("id")
      .toInteger();
}

QList<StandinUser> StandinServer::users() const {
  QList<StandinUser> out;
  for (const QJsonValue &v : control("GET", "/__standin/users").value("users").toArray()) {
    const QJsonObject o = v.toObject();
    // Filled by position: the order must match the members of StandinUser.
    out.append({o.value("id").toInteger(), o.value("email").toString(), o.value("name").toString(),
                o.value("domain").toString(), o.value("firstLogin").toBool()});
  }
  return out;
}

QString StandinServer::createSession(const QString &email) {
  return control("POST", "/__standin/sessions", {{"email", email}}).value("token").toString();
}

void StandinServer::expireSessions() {
  control("DELETE", "/__standin/sessions");
}

QJsonArray StandinServer::mail() const {
  return control("GET", "/__standin/mail").value("mail").toArray();
}

void StandinServer::setVersionInfo(const QJsonObject &version) {
  control("POST", "/__standin/version", version);
}

bool StandinServer::setUploadStatusField(bool present) {
  return control("POST", "/__standin/uploads", {{"statusField", present}}).value("ok").toBool();
}

QByteArray StandinServer::encryptPassword(const QString &password, const QString &key) {
  // AES-256 needs exactly 32 bytes: a longer key is cut, a 10-byte one gets 22 zero bytes. The cut
  // counts UTF-8 bytes, not characters.
  QByteArray k = key.toUtf8().left(32);
  k.append(QByteArray(32 - k.size(), '\0'));
  const QByteArray in = password.toUtf8();
  const unsigned char iv[16] = {};
  QByteArray out(in.size() + 32, '\0');
  int n1 = 0;
  int n2 = 0;
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr,
                     reinterpret_cast<const unsigned char *>(k.constData()), iv);
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &n1,
                    reinterpret_cast<const unsigned char *>(in.constData()), int(in.size()));
  // Writes the padded last block behind the n1 bytes already there: 20 bytes of password give n1 =
  // 16 and n2 = 16, so 32 bytes or 44 Base64 characters.
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + n1, &n2);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(n1 + n2);
  return out.toBase64();
}

// ---------------------------------------------------------------- RecordedRequest

QString RecordedRequest::header(const QString &name) const {
  // The first match wins. A missing header and an empty one both give an empty string; hasHeader()
  // tells them apart.
  for (const auto &[k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0)
      return v;
  return {};
}

bool RecordedRequest::hasHeader(const QString &name) const {
  for (const auto &h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

QString RecordedRequest::queryValue(const QString &key) const {
  // Decoded, so "a%20b" comes back as "a b"; of a repeated key the first value counts.
  return QUrlQuery(query).queryItemValue(key, QUrl::FullyDecoded);
}

QJsonObject RecordedRequest::jsonBody() const {
  return QJsonDocument::fromJson(body).object();
}

} // namespace testing_support

namespace testing_support {

// Posts the file as a multipart form, which control() can't send, with user and session in the
// query. Returns 0 on any failure, without a message.
qint64 StandinServer::uploadFile(const QString &sessionToken, qint64 userId,
                                 const QString &fileName, const QByteArray &content,
                                 const QString &contentType) {
  if (d->port == 0)
    return 0;
  auto client = d->client();
  QUrlQuery query;
  query.addQueryItem("tessel_id", QString::number(userId));
  query.addQueryItem("_tessel_session_id", sessionToken);
  const std::string path = "/fu?" + query.toString(QUrl::FullyEncoded).toStdString();
  httplib::MultipartFormDataItems items{
      {"file_object", content.toStdString(), fileName.toStdString(),
       contentType.isEmpty() ? "application/octet-stream" : contentType.toStdString()}};
  httplib::Result r = client->Post(path, items);
  if (!r || r->status != 200)
    return 0;
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
  // A reply of {"info":[{"id":7}]} gives 7; a missing level falls through to 0.
  return o.value("info").toArray().at(0).toObject().value("id").toInteger();
}

bool StandinServer::setFileTime(qint64 fileId, qint64 updatedAt) {
  return control("POST", "/__standin/files/time", {{"id", fileId}, {"updated_at", updatedAt}})
      .value("ok")
      .toBool();
}

} // namespace testing_support
