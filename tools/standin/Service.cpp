#include "Service.h"

#include "Feed.h"

#include "Crypto.h"
#include "Multipart.h"
#include "PartWriter.h"

#include <httplib.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace standin {

namespace {

constexpr qint64 kMaxJsonBody = 16 * 1024 * 1024;
const char *kJsonType = "application/json; charset=utf-8";
// httplib hands multipart bodies only to its own multipart parser; uploads
// are parsed here while streaming, so the type is moved aside before routing.
const char *kMultipartHeader = "X-Standin-Multipart-Content-Type";

// Gives the type the client sent: the copy put aside by the pre-routing handler for multipart
// bodies, otherwise the header itself.
std::string contentTypeOf(const httplib::Request &req) {
  return req.has_header(kMultipartHeader) ? req.get_header_value(kMultipartHeader)
                                          : req.get_header_value("Content-Type");
}

// HTTP/1.1 announces a request body with one of these two headers; without either there is nothing
// to read.
bool hasBody(const httplib::Request &req) {
  return req.has_header("Content-Length") || req.has_header("Transfer-Encoding");
}

qint64 nowSecs() {
  return QDateTime::currentSecsSinceEpoch();
}

QString qs(const std::string &s) {
  return QString::fromStdString(s);
}

// Extension -> (MIME type, doc_type). 4 image, 6 video, 1 document, 2 archive,
// 3 spreadsheet or presentation, 7 audio, 0 anything else.
QPair<QString, int> kindOf(const QString &fileName, const QString &partType) {
  static const QList<std::tuple<const char *, const char *, int>> table = {
      {"png", "image/png", 4},
      {"jpg", "image/jpeg", 4},
      {"jpeg", "image/jpeg", 4},
      {"gif", "image/gif", 4},
      {"bmp", "image/bmp", 4},
      {"tif", "image/tiff", 4},
      {"tiff", "image/tiff", 4},
      {"webp", "image/webp", 4},
      {"heic", "image/heic", 4},
      {"mp4", "video/mp4", 6},
      {"m4v", "video/mp4", 6},
      {"mov", "video/quicktime", 6},
      {"webm", "video/webm", 6},
      {"avi", "video/x-msvideo", 6},
      {"mkv", "video/x-matroska", 6},
      {"pdf", "application/pdf", 1},
      {"doc", "application/msword", 1},
      {"docx", "application/msword", 1},
      {"odt", "application/vnd.oasis.opendocument.text", 1},
      {"rtf", "application/rtf", 1},
      {"txt", "text/plain", 1},
      {"xml", "application/xml", 1},
      {"zip", "application/zip", 2},
      {"gz", "application/gzip", 2},
      {"tgz", "application/gzip", 2},
      {"7z", "application/x-7z-compressed", 2},
      {"rar", "application/vnd.rar", 2},
      {"ppt", "application/vnd.ms-powerpoint", 3},
      {"pptx", "application/vnd.ms-powerpoint", 3},
      {"key", "application/vnd.apple.keynote", 3},
      {"xls", "application/vnd.ms-excel", 3},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", 3},
      {"csv", "text/csv", 3},
      {"mp3", "audio/mpeg", 7},
      {"wav", "audio/wav", 7},
      {"m4a", "audio/mp4", 7},
      {"aac", "audio/aac", 7},
      {"ogg", "audio/ogg", 7}};
  // Only the last suffix counts, so "backup.tar.gz" is looked up as "gz" and becomes
  // application/gzip with type 2. A known extension wins over the type the client declared; an
  // unknown one keeps the declared type with 0.
  const QString ext = QFileInfo(fileName).suffix().toLower();
  for (const auto &[e, mime, doc] : table)
    if (ext == QLatin1String(e))
      return {QString::fromLatin1(mime), doc};
  return {partType.isEmpty() ? QStringLiteral("application/octet-stream") : partType, 0};
}

// 1x1 grey PNG for files without a picture of their own.
QByteArray placeholderPng() {
  return QByteArray::fromBase64(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGNoAAAAggCB"
      "d81ytgAAAABJRU5ErkJggg==");
}

// Compares piece by piece as numbers, so "1.10" is newer than "1.9". Missing pieces count as 0,
// which makes "1.2" equal to "1.2.0"; a piece that is not a number counts as 0 as well.
int compareVersions(const QString &a, const QString &b) {
  const QStringList pa = a.split('.');
  const QStringList pb = b.split('.');
  for (int i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    const int x = i < pa.size() ? pa[i].toInt() : 0;
    const int y = i < pb.size() ? pb[i].toInt() : 0;
    if (x != y)
      return x < y ? -1 : 1;
  }
  return 0;
}

// Units are powers of 1024 and MB is the smallest: 1572864 bytes give "1.50 MB", and 1024 bytes
// give "0.00 MB".
QString humanSize(qint64 bytes) {
  if (bytes >= 1024LL * 1024 * 1024)
    return QString::number(bytes / (1024.0 * 1024 * 1024), 'f', 2) + " GB";
  return QString::number(bytes / (1024.0 * 1024), 'f', 2) + " MB";
}

QJsonObject errorObject(const QString &message, const QJsonValue &code) {
  return {{"message", message}, {"error_code", code}, {"code", code}};
}

} // namespace

// State of one request, living on the stack of handle(). It refers to httplib's request and
// response, so nothing that runs after the handler returns may hold on to it.
struct Service::Ctx {
  const httplib::Request &req;
  httplib::Response &res;
  // Null for GET, whose routes get no content reader.
  const httplib::ContentReader *reader;
  Recorded rec;
  QString host;
  QByteArray body;
  // Set as soon as somebody takes charge of the stream, which can be read only once. upload() and
  // the drop fault set it themselves so that later readBody() calls leave the stream alone.
  bool bodyRead = false;
  bool bodyTooLarge = false;
  // Off for multipart uploads: each part is hashed on its own, and hashing
  // every byte twice would make the upload path twice as dear.
  bool hashWholeBody = true;
  Sha256 sha;

  Ctx(const httplib::Request &rq, httplib::Response &rs, const httplib::ContentReader *rd)
      : req(rq), res(rs), reader(rd) {}

  QString path() const { return rec.path; }
  QString method() const { return rec.method; }

  // Feeds body bytes to the record (size, hash, first 64 KiB).
  void account(const char *data, size_t n) {
    if (hashWholeBody)
      sha.add(data, n);
    rec.bodySize += qint64(n);
    // The size above counts every byte, while the copy stops at the limit: with 60 of 64 KiB
    // stored, a chunk of 16 KiB adds only its first 4 KiB.
    if (rec.body.size() < kRecordedBodyLimit)
      rec.body.append(data,
                      qsizetype(std::min<qint64>(qint64(n), kRecordedBodyLimit - rec.body.size())));
  }

  // Reads the whole body, keeping up to `keep` bytes in `body`.
  void readBody(qint64 keep) {
    if (bodyRead)
      return;
    bodyRead = true;
    // Without a reader, whatever body httplib has already collected is in req.body.
    if (!reader) {
      account(req.body.data(), req.body.size());
      body = QByteArray::fromStdString(req.body);
      return;
    }
    if (!hasBody(req))
      return;
    (*reader)([&](const char *data, size_t n) {
      // Chunks are accounted even when they are not kept. readBody(0) therefore drains the stream
      // and stores nothing in `body`, yet the record still gets the size, the hash and the first
      // bytes.
      account(data, n);
      if (body.size() + qint64(n) > keep)
        bodyTooLarge = true;
      else
        body.append(data, qsizetype(n));
      return true;
    });
  }

  // A missing, broken or non-object body becomes an empty object, so operations see absent fields
  // and answer with their own error. A second call parses the kept body again without touching the
  // stream.
  QJsonObject json() {
    readBody(kMaxJsonBody);
    const QJsonDocument d = QJsonDocument::fromJson(body);
    return d.isObject() ? d.object() : QJsonObject();
  }
  QJsonObject qvRequest() { return json().value("qv_request").toObject(); }

  QString base() const {
    return QStringLiteral("https://") + (host.isEmpty() ? QStringLiteral("localhost") : host);
  }

  void send(int status, const QByteArray &data, const char *type) {
    res.status = status;
    res.set_content(data.toStdString(), type);
  }
  void sendJson(const QJsonObject &o, int status = 200) {
    send(status, QJsonDocument(o).toJson(QJsonDocument::Compact), kJsonType);
  }
  void ok(const QJsonObject &response) { sendJson({{"qv_response", response}}); }
  // The HTTP status stays 200 unless the caller passes another; by default a failure shows only in
  // qv_errors. Passing 404 as the code alone does not make it an HTTP 404.
  void error(const QString &message, const QJsonValue &code, int status = 200) {
    sendJson({{"qv_errors", QJsonObject{{"error", errorObject(message, code)}}}}, status);
  }
};

Service::Service(Config config, Store &store, Control &control)
    : m_config(std::move(config)), m_store(store), m_control(control) {}

// httplib tries the GET routes in the order of their registration, so a route with a path of its
// own has to be installed before the ".*" pattern registered here.
void Service::install(httplib::Server &server) {
  auto plain = [this](const httplib::Request &req, httplib::Response &res) {
    handle(req, res, nullptr);
  };
  auto withBody = [this](const httplib::Request &req, httplib::Response &res,
                         const httplib::ContentReader &reader) { handle(req, res, &reader); };
  server.set_pre_routing_handler([](const httplib::Request &req, httplib::Response &) {
    const std::string type = req.get_header_value("Content-Type");
    if (type.rfind("multipart/form-data", 0) == 0) {
      // The request object is httplib's own, non-const one.
      auto &mutableReq = const_cast<httplib::Request &>(req);
      // The headers are a multimap: without the erase, the new value would stand beside the old
      // one and httplib could still find the multipart type.
      mutableReq.headers.erase("Content-Type");
      mutableReq.headers.emplace("Content-Type", "application/octet-stream");
      mutableReq.headers.emplace(kMultipartHeader, type);
    }
    // Unhandled lets httplib go on to the routes with the changed headers.
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.Get(".*", plain);
  server.Post(".*", withBody);
  server.Put(".*", withBody);
  server.Patch(".*", withBody);
  server.Delete(".*", withBody);
}

void Service::handle(const httplib::Request &req, httplib::Response &res,
                     const httplib::ContentReader *reader) {
  Ctx c(req, res, reader);
  c.rec.method = qs(req.method);
  c.rec.path = qs(req.path);
  // The target is the raw request line part, so the recorded query keeps its percent-encoding:
  // "/a?x=%20" gives "x=%20".
  const size_t q = req.target.find('?');
  c.rec.query = q == std::string::npos ? QString() : qs(req.target.substr(q + 1));
  c.host = qs(req.get_header_value("Host"));
  c.rec.host = c.host;

  // Control requests leave before a sequence number is taken. They neither use up faults nor
  // appear among the recorded requests they are used to inspect.
  if (c.path().startsWith(QLatin1String("/__standin/"))) {
    handleControl(c);
    return;
  }

  c.rec.seq = m_control.nextSeq();
  c.rec.time = QDateTime::currentMSecsSinceEpoch();
  for (const auto &[k, v] : req.headers) {
    if (k == kMultipartHeader)
      continue;
    // Puts the client's own Content-Type back into the record, where multipart requests now carry
    // the replacement. The exact spelling is enough, because the pre-routing handler writes it
    // this way whenever the two differ.
    c.rec.headers.append(QJsonArray{qs(k), qs(k == "Content-Type" ? contentTypeOf(req) : v)});
  }

  // True means that the fault has settled the answer, so no operation may run.
  if (!applyFault(c))
    route(c);

  // Bytes left unread on a kept-alive connection would be taken for the start of the next request.
  // Draining also completes the recorded size and hash.
  if (!c.bodyRead && reader)
    c.readBody(0); // drain what the handler did not read
  // Uploads have no hash of the whole body; their record holds one hash per part instead.
  if (c.hashWholeBody)
    c.rec.bodySha256 = QString::fromLatin1(c.sha.hex());
  // The 500 that a drop leaves in the response is not an answer the client got, so it is kept out
  // of the record.
  if (c.rec.status == 0 && c.rec.fault != QLatin1String("drop"))
    c.rec.status = res.status;
  if (m_config.log)
    m_config.log(QStringLiteral("%1 %2 -> %3%4")
                     .arg(c.method(), c.path())
                     .arg(c.rec.status)
                     .arg(c.rec.fault.isEmpty() ? QString() : " (" + c.rec.fault + ")"));
  // httplib sends the answer after the handler returns, so a client that has its answer can count
  // on the request being recorded. The record is moved away here, which is why this comes last.
  m_control.record(std::move(c.rec));
}

// Returns true when the answer is settled and route() must be skipped, false for no fault or a
// plain delay. The wait comes first and so combines with the other kinds; after it, the first
// match of drop, redirect, cut-off JSON and free-form answer wins.
bool Service::applyFault(Ctx &c) {
  std::optional<Fault> f = m_control.takeFault(c.method(), c.host, c.path());
  if (!f)
    return false;
  c.rec.fault = f->kind();
  if (f->delayMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(f->delayMs));
  if (f->drop) {
    // Close the connection under the request: the client sees no answer.
    if (c.req.ssl) {
      // shutdown() stops traffic both ways but leaves the descriptor open. httplib still owns it
      // and closes it itself; closing it here could later hit an unrelated connection that got the
      // same number.
      const int fd = SSL_get_fd(c.req.ssl);
      if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    }
    c.bodyRead = true; // nothing more can be read
    c.res.status = 500;
    return true;
  }
  if (f->kind() == QLatin1String("delay"))
    return false; // go on as usual
  // The body is taken in before the answer is made, so the record shows what the client sent even
  // though no operation looks at it.
  c.readBody(0);
  if (!f->redirectTo.isEmpty()) {
    QString to = f->redirectTo;
    // A target that is only a path is completed with the host of this request.
    if (to.startsWith('/'))
      to = c.base() + to;
    // Only a 3xx status is used for a redirect: 307 stays 307, while 0 or 200 becomes 302.
    c.res.set_redirect(to.toStdString(), f->status >= 300 && f->status < 400 ? f->status : 302);
    return true;
  }
  if (f->malformedJson) {
    // The text breaks off inside an object, so no JSON parser can accept it although status and
    // type look normal.
    c.send(f->status ? f->status : 200, "{\"qv_response\": {\"user\": ", kJsonType);
    return true;
  }
  const QByteArray type =
      f->contentType.isEmpty() ? QByteArray(kJsonType) : f->contentType.toUtf8();
  standin::sendFaultAnswer(*f, f->status ? f->status : 200, f->body, type.toStdString(), c.res);
  if (!f->contentEncoding.isEmpty())
    c.res.set_header("Content-Encoding", f->contentEncoding.toStdString());
  return true;
}

void Service::route(Ctx &c) {
  const QString m = c.method();
  const QString p = c.path();

  // API credential of the JSON operations (not sent by uploads or GETs).
  if (!m_config.apiCredential.isEmpty() && m == QLatin1String("POST") &&
      p.startsWith(QLatin1String("/api/")) &&
      qs(c.req.get_header_value("Authorization")) != "Basic " + m_config.apiCredential) {
    // The body is still unread here; handle() drains it afterwards.
    c.error(QStringLiteral("Unauthorized client."), 401, 401);
    return;
  }

  // Reads the positive number between prefix and suffix, or gives -1. For "/api/files/" and
  // ".json", the path "/api/files/42.json" gives 42, while "/api/files/.json", "/api/files/x.json"
  // and "/api/files/0.json" give -1.
  auto idBetween = [&](const QString &prefix, const QString &suffix) -> qint64 {
    if (!p.startsWith(prefix) || !p.endsWith(suffix) || p.size() <= prefix.size() + suffix.size())
      return -1;
    bool ok = false;
    const qint64 id =
        p.mid(prefix.size(), p.size() - prefix.size() - suffix.size()).toLongLong(&ok);
    return ok && id > 0 ? id : -1;
  };

  if (m == "POST" && p == "/api/login.json")
    return login(c);
  if (m == "POST" && p == "/api/post_login.json")
    return postLogin(c);
  if (m == "POST" && p == "/api/logout.json")
    return logout(c);
  if (m == "POST" && p == "/api/domain/signup.json")
    return signUp(c);
  if (m == "POST" && p == "/api/domain/signup/available_domain_for_email.json")
    return domainForEmail(c);
  if (m == "POST" && p == "/api/forgot_password_kor_vel.json")
    return forgotPassword(c);
  if (m == "PUT" && p == "/api/users/change_password.json")
    return changePassword(c);
  if (m == "GET" && p == "/api/folders/KORVEL/files.json")
    return fileList(c);
  if (m == "GET" && p == "/api/users/promote_korvel.json")
    return accountData(c);
  if (m == "POST" && p == "/api/version.json")
    return versionCheck(c);
  if (m == "POST" && p == "/api/feeds.json")
    return feedPost(c);
  // Another method on this path, such as GET, matches nothing further down either and ends in the
  // 404.
  if (const qint64 id = idBetween("/api/files/", ".json"); id > 0) {
    if (m == "DELETE")
      return deleteFile(c, id);
    if (m == "PUT")
      return renameFile(c, id);
  }
  if (const qint64 id = idBetween("/api/v2/files/", "/save_tags.json"); id > 0 && m == "POST")
    return saveTags(c, id);
  if (m == "POST" && p == "/fu")
    return upload(c, 0);
  if (m == "POST" && p.startsWith("/media/")) {
    bool ok = false;
    // The id is hexadecimal here, unlike in the other paths: "/media/1f" means file 31. A bad id
    // is passed on as -1, since 0 stands for an upload without a target file, and upload() refuses
    // it once the session is checked.
    const qint64 id = p.mid(7).toLongLong(&ok, 16);
    return upload(c, ok && id > 0 ? id : -1);
  }
  if (const qint64 id = idBetween("/files/", "/download"); id > 0 && m == "GET")
    return download(c, id);
  // The key lies between "/p/" (3 characters) and "/preview" (8): "/p/abc/preview" has 14
  // characters, which leaves 3 for "abc".
  if (m == "GET" && p.startsWith("/p/") && p.endsWith("/preview"))
    return publicFile(c, p.mid(3, p.size() - 3 - 8), true);
  if (m == "GET" && p.startsWith("/s/"))
    return publicFile(c, p.mid(3), false);
  if (m == "GET" && p.startsWith("/downloads/"))
    return installer(c, p.mid(11));
  c.error(QStringLiteral("Not found."), 404, 404);
}

// ---------------------------------------------------------------- sessions

std::optional<User> Service::sessionUser(const Ctx &c) const {
  // Cookie "_tessel_session_id=<token>; path=/" (JSON operations, report
  // upload), or the token in the query (uploads, downloads).
  const std::string cookie = c.req.get_header_value("Cookie");
  // Splitting at semicolons turns "path=/" into an item of its own that is passed over. A token
  // without a session does not end the search, so a valid one later in the cookie or in the query
  // still counts.
  for (const QString &item : qs(cookie).split(';')) {
    const QString t = item.trimmed();
    if (t.startsWith(QLatin1String("_tessel_session_id=")))
      if (auto u = m_store.userForSession(t.mid(19)))
        return u;
  }
  for (const char *key : {"_tessel_session_id", "tessel_session_id"})
    if (c.req.has_param(key))
      if (auto u = m_store.userForSession(qs(c.req.get_param_value(key))))
        return u;
  return std::nullopt;
}

// Fills *user on success. On failure the 401 has already been written, so the caller must return
// without sending anything else.
bool Service::requireSession(Ctx &c, User *user) {
  if (auto u = sessionUser(c)) {
    *user = *u;
    return true;
  }
  c.readBody(0);
  c.error(QStringLiteral("Your session has expired. Please log in again."), 401, 401);
  return false;
}

bool Service::passwordMatches(const User &u, const QString &sent) const {
  // The client sends Base64 of the AES-256 encrypted password; the report
  // account sends Base64 of the plain password.
  const auto decoded =
      QByteArray::fromBase64Encoding(sent.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // Decoding is strict: a character outside the Base64 alphabet refuses the password instead of
  // being skipped.
  if (!decoded)
    return false;
  const QByteArray &raw = decoded.decoded;
  // Decryption that fails, or that yields a wrong password, is not final: the same bytes are tried
  // as plain text next. The order does not matter for the result, since either match is enough.
  if (auto plain = aesDecrypt(raw, m_config.passwordKey))
    if (verifyPassword(QString::fromUtf8(*plain), u.salt, u.hash))
      return true;
  return !raw.isEmpty() && verifyPassword(QString::fromUtf8(raw), u.salt, u.hash);
}

// ---------------------------------------------------------------- accounts

void Service::login(Ctx &c) {
  const QJsonObject user = c.qvRequest().value("user").toObject();
  const QString name = user.value("username").toString().trimmed();
  const QString password = user.value("password").toString();
  if (name.isEmpty() || password.isEmpty())
    return c.error(QStringLiteral("Please enter your email and password."), 1000);
  std::optional<User> u = m_store.userByEmail(name);
  // An unknown name and a wrong password get the same message, so the answer does not tell which
  // accounts exist.
  if (!u || !passwordMatches(*u, password))
    return c.error(QStringLiteral("Invalid email or password."), 1000);
  // A tenant host ("<domain>.anything") only signs in that tenant's users.
  const QString hostName = c.host.section(':', 0, 0);
  const QString label = hostName.section('.', 0, 0);
  // For the host "acme.example.com:443" the label is "acme", and if that domain exists, only its
  // users may sign in. A name without a dot, a label starting with a digit (as in a numeric
  // address) and a label that is no known domain are not restricted.
  if (hostName.contains('.') && !label.isEmpty() && !label.front().isDigit() &&
      m_store.domainExists(label) && label.compare(u->domain, Qt::CaseInsensitive) != 0)
    return c.error(QStringLiteral("Invalid domain URL for this account."), 1000);
  const QString token = m_store.createSession(u->id);
  c.ok({{"user", QJsonObject{{"_token", token},
                             {"id", u->id},
                             {"is_first_login", u->firstLogin ? "Y" : "N"},
                             {"name", u->name},
                             {"email", u->email},
                             {"photo", u->photo},
                             {"domain", u->domain}}}});
}

void Service::postLogin(Ctx &c) {
  User u;
  if (!requireSession(c, &u))
    return;
  c.readBody(kMaxJsonBody);
  // Success is an empty plain-text body, not the usual qv_response. The request body is recorded
  // but not evaluated.
  c.send(200, QByteArray(), "text/plain");
}

void Service::logout(Ctx &c) {
  User u;
  if (!requireSession(c, &u))
    return;
  // Each session cookie in the header is ended, so a request that names two tokens closes both.
  for (const QString &item : qs(c.req.get_header_value("Cookie")).split(';'))
    if (item.trimmed().startsWith(QLatin1String("_tessel_session_id=")))
      m_store.endSession(item.trimmed().mid(19));
  c.ok({{"success", true}});
}

void Service::signUp(Ctx &c) {
  const QJsonObject r = c.qvRequest();
  const QString email = r.value("email").toString().trimmed();
  // Asks for exactly one "@" with something on both sides; nothing else about the address is
  // checked.
  if (email.count('@') != 1 || email.endsWith('@') || email.startsWith('@'))
    return c.error(QStringLiteral("Please enter a valid email address."), 1000);
  // A known address, like a taken domain further down, is reported as a success with its own
  // success_type, not through qv_errors, and no account is created.
  if (m_store.userByEmail(email))
    return c.ok({{"success_type", "USER_ALREADY_PRESENT"},
                 {"domain_url", m_config.publicHost},
                 {"message", "An account with this email address already exists."}});
  QString domain = r.value("kv_domain_url").toString().trimmed().toLower();
  domain.remove(QStringLiteral("https://")).remove(QStringLiteral("http://"));
  domain = domain.section('.', 0, 0).section('/', 0, 0);
  if (domain.isEmpty())
    domain = email.section('@', 1).section('.', 0, 0).toLower();
  // The clash is checked only when the request carries the domain field. A domain derived from the
  // address alone may already exist, and the new user then joins it.
  if (r.contains("kv_domain_url") && m_store.domainExists(domain)) {
    QStringList suggestions;
    // Offers the first three free names in this order. For "acme" these are acme1, acme-team and
    // myacme; acme2 moves up only if one of them is taken.
    for (const QString &s : {domain + "1", domain + "-team", "my" + domain, domain + "2"})
      if (!m_store.domainExists(s) && suggestions.size() < 3)
        suggestions << s;
    return c.ok({{"success_type", "DOMAIN_ALREADY_EXISTING"},
                 {"domain_suggestions", suggestions.join(',')}});
  }
  // The generated password goes out in the mail below and is not part of the answer. The closing
  // true marks the account as being before its first login.
  const QString password = randomToken(5);
  const User u =
      m_store.addOrReplaceUser(email, password, domain, r.value("name").toString(), true);
  m_control.sendMail(email, QStringLiteral("Welcome to Korvel"),
                     QStringLiteral("Your company domain is %1 (%2). Sign in with %3 and the "
                                    "password %4; you will be asked to change it.")
                         .arg(domain, m_config.publicHost, email, password));
  c.ok({{"success_type", "DOMAIN_CREATED"},
        {"domain_url", m_config.publicHost},
        {"message", "Your account has been created. Please check your email for the login "
                    "details."}});
}

void Service::domainForEmail(Ctx &c) {
  const QString email = c.qvRequest().value("user").toObject().value("email").toString();
  std::optional<User> u = m_store.userByEmail(email);
  // The 404 is only the code inside the JSON; the HTTP status remains 200.
  if (!u)
    return c.error(QStringLiteral("No domain found for this email address."), 404);
  c.ok({{"domain_url", m_config.publicHost}, {"domain", u->domain}});
}

void Service::forgotPassword(Ctx &c) {
  const QString email = c.qvRequest().value("user").toObject().value("email").toString();
  std::optional<User> u = m_store.userByEmail(email);
  if (!u)
    return c.error(QStringLiteral("We could not find an account with this email address."), 404);
  // The mail goes to the address as stored, not as typed. Nothing about the account changes here:
  // the old password keeps working.
  m_control.sendMail(
      u->email, QStringLiteral("Reset your Korvel password"),
      QStringLiteral("Someone asked to reset the password of %1 on %2.").arg(u->email, c.host));
  c.ok({{"success",
         QJsonObject{{"message", QStringLiteral("Password reset instructions have been sent "
                                                "to %1.")
                                     .arg(u->email)}}}});
}

void Service::changePassword(Ctx &c) {
  User u;
  if (!requireSession(c, &u))
    return;
  const QJsonObject user = c.qvRequest().value("user").toObject();
  // Nullopt means a malformed request, an empty string means a blank password. The isString() test
  // keeps them apart: a missing field reads as "", which decodes without error and would otherwise
  // pass for blank.
  const auto decode = [](const QJsonValue &v) -> std::optional<QString> {
    const auto b = QByteArray::fromBase64Encoding(v.toString().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!v.isString() || !b)
      return std::nullopt;
    return QString::fromUtf8(b.decoded);
  };
  const std::optional<QString> newPw = decode(user.value("new_password"));
  const std::optional<QString> oldPw = decode(user.value("old_password"));
  if (!newPw || !oldPw)
    return c.error(QStringLiteral("Invalid request."), 1000);
  // The old password is checked before the new one is judged, so a caller who does not know it
  // learns nothing else.
  if (!m_store.checkPassword(u.id, *oldPw))
    return c.error(QStringLiteral("Your old password is incorrect."), 1000);
  if (newPw->isEmpty())
    return c.error(QStringLiteral("Password can't be blank."), 1000);
  m_store.setPassword(u.id, *newPw, false);
  const QString msg = QStringLiteral("Your password has been changed successfully.");
  c.ok({{"success", QJsonObject{{"message", msg}}}, {"message", msg}});
}

// ---------------------------------------------------------------- files

QJsonObject Service::fileJson(const Ctx &c, const FileRecord &r) const {
  // The /s/ and /p/ links work with the public key alone, while storage_url leads to download(),
  // which asks for the owner's session. Links are made per request and follow the host the client
  // used.
  const QString base = c.base();
  return {{"id", r.id},
          {"size", r.size},
          {"created_at", r.createdAt},
          {"updated_at", r.updatedAt},
          {"user_id", r.userId},
          {"doc_type", r.docType},
          {"filename", r.fileName},
          {"content_type", r.contentType},
          {"tags", r.tags},
          {"public_link", base + "/s/" + r.publicKey},
          {"short_url", base + "/s/" + r.publicKey},
          {"preview_url2", base + "/p/" + r.publicKey + "/preview"},
          {"storage_url", base + QStringLiteral("/files/%1/download").arg(r.id)},
          {"is_virus_infected", "N"}};
}

// The same record as in fileJson() under the field names of the upload answer. A change to the
// links has to be made in both.
QJsonObject Service::uploadInfoJson(const Ctx &c, const FileRecord &r) const {
  const QString base = c.base();
  QJsonObject o{{"id", r.id},
                {"previewURL2", base + "/p/" + r.publicKey + "/preview"},
                {"shortURL", base + "/s/" + r.publicKey},
                {"mlink", base + "/s/" + r.publicKey},
                {"publicUrl", base + "/s/" + r.publicKey},
                {"size", r.size},
                {"fileName", r.fileName},
                {"createdAt", r.createdAt},
                {"contentType", r.contentType},
                {"storageURL", base + QStringLiteral("/files/%1/download").arg(r.id)}};
  // Type 6 is video; other files go without this field.
  if (r.docType == 6)
    o.insert("videoURLMobile", base + "/s/" + r.publicKey);
  return o;
}

void Service::fileList(Ctx &c) {
  User u;
  if (!requireSession(c, &u))
    return;
  QSet<int> filter;
  // Kept apart from the set so that an empty "filter=" selects nothing, while a missing filter
  // selects everything. "4,6" selects images and videos; a piece that is not a number counts as 0,
  // the type of unknown files.
  bool filtered = false;
  if (c.req.has_param("filter")) {
    filtered = true;
    for (const QString &t : qs(c.req.get_param_value("filter")).split(',', Qt::SkipEmptyParts))
      filter.insert(t.trimmed().toInt());
  }
  const bool asc = qs(c.req.get_param_value("order")).compare("asc", Qt::CaseInsensitive) == 0;
  // A missing, unreadable, zero or negative page becomes page 1.
  const qint64 page = std::max<qint64>(1, qs(c.req.get_param_value("page")).toLongLong());
  qint64 limit = qs(c.req.get_param_value("limit")).toLongLong();
  // Values outside 1 to 200 fall back to 50 rather than to the nearest bound: 500 gives 50, not
  // 200.
  if (limit <= 0 || limit > 200)
    limit = 50;
  QList<FileRecord> files = m_store.filesOf(u.id);
  files.erase(
      std::remove_if(files.begin(), files.end(),
                     [&](const FileRecord &r) { return filtered && !filter.contains(r.docType); }),
      files.end());
  std::sort(files.begin(), files.end(), [asc](const FileRecord &a, const FileRecord &b) {
    if (a.updatedAt != b.updatedAt)
      return asc ? a.updatedAt < b.updatedAt : a.updatedAt > b.updatedAt;
    // Times are whole seconds, so ties are likely after several quick uploads. The id decides
    // them, which keeps the order the same from one page request to the next, so no file shows up
    // twice or goes missing between pages.
    return asc ? a.id < b.id : a.id > b.id;
  });
  // A page past the end is empty; the offset is never computed for one, so a
  // huge page number cannot overflow it.
  const qint64 count = files.size();
  // Rounds up: 101 files at 50 a page give (101 + 49) / 50 = 3 pages, and page 3 holds index 100
  // only. No files give 0 pages, so even page 1 skips the loop.
  const qint64 pages = (count + limit - 1) / limit;
  QJsonArray out;
  if (page <= pages)
    for (qint64 i = (page - 1) * limit; i < std::min(count, page * limit); ++i)
      out.append(fileJson(c, files[int(i)]));
  // The total counts the files left after the filter, not those on this page.
  c.ok({{"files", out}, {"total_count", qint64(files.size())}, {"page", page}, {"limit", limit}});
}

void Service::deleteFile(Ctx &c, qint64 id) {
  User u;
  if (!requireSession(c, &u))
    return;
  std::optional<FileRecord> r = m_store.file(id);
  // Somebody else's file gets the same answer as a missing one, so ids of other users cannot be
  // probed. Renaming, tagging and downloading keep to the same rule.
  if (!r || r->userId != u.id)
    return c.error(QStringLiteral("File not found."), 404, 404);
  m_store.removeFile(id);
  c.ok({{"deleted", true}, {"id", id}});
}

void Service::renameFile(Ctx &c, qint64 id) {
  User u;
  if (!requireSession(c, &u))
    return;
  const QJsonObject file = c.qvRequest().value("file").toObject();
  std::optional<FileRecord> r = m_store.file(id);
  if (!r || r->userId != u.id)
    return c.error(QStringLiteral("File not found."), 404, 404);
  const QString name = file.value("name").toString().trimmed();
  if (name.isEmpty())
    return c.error(QStringLiteral("File name can't be blank."), 1000);
  r->fileName = name;
  // The new time moves the file to the front of the default list order; saveTags() leaves the time
  // alone. Content type and document type stay as they were at upload, even if the extension
  // changes.
  r->updatedAt = nowSecs();
  m_store.updateFile(*r);
  c.ok({{"file", fileJson(c, *r)}});
}

void Service::saveTags(Ctx &c, qint64 id) {
  User u;
  if (!requireSession(c, &u))
    return;
  const QJsonObject req = c.qvRequest();
  std::optional<FileRecord> r = m_store.file(id);
  if (!r || r->userId != u.id)
    return c.error(QStringLiteral("File not found."), 404, 404);
  // The field must be present as a string, but it may be empty: that removes all tags.
  if (!req.value("tags").isString())
    return c.error(QStringLiteral("Tags are missing."), 1000);
  QStringList tags;
  // Blank pieces are dropped and the others trimmed, so " a, ,b" is stored as "a,b".
  for (const QString &t : req.value("tags").toString().split(',', Qt::SkipEmptyParts))
    if (!t.trimmed().isEmpty())
      tags << t.trimmed();
  r->tags = tags.join(',');
  m_store.updateFile(*r);
  c.ok({{"file", fileJson(c, *r)}});
}

void Service::accountData(Ctx &c) {
  User u;
  if (!requireSession(c, &u))
    return;
  qint64 used = 0;
  // Added up from the file records on each call, so there is no counter to keep in step with
  // uploads and deletions.
  for (const FileRecord &r : m_store.filesOf(u.id))
    used += r.size;
  c.ok({{"user_storage_details", QJsonObject{{"allowed_storage", m_config.allowedStorage},
                                             {"total_consumed_unit", humanSize(used)},
                                             {"total_consumed_bytes", used}}},
        {"user", QJsonObject{{"id", u.id}, {"email", u.email}, {"name", u.name}}}});
}

void Service::versionCheck(Ctx &c) {
  const QJsonObject check = c.qvRequest().value("check_for_upgrade").toObject();
  // An unknown app type is answered as a success that holds nothing but a message, without any
  // version fields.
  if (!check.value("app_type").toString().startsWith(QLatin1String("Korvel for ")))
    return c.ok({{"version", QJsonObject{{"message", "App type Not Found."}}}});
  QJsonObject override;
  {
    // A control request may replace the override from another thread. The lock is held only for
    // the copy, and the rest works on that copy.
    std::lock_guard lock(m_versionMutex);
    override = m_versionOverride;
  }
  // An app_version string in the override replaces the configured version before the comparison
  // and the download link are made, so both follow it: "2.0" against a client's "1.9" reports a
  // greater version.
  const QString latest = override.value("app_version").toString(m_config.latestVersion);
  const QString current = check.value("app_version").toString();
  QJsonObject v{{"app_version", latest},
                {"greater_version_found", compareVersions(latest, current) > 0 ? "true" : "false"},
                {"force_update", false},
                {"url", c.base() + "/downloads/korvel-" + latest + ".tar.gz"},
                {"message", ""}};
  // Finally each key of the override is laid over the result, so a test can force single fields
  // such as force_update or the message, including greater_version_found against the comparison.
  for (auto it = override.begin(); it != override.end(); ++it)
    v.insert(it.key(), it.value());
  c.ok({{"version", v}});
}

void Service::feedPost(Ctx &c) {
  User u;
  if (!requireSession(c, &u))
    return;
  const QJsonObject feed = c.qvRequest().value("feed").toObject();
  // An empty result means that the post is accepted; otherwise the text is the message for the
  // client.
  if (const QString refused = checkFeedPost(feed, u.id, m_store); !refused.isEmpty())
    return c.error(refused, 1000);
  const qint64 id = m_store.addFeed(u.id, QJsonDocument(feed).toJson(QJsonDocument::Compact));
  c.ok({{"feed", QJsonObject{{"id", id}}}});
}

// ---------------------------------------------------------------- uploads

void Service::upload(Ctx &c, qint64 thumbnailFor) {
  // Read once at the start, so a switch made during a long upload does not change the shape of
  // this answer.
  const bool statusOnSuccess = m_uploadStatusField.load();
  // Uploads answer with a flat object instead of qv_response or qv_errors. The status field is
  // present on every failure, on success only when the switch asks for it. The readBody(0) matters
  // for refusals made before parsing; afterwards the body already counts as read.
  auto reply = [&c, statusOnSuccess](int status, const QJsonObject &extra) {
    QJsonObject o = extra;
    if (status != 200 || statusOnSuccess)
      o.insert("status", status);
    c.readBody(0);
    c.sendJson(o, status);
  };
  std::optional<User> u = sessionUser(c);
  // requireSession() is not used here because its 401 has the qv_errors shape.
  if (!u)
    return reply(401, {{"message", "Your session has expired. Please log in again."}});
  // The parameter is optional, and an empty one passes. One that is not a number reads as 0 and is
  // refused unless it equals the user's id.
  if (c.req.has_param("tessel_id") && !c.req.get_param_value("tessel_id").empty() &&
      qs(c.req.get_param_value("tessel_id")).toLongLong() != u->id)
    return reply(403, {{"message", "This upload does not belong to your session."}});
  // Negative is what route() passes for an unreadable media id.
  if (thumbnailFor < 0)
    return reply(404, {{"message", "No such file."}});
  if (thumbnailFor > 0) {
    std::optional<FileRecord> r = m_store.file(thumbnailFor);
    if (!r || r->userId != u->id)
      return reply(404, {{"message", "No such file."}});
  }
  const std::string boundary = MultipartReader::boundaryOf(contentTypeOf(c.req));
  if (boundary.empty())
    return reply(400, {{"message", "Expected multipart/form-data with a boundary."}});

  // The Korvel client ends its file part with an extra CR LF before the
  // closing delimiter; it is not part of the file. Its boundary is
  // "DEADBEEF", or one that starts so when the file holds that delimiter.
  const bool trailingCrLf = boundary.rfind("DEADBEEF", 0) == 0;
  // Bytes at the end of a chunk cannot be judged until the next chunk or the end of the part
  // arrives, so for this client two of them are kept back. For other clients the hold is 0 and
  // data passes straight through.
  const size_t hold = trailingCrLf ? 2 : 0;
  struct Part {
    PartHeaders headers;
    // Created only after the part's headers are known, since they decide whether it gets a path.
    // PartWriter can be neither copied nor moved, hence the pointer.
    std::unique_ptr<PartWriter> writer;
    std::string held; // the last `hold` bytes, passed on once the part's end is known
    bool isFile = false;
  };
  std::optional<Part> part;
  std::optional<PartHeaders> filePart;
  qint64 fileSize = 0;
  QString fileSha;
  const QString tempPath = m_store.newTempPath();
  bool writeFailed = false;

  MultipartReader mp(
      boundary,
      [&](const PartHeaders &h) {
        part.emplace();
        part->headers = h;
        // The first part with a filename is the file. Later ones are hashed and recorded like
        // plain fields but do not touch the temporary file.
        part->isFile = !filePart && h.hasFilename;
        part->writer = std::make_unique<PartWriter>(part->isFile ? tempPath : QString());
        return part->writer->ok();
      },
      [&](std::string_view d) {
        PartWriter &w = *part->writer;
        // The new chunk shows that the held bytes were not the end, so they go out first. With CR
        // LF held and "abc" plus CR LF arriving, CR LF and "abc" are written and the new CR LF
        // waits.
        if (d.size() >= hold) {
          w.add(part->held);
          w.add(d.substr(0, d.size() - hold));
          part->held.assign(d.substr(d.size() - hold));
        } else {
          part->held.append(d);
          const size_t n = part->held.size() - hold;
          w.add(std::string_view(part->held).substr(0, n));
          part->held.erase(0, n);
        }
        return w.ok();
      },
      [&]() {
        // The held bytes are left out only if they are exactly that extra CR LF; anything else
        // belongs to the part. What is left out counts neither in the size nor in the hash.
        if (!(trailingCrLf && part->held == "\r\n"))
          part->writer->add(part->held);
        // finish() joins the writer's thread, so the hash read below is complete only after this
        // call.
        if (!part->writer->finish())
          writeFailed = true;
        const QString sha = QString::fromLatin1(part->writer->sha256Hex());
        c.rec.parts.append(QJsonObject{{"name", qs(part->headers.name)},
                                       {"filename", qs(part->headers.filename)},
                                       {"contentType", qs(part->headers.contentType)},
                                       {"size", part->writer->size()},
                                       {"sha256", sha}});
        if (part->isFile) {
          filePart = part->headers;
          fileSize = part->writer->size();
          fileSha = sha;
        }
        part.reset();
        return !writeFailed;
      });

  bool parseOk = true;
  // Claims the stream before it is read, so that neither reply() nor the draining step in handle()
  // tries to read it again.
  c.bodyRead = true;
  c.hashWholeBody = false;
  // The reader is set here because only POST routes lead to upload(), and install() registers
  // those with one.
  if (hasBody(c.req))
    (*c.reader)([&](const char *data, size_t n) {
      c.account(data, n);
      // After the first failure nothing more is parsed, but the remaining bytes are still read and
      // counted.
      if (parseOk && !mp.feed(data, n))
        parseOk = false;
      return true; // keep reading so the answer can be given on a clean stream
    });
  // This has to come before the temporary file is removed below, because the writer's destructor
  // waits for its thread and closes the file.
  part.reset(); // an unfinished part stops its writer
  // Tested before the parse result: a failed write makes the part-end callback return false, which
  // stops the parser too and would otherwise be reported as a malformed body.
  if (writeFailed) {
    QFile::remove(tempPath);
    return reply(500, {{"message", "The upload could not be stored."}});
  }
  if (!parseOk || !mp.finished() || !filePart) {
    QFile::remove(tempPath);
    return reply(400, {{"message", !parseOk         ? qs("Malformed multipart body: " + mp.error())
                                   : !mp.finished() ? QStringLiteral("Incomplete multipart body.")
                                                    : QStringLiteral("No file part.")}});
  }

  if (thumbnailFor > 0) {
    // A thumbnail upload ends in this branch: the picture is attached to an existing file and no
    // new record is made.
    if (!m_store.storeThumbnail(thumbnailFor, tempPath))
      return reply(500, {{"message", "The thumbnail could not be stored."}});
    std::optional<FileRecord> r = m_store.file(thumbnailFor);
    return reply(200,
                 {{"info", QJsonArray{QJsonObject{
                               {"id", thumbnailFor},
                               {"previewURL2", c.base() + "/p/" + r->publicKey + "/preview"}}}}});
  }

  FileRecord rec;
  rec.userId = u->id;
  // Keeps only the last path component, since a client may send a whole path: "docs/a.txt" gives
  // "a.txt". A name ending in a slash leaves nothing and becomes "upload".
  QString name = QFileInfo(qs(filePart->filename)).fileName();
  if (name.isEmpty())
    name = QStringLiteral("upload");
  rec.fileName = name;
  const auto [mime, doc] = kindOf(name, qs(filePart->contentType));
  rec.contentType = mime;
  rec.docType = doc;
  rec.size = fileSize;
  // Size and hash come from the writer, which computed them while the bytes streamed in, so the
  // file is not read a second time.
  rec.sha256 = fileSha;
  rec.createdAt = rec.updatedAt = nowSecs();
  QString error;
  // Id 0 signals failure, with the reason in `error`; on success the returned record carries the
  // id that the answer needs.
  rec = m_store.addFile(rec, tempPath, &error);
  if (rec.id == 0)
    return reply(500, {{"message", error}});
  reply(200, {{"info", QJsonArray{uploadInfoJson(c, rec)}}});
}

// ---------------------------------------------------------------- downloads

namespace {
void sendFile(httplib::Response &res, const QString &path, const std::string &type,
              const QString &dispositionName) {
  // Shared with the content provider below, which httplib calls after this function and the
  // handler have returned. A local stream would be gone by then.
  auto in =
      std::make_shared<std::ifstream>(QFile::encodeName(path).toStdString(), std::ios::binary);
  const qint64 size = QFileInfo(path).size();
  if (!*in) {
    res.status = 404;
    return;
  }
  res.status = 200;
  if (!dispositionName.isEmpty()) {
    // A quote or backslash would upset the quoted filename, and a line break would end the header:
    // a"b.txt is sent as a_b.txt.
    QString safe = dispositionName;
    safe.replace('"', '_').replace('\\', '_').replace('\r', '_').replace('\n', '_');
    res.set_header("Content-Disposition",
                   ("attachment; filename=\"" + safe + "\"").toUtf8().toStdString());
  }
  res.set_content_provider(size_t(size), type,
                           [in](size_t offset, size_t length, httplib::DataSink &sink) {
                             // httplib calls this repeatedly with the offset and length still to
                             // send, so at most 256 KiB per transfer are in memory. Seeking on
                             // each call also serves range requests, which start in the middle.
                             std::vector<char> buf(std::min<size_t>(length, 256 * 1024));
                             in->seekg(std::streamoff(offset));
                             in->read(buf.data(), std::streamsize(buf.size()));
                             const std::streamsize got = in->gcount();
                             // The length has been announced already. If the file has become
                             // shorter, returning false aborts the transfer instead of being
                             // called again without progress.
                             if (got <= 0)
                               return false;
                             return sink.write(buf.data(), size_t(got));
                           });
}
} // namespace

void Service::download(Ctx &c, qint64 id) {
  User u;
  if (!requireSession(c, &u))
    return;
  std::optional<FileRecord> r = m_store.file(id);
  if (!r || r->userId != u.id)
    return c.error(QStringLiteral("File not found."), 404, 404);
  sendFile(c.res, m_store.contentPath(id), r->contentType.toStdString(), r->fileName);
}

// No session is asked for: knowing the public key is what gives access. Previews prefer the stored
// thumbnail, then the file itself if it is an image, and otherwise fall back to the placeholder,
// so a PDF without a thumbnail yields one grey pixel.
void Service::publicFile(Ctx &c, const QString &key, bool preview) {
  std::optional<FileRecord> r = m_store.fileByPublicKey(key);
  if (!r)
    return c.error(QStringLiteral("File not found."), 404, 404);
  if (!preview)
    return sendFile(c.res, m_store.contentPath(r->id), r->contentType.toStdString(), QString());
  if (r->hasThumbnail)
    return sendFile(c.res, m_store.thumbnailPath(r->id), "image/png", QString());
  if (r->docType == 4)
    return sendFile(c.res, m_store.contentPath(r->id), r->contentType.toStdString(), QString());
  c.send(200, placeholderPng(), "image/png");
}

void Service::installer(Ctx &c, const QString &name) {
  // The name becomes part of a file path. Refusing slashes and a leading dot keeps "../x" and ".."
  // from reaching outside the downloads directory, and hides dot files too.
  if (name.isEmpty() || name.contains('/') || name.startsWith('.'))
    return c.error(QStringLiteral("Not found."), 404, 404);
  const QString path = m_store.dataDir() + "/downloads/" + name;
  if (!QFileInfo(path).isFile())
    return c.error(QStringLiteral("Not found."), 404, 404);
  sendFile(c.res, path, "application/octet-stream", name);
}

// ---------------------------------------------------------------- control

void Service::handleControl(Ctx &c) {
  // Read before the token is checked, because handle() returns right after this method and does
  // not drain control requests. A refusal would otherwise leave the body on the connection.
  c.readBody(kMaxJsonBody);
  const QByteArray token = QByteArray::fromStdString(c.req.get_header_value("X-Standin-Token"));
  const QByteArray expected = m_config.controlToken.toUtf8();
  // Without a configured token all control requests are refused. The sizes are compared first, as
  // CRYPTO_memcmp reads the same number of bytes from both; its running time does not depend on
  // where they differ.
  if (token.size() != expected.size() || expected.isEmpty() ||
      CRYPTO_memcmp(token.constData(), expected.constData(), size_t(token.size())) != 0) {
    c.sendJson({{"error", "control token missing or wrong"}}, 403);
    return;
  }
  const QString m = c.method();
  // "/__standin/users" becomes "/users", the form the comparisons below use.
  const QString p = c.path().mid(QStringLiteral("/__standin").size());
  const QJsonObject body = QJsonDocument::fromJson(c.body).object();

  if (p == "/health")
    return c.sendJson({{"ok", true}, {"publicHost", m_config.publicHost}});
  if (p == "/requests" && m == "GET")
    return c.sendJson({{"requests", m_control.requests(false)}});
  if (p == "/requests/take" && m == "POST")
    return c.sendJson({{"requests", m_control.requests(true)}});
  if (p == "/requests" && m == "DELETE") {
    m_control.clearRequests();
    return c.sendJson({{"ok", true}});
  }
  if (p == "/faults" && m == "POST") {
    QString error;
    std::optional<Fault> f = Fault::fromJson(body, &error);
    if (!f)
      return c.sendJson({{"error", error}}, 400);
    m_control.addFault(*f);
    return c.sendJson({{"ok", true}});
  }
  if (p == "/faults" && m == "GET")
    return c.sendJson({{"faults", m_control.faults()}});
  if (p == "/faults" && m == "DELETE") {
    m_control.clearFaults();
    return c.sendJson({{"ok", true}});
  }
  if (p == "/users" && m == "POST") {
    const QString email = body.value("email").toString().trimmed();
    const QString password = body.value("password").toString();
    if (email.isEmpty() || password.isEmpty())
      return c.sendJson({{"error", "email and password are required"}}, 400);
    const User u = m_store.addOrReplaceUser(
        email, password, body.value("domain").toString(QStringLiteral("demo")),
        body.value("name").toString(), body.value("firstLogin").toBool());
    return c.sendJson({{"id", u.id}});
  }
  if (p == "/users" && m == "GET") {
    QJsonArray a;
    for (const User &u : m_store.users())
      a.append(QJsonObject{{"id", u.id},
                           {"email", u.email},
                           {"name", u.name},
                           {"domain", u.domain},
                           {"firstLogin", u.firstLogin}});
    return c.sendJson({{"users", a}});
  }
  if (p == "/sessions" && m == "POST") {
    std::optional<User> u = m_store.userByEmail(body.value("email").toString());
    // No password is asked for here; the control token is enough to open a session for an existing
    // user.
    if (!u)
      return c.sendJson({{"error", "no such user"}}, 404);
    return c.sendJson({{"token", m_store.createSession(u->id)}, {"id", u->id}});
  }
  if (p == "/sessions" && m == "DELETE") {
    m_store.endAllSessions();
    return c.sendJson({{"ok", true}});
  }
  if (p == "/files/time" && m == "POST") {
    // Back-dates a file (tests of lists that span several days).
    std::optional<FileRecord> r = m_store.file(body.value("id").toInteger());
    if (!r)
      return c.sendJson({{"error", "no such file"}}, 404);
    // Without a numeric updated_at the file keeps its time.
    r->updatedAt = body.value("updated_at").toInteger(r->updatedAt);
    // A file must not be created after its last change: with creation at 100, setting the update
    // to 50 pulls creation back to 50, while setting it to 200 leaves it at 100.
    r->createdAt = std::min(r->createdAt, r->updatedAt);
    m_store.updateFile(*r);
    return c.sendJson({{"ok", true}});
  }
  if (p == "/mail" && m == "GET")
    return c.sendJson({{"mail", m_control.mail()}});
  if (p == "/uploads" && m == "POST") {
    // A missing field is refused too, so a misspelt name cannot silently switch the status off.
    if (!body.value("statusField").isBool())
      return c.sendJson({{"error", "statusField must be true or false"}}, 400);
    m_uploadStatusField.store(body.value("statusField").toBool());
    return c.sendJson({{"ok", true}});
  }
  if (p == "/version" && m == "POST") {
    std::lock_guard lock(m_versionMutex);
    // Replaces the whole override rather than merging, so posting an empty object brings back the
    // configured version answer.
    m_versionOverride = body;
    return c.sendJson({{"ok", true}});
  }
  // A known path with the wrong method ends here as well.
  c.sendJson({{"error", "unknown control endpoint"}}, 404);
}

} // namespace standin
