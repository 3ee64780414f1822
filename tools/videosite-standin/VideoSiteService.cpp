/*
 * Answers a video site's sign-in, listing and resumable upload requests from memory. handle()
 * fills a Ctx for the request, sends /__standin/ paths to control(), and passes others through
 * applyFault() and, if no fault answered, route(); then it records what happened. A client goes
 * from authorize() to token() and uses the access token on the API paths. uploadOpen() starts an
 * upload and uploadPut() collects its bytes until they become a video. Videos, uploads, codes,
 * tokens and test settings are shared by the worker threads under m_mutex.
 */
#include "VideoSiteService.h"

#include "Crypto.h"

#include <httplib.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace videosite {

namespace {

constexpr qint64 kMaxJsonBody = 1024 * 1024;
constexpr qint64 kMaxUpload = 512LL * 1024 * 1024;
const char *kJsonType = "application/json; charset=UTF-8";
const QString kChannelId = QStringLiteral("UCkorvelStandinChannel");
// channels() hands this id out, and playlistItems() accepts no other.
const QString kUploadsPlaylist = QStringLiteral("UUkorvelStandinChannel");

QString qs(const std::string &s) {
  return QString::fromStdString(s);
}

// The URL alphabet without '=' padding, so the result can stand in a URL or a JWT part as it is.
QString base64Url(const QByteArray &bytes) {
  return QString::fromLatin1(
      bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// 8 bytes are 64 bits, which at 6 bits a character make exactly 11 characters.
QString newVideoId() {
  return base64Url(standin::randomBytes(8)).left(11);
}

// The part text as a set: "snippet, status" and "snippet,status" alike.
QStringList parts(const QString &part) {
  QStringList out;
  for (const QString &p : part.split(QLatin1Char(','), Qt::SkipEmptyParts))
    out.append(p.trimmed());
  return out;
}

// Requires plain http and an explicit port, because port() is -1 when the URL names none. host()
// returns an IPv6 address without its brackets, hence "::1".
bool isLoopbackRedirect(const QUrl &url) {
  const QString host = url.host();
  return url.isValid() && url.scheme() == QLatin1String("http") && url.port() > 0 &&
         (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
          host == QLatin1String("::1"));
}

// Compares in a time that does not depend on where the values differ. Two empty values do not
// match, so a secret left unset in the config refuses requests instead of admitting those that
// send none.
bool sameSecret(const QString &a, const QString &b) {
  const QByteArray x = a.toUtf8();
  const QByteArray y = b.toUtf8();
  return x.size() == y.size() && !x.isEmpty() &&
         CRYPTO_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}

QJsonObject apiError(int code, const QString &message, const QString &reason) {
  return {
      {"error",
       QJsonObject{{"code", code},
                   {"message", message},
                   {"errors", QJsonArray{QJsonObject{{"message", message}, {"reason", reason}}}}}}};
}

} // namespace

// The state of one request. It lives on handle()'s stack and refers to httplib's own objects, so
// it must not be kept after the handler returns. `reader` is null for GET.
struct Service::Ctx {
  const httplib::Request &req;
  httplib::Response &res;
  const httplib::ContentReader *reader;
  standin::Recorded rec;
  QString host;
  QByteArray body;
  bool bodyRead = false;
  bool bodyTooLarge = false;
  standin::Sha256 sha;

  Ctx(const httplib::Request &rq, httplib::Response &rs, const httplib::ContentReader *rd)
      : req(rq), res(rs), reader(rd) {}

  // Both read from `rec`, so handle() has to fill in the method and path before anything else uses
  // them.
  QString path() const { return rec.path; }
  QString method() const { return rec.method; }
  QString param(const char *key) const { return qs(req.get_param_value(key)); }
  QString header(const char *key) const { return qs(req.get_header_value(key)); }

  // Hash and size cover all bytes read, while the recorded body stops at kRecordedBodyLimit.
  void account(const char *data, size_t n) {
    sha.add(data, n);
    rec.bodySize += qint64(n);
    if (rec.body.size() < standin::kRecordedBodyLimit)
      rec.body.append(data, qsizetype(std::min<qint64>(qint64(n), standin::kRecordedBodyLimit -
                                                                      rec.body.size())));
  }

  // Reads the body, keeping up to `keep` bytes; `stopAfter` >= 0 stops
  // reading (and drops the connection) after that many bytes.
  void readBody(qint64 keep, qint64 stopAfter = -1) {
    // The stream can be consumed once. Later calls return at once and leave `body` as the first
    // one made it, so a call with `keep` 0 means no later step sees the content.
    if (bodyRead)
      return;
    bodyRead = true;
    if (!reader) {
      account(req.body.data(), req.body.size());
      body = QByteArray::fromStdString(req.body);
      return;
    }
    // By HTTP's rules a request with neither header has no body, so there is nothing to ask the
    // reader for.
    if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding"))
      return;
    (*reader)([&](const char *data, size_t n) {
      // Trims the last piece to end exactly at the limit: with stopAfter 100 and 80 bytes read, a
      // piece of 50 is cut to 20.
      if (stopAfter >= 0 && rec.bodySize + qint64(n) >= stopAfter)
        n = size_t(std::max<qint64>(0, stopAfter - rec.bodySize));
      account(data, n);
      // A piece that would pass `keep` is left out whole and not split; it has been hashed and
      // counted above all the same.
      if (body.size() + qint64(n) > keep)
        bodyTooLarge = true;
      else
        body.append(data, qsizetype(n));
      // Returning false makes httplib stop reading.
      return !(stopAfter >= 0 && rec.bodySize >= stopAfter);
    });
  }

  // Text that is not a JSON object gives an empty object, so callers report it as a missing field.
  QJsonObject json() {
    readBody(kMaxJsonBody);
    return QJsonDocument::fromJson(body).object();
  }

  // Built from the request's Host header, port included, so links in an answer lead back to the
  // address the client used.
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
  void error(int status, const QString &message, const QString &reason) {
    sendJson(apiError(status, message, reason), status);
  }
  // The OAuth endpoints answer with flat strings, unlike the nested error object of the API paths.
  void oauthError(int status, const QString &error, const QString &description) {
    sendJson({{"error", error}, {"error_description", description}}, status);
  }
  // Shuts the socket down in both directions, so the client sees the connection break and gets no
  // answer. Marking the body as read keeps handle() from trying to drain a dead connection, and
  // the "drop" fault keeps the placeholder status 500 out of the record.
  void dropConnection() {
    if (req.ssl) {
      const int fd = SSL_get_fd(req.ssl);
      if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    }
    bodyRead = true;
    res.status = 500;
    rec.fault = QStringLiteral("drop");
  }
};

Service::Service(Config config, standin::Control &control)
    : m_config(std::move(config)), m_control(control) {}

void Service::install(httplib::Server &server) {
  auto plain = [this](const httplib::Request &req, httplib::Response &res) {
    handle(req, res, nullptr);
  };
  // With a content reader the handler pulls the body itself, which lets uploadPut() stop in the
  // middle of a chunk.
  auto withBody = [this](const httplib::Request &req, httplib::Response &res,
                         const httplib::ContentReader &reader) { handle(req, res, &reader); };
  server.Get(".*", plain);
  server.Post(".*", withBody);
  server.Put(".*", withBody);
  server.Delete(".*", withBody);
}

void Service::handle(const httplib::Request &req, httplib::Response &res,
                     const httplib::ContentReader *reader) {
  Ctx c(req, res, reader);
  c.rec.method = qs(req.method);
  c.rec.path = qs(req.path);
  const size_t q = req.target.find('?');
  c.rec.query = q == std::string::npos ? QString() : qs(req.target.substr(q + 1));
  c.host = c.header("Host");
  c.rec.host = c.host;
  // Control requests return before a number is taken or anything is recorded, so a test's own
  // calls do not show up among the client's.
  if (c.path().startsWith(QLatin1String("/__standin/"))) {
    control(c);
    return;
  }
  // Taken before any fault delay, so the numbers follow the order of arrival and not of
  // completion.
  c.rec.seq = m_control.nextSeq();
  c.rec.time = QDateTime::currentMSecsSinceEpoch();
  for (const auto &[k, v] : req.headers)
    c.rec.headers.append(QJsonArray{qs(k), qs(v)});

  if (!applyFault(c))
    route(c);
  // Drains whatever the handler left. Unread bytes would otherwise be taken for the start of the
  // next request on a kept-alive connection. It also completes the recorded size and hash.
  if (!c.bodyRead && reader)
    c.readBody(0);
  c.rec.bodySha256 = QString::fromLatin1(c.sha.hex());
  // A dropped request keeps status 0, since the client got no answer.
  if (c.rec.status == 0 && c.rec.fault != QLatin1String("drop"))
    c.rec.status = res.status;
  if (m_config.log)
    m_config.log(QStringLiteral("%1 %2 -> %3%4")
                     .arg(c.method(), c.path())
                     .arg(c.rec.status)
                     .arg(c.rec.fault.isEmpty() ? QString() : " (" + c.rec.fault + ")"));
  // Moves the record out, so nothing may use c.rec, path() or method() after this.
  m_control.record(std::move(c.rec));
}

// Returns true when the fault has dealt with the request and route() must not run. With no fault,
// or one that only delays, it returns false and the normal answer follows.
bool Service::applyFault(Ctx &c) {
  const std::optional<standin::Fault> f = m_control.takeFault(c.method(), c.host, c.path());
  if (!f)
    return false;
  c.rec.fault = f->kind();
  if (f->delayMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(f->delayMs));
  // Comes after the delay, so a fault can hold the connection for a while and then break it.
  if (f->drop) {
    c.dropConnection();
    return true;
  }
  if (c.rec.fault == QLatin1String("delay"))
    return false;
  // Reads the body without keeping it, so the request is complete in the record before the made-up
  // answer goes out.
  c.readBody(0);
  if (!f->redirectTo.isEmpty()) {
    // A target starting with '/' is put on this server's own address; other targets are used as
    // given.
    const QString to = f->redirectTo.startsWith('/') ? c.base() + f->redirectTo : f->redirectTo;
    // A status outside 300 to 399 cannot carry a redirect, so 302 takes its place.
    c.res.set_redirect(to.toStdString(), f->status >= 300 && f->status < 400 ? f->status : 302);
  } else if (f->malformedJson) {
    // Ends in an open array on purpose, so the client's JSON parser fails even with status 200.
    c.send(f->status ? f->status : 200, "{\"items\": [", kJsonType);
  } else {
    const QByteArray type =
        f->contentType.isEmpty() ? QByteArray(kJsonType) : f->contentType.toUtf8();
    standin::sendFaultAnswer(*f, f->status ? f->status : 200, f->body, type.toStdString(), c.res);
  }
  return true;
}

// Paths above the token check are open to clients without an access token; what follows it is the
// API. A known path with an unexpected method falls through to the 404 at the end.
void Service::route(Ctx &c) {
  const QString m = c.method();
  const QString p = c.path();
  if (m == "GET" && p == "/o/oauth2/v2/auth")
    return authorize(c);
  if (m == "POST" && p == "/token")
    return token(c);
  // Cuts the 4 characters of "/vi/" and the 12 of "/default.jpg": "/vi/abc/default.jpg" has 19
  // characters, which leaves the 3 of "abc".
  if (m == "GET" && p.startsWith("/vi/") && p.endsWith("/default.jpg"))
    return thumbnail(c, p.mid(4, p.size() - 4 - 12));
  if (m == "GET" && p == "/watch") {
    // Escaped because the id comes from the query and is echoed into HTML.
    const QString id = c.param("v").toHtmlEscaped();
    return c.send(
        200, QStringLiteral("<!DOCTYPE html><title>%1</title><p>Video %1</p>").arg(id).toUtf8(),
        "text/html; charset=utf-8");
  }
  // requireToken() has already sent the 401 when it returns false.
  if (!requireToken(c))
    return;
  if (m == "GET" && p == "/youtube/v3/channels")
    return channels(c);
  if (m == "GET" && p == "/youtube/v3/videoCategories")
    return videoCategories(c);
  if (m == "GET" && p == "/youtube/v3/playlistItems")
    return playlistItems(c);
  if (p == "/youtube/v3/videos") {
    if (m == "GET")
      return videosList(c);
    if (m == "PUT")
      return videosUpdate(c);
    if (m == "DELETE")
      return videosDelete(c);
  }
  if (p == "/upload/youtube/v3/videos" && c.param("uploadType") == QLatin1String("resumable")) {
    if (m == "POST")
      return uploadOpen(c);
    if (m == "PUT")
      return uploadPut(c);
  }
  c.error(404, QStringLiteral("Not found."), QStringLiteral("notFound"));
}

// ---------------------------------------------------------------- OAuth

void Service::authorize(Ctx &c) {
  const QUrl redirect(c.param("redirect_uri"), QUrl::StrictMode);
  const auto page = [&](int status, const char *text) {
    c.send(status, QByteArray("<!DOCTYPE html><title>Sign-in</title><p>") + text + "</p>",
           "text/html; charset=utf-8");
  };
  if (!sameSecret(c.param("client_id"), m_config.clientId))
    return page(401, "Error 401: invalid_client");
  if (!isLoopbackRedirect(redirect))
    return page(400, "Error 400: redirect_uri_mismatch");
  if (c.param("response_type") != QLatin1String("code"))
    return page(400, "Error 400: unsupported_response_type");
  const QString challenge = c.param("code_challenge");
  // An S256 challenge is a 32-byte hash in unpadded base64url, which makes 43 characters.
  if (c.param("code_challenge_method") != QLatin1String("S256") || challenge.size() < 43)
    return page(400, "Error 400: invalid_request (PKCE with S256 is required)");
  const QString state = c.param("state");
  if (state.isEmpty())
    return page(400, "Error 400: invalid_request (state is required)");

  QUrlQuery answer;
  QString consent;
  {
    std::lock_guard lock(m_mutex);
    consent = m_consent;
  }
  if (consent == QLatin1String("deny")) {
    answer.addQueryItem("error", "access_denied");
  } else {
    const QString code = base64Url(standin::randomBytes(24));
    {
      std::lock_guard lock(m_mutex);
      // Keeps what token() compares later: the redirect address and the challenge must match those
      // of this request, and the scope is repeated in the token answer.
      m_codes.insert(code, {redirect.toString(), challenge, c.param("scope")});
    }
    answer.addQueryItem("code", QString::fromLatin1(QUrl::toPercentEncoding(code)));
    answer.addQueryItem("scope", QString::fromLatin1(QUrl::toPercentEncoding(c.param("scope"))));
  }
  // Encoded by hand because QUrlQuery takes values as already percent-encoded and leaves '+'
  // alone. A state of "a+b" goes out as "a%2Bb" and returns to the client unchanged.
  answer.addQueryItem("state", QString::fromLatin1(QUrl::toPercentEncoding(state)));
  QUrl to = redirect;
  // Replaces any query the redirect address had of its own.
  to.setQuery(answer.query(QUrl::FullyEncoded), QUrl::StrictMode);
  c.res.set_redirect(to.toString(QUrl::FullyEncoded).toStdString(), 302);
}

// Takes no lock itself; token() calls it while holding m_mutex. The stored value is the expiry
// time in milliseconds.
QString Service::issueAccessToken() {
  const QString token = "ya29.standin-" + base64Url(standin::randomBytes(24));
  m_accessTokens.insert(token, QDateTime::currentMSecsSinceEpoch() +
                                   qint64(m_config.tokenLifetimeSeconds) * 1000);
  return token;
}

// Exchanges a code, or a refresh token, for a new access token. The client id and secret are
// checked first, so a wrong client does not use up a code.
void Service::token(Ctx &c) {
  c.readBody(kMaxJsonBody);
  // Forms write a space as '+', which QUrlQuery does not decode. Replacing it before parsing
  // leaves a real plus intact, as that arrives as %2B.
  const QUrlQuery form(QString::fromUtf8(c.body).replace(QLatin1Char('+'), QLatin1Char(' ')));
  const auto field = [&](const char *key) {
    return form.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
  };
  if (!sameSecret(field("client_id"), m_config.clientId) ||
      !sameSecret(field("client_secret"), m_config.clientSecret))
    return c.oauthError(401, "invalid_client", "The OAuth client was not found.");
  const QString grant = field("grant_type");
  // Held to the end, so two requests with the same code cannot both find it, and
  // issueAccessToken() runs under the lock.
  std::lock_guard lock(m_mutex);
  if (grant == QLatin1String("authorization_code")) {
    // A code is good for one exchange, whatever its outcome.
    const std::optional<Code> code = m_codes.contains(field("code"))
                                         ? std::optional<Code>(m_codes.take(field("code")))
                                         : std::nullopt;
    if (!code)
      return c.oauthError(400, "invalid_grant", "Malformed auth code.");
    if (code->redirectUri != field("redirect_uri"))
      return c.oauthError(400, "redirect_uri_mismatch", "Bad Request");
    const QString verifier = field("code_verifier");
    // The PKCE check: the hash of the verifier must equal the challenge that came with the
    // sign-in, which ties the exchange to the client that started it.
    const QString computed =
        base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
    if (verifier.size() < 43 || !sameSecret(computed, code->challenge))
      return c.oauthError(400, "invalid_grant", "Invalid code verifier.");
    const QString refresh = "1//standin-" + base64Url(standin::randomBytes(24));
    m_refreshTokens.insert(refresh, true);
    const QJsonObject claims{{"iss", c.base()},
                             {"aud", m_config.clientId},
                             {"email", m_config.userEmail},
                             {"email_verified", true},
                             {"iat", QDateTime::currentSecsSinceEpoch()}};
    // Three parts joined by dots, as in a JWT. The last is 32 random bytes in the signature's
    // place, so the claims can be read but not verified.
    const QString idToken = base64Url(R"({"alg":"HS256","typ":"JWT"})") + '.' +
                            base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + '.' +
                            base64Url(standin::randomBytes(32));
    return c.sendJson({{"access_token", issueAccessToken()},
                       {"expires_in", m_config.tokenLifetimeSeconds},
                       {"refresh_token", refresh},
                       {"scope", code->scope},
                       {"token_type", "Bearer"},
                       {"id_token", idToken}});
  }
  if (grant == QLatin1String("refresh_token")) {
    // The refresh token stays valid and the answer carries no new one, so the client goes on using
    // the one it has.
    if (!m_refreshTokens.contains(field("refresh_token")))
      return c.oauthError(400, "invalid_grant", "Token has been expired or revoked.");
    return c.sendJson({{"access_token", issueAccessToken()},
                       {"expires_in", m_config.tokenLifetimeSeconds},
                       {"token_type", "Bearer"}});
  }
  c.oauthError(400, "unsupported_grant_type", "Invalid grant_type.");
}

// Sends the 401 itself, so callers just return on false. A missing or non-Bearer header becomes an
// empty token, which is not in the map.
bool Service::requireToken(Ctx &c) {
  const QString auth = c.header("Authorization");
  const QString token = auth.startsWith(QLatin1String("Bearer ")) ? auth.mid(7) : QString();
  {
    std::lock_guard lock(m_mutex);
    const auto it = m_accessTokens.constFind(token);
    if (it != m_accessTokens.constEnd() && *it > QDateTime::currentMSecsSinceEpoch())
      return true;
  }
  // Outside the lock, so a slow body does not hold up other requests.
  c.readBody(0);
  c.error(401, QStringLiteral("Request had invalid authentication credentials."),
          QStringLiteral("authError"));
  return false;
}

// ---------------------------------------------------------------- API

QJsonObject Service::videoJson(const Ctx &c, const Video &v) const {
  return {
      {"kind", "youtube#video"},
      {"id", v.id},
      {"snippet",
       QJsonObject{
           {"publishedAt", v.publishedAt.toUTC().toString(Qt::ISODate)},
           {"channelId", kChannelId},
           {"title", v.title},
           {"description", v.description},
           {"tags", QJsonArray::fromStringList(v.tags)},
           {"categoryId", v.categoryId},
           {"thumbnails",
            QJsonObject{{"default", QJsonObject{{"url", c.base() + "/vi/" + v.id + "/default.jpg"},
                                                {"width", 120},
                                                {"height", 90}}}}}}},
      {"status", QJsonObject{{"uploadStatus", "processed"}, {"privacyStatus", v.privacyStatus}}}};
}

// Reuses the snippet of videoJson(), without the two fields a playlist entry does not carry and
// with the playlist and video ids added.
QJsonObject Service::playlistItemJson(const Ctx &c, const Video &v) const {
  const QString published = v.publishedAt.toUTC().toString(Qt::ISODate);
  QJsonObject snippet = videoJson(c, v).value("snippet").toObject();
  snippet.remove("tags");
  snippet.remove("categoryId");
  snippet.insert("playlistId", kUploadsPlaylist);
  snippet.insert("resourceId", QJsonObject{{"kind", "youtube#video"}, {"videoId", v.id}});
  return {{"kind", "youtube#playlistItem"},
          {"id", "PLI" + v.id},
          {"snippet", snippet},
          {"contentDetails", QJsonObject{{"videoId", v.id}, {"videoPublishedAt", published}}}};
}

// The first step of listing a user's videos: the answer names the uploads playlist that
// playlistItems() expects.
void Service::channels(Ctx &c) {
  if (c.param("mine") != QLatin1String("true") ||
      !parts(c.param("part")).contains("contentDetails"))
    return c.error(400, QStringLiteral("Missing or wrong parameters."),
                   QStringLiteral("badRequest"));
  c.sendJson({{"kind", "youtube#channelListResponse"},
              {"items",
               QJsonArray{QJsonObject{
                   {"kind", "youtube#channel"},
                   {"id", kChannelId},
                   {"contentDetails",
                    QJsonObject{{"relatedPlaylists",
                                 QJsonObject{{"likes", ""}, {"uploads", kUploadsPlaylist}}}}}}}}});
}

void Service::videoCategories(Ctx &c) {
  // A region of two letters (or ids) and the snippet part, as the site asks.
  const QString region = c.param("regionCode");
  // "US" passes, "USA" and "U1" do not. A request with an id is accepted without a region, and the
  // id does not narrow the list.
  const bool regionOk = region.size() == 2 && region.at(0).isLetter() && region.at(1).isLetter();
  if (!parts(c.param("part")).contains("snippet") || (!regionOk && c.param("id").isEmpty()))
    return c.error(400, QStringLiteral("Missing or wrong parameters."),
                   QStringLiteral("badRequest"));
  QJsonArray items;
  const std::pair<const char *, const char *> categories[] = {{"1", "Film & Animation"},
                                                              {"22", "People & Blogs"},
                                                              {"27", "Education"},
                                                              {"28", "Science & Technology"}};
  for (const auto &[id, title] : categories)
    items.append(QJsonObject{{"kind", "youtube#videoCategory"},
                             {"id", id},
                             {"snippet", QJsonObject{{"title", title},
                                                     {"assignable", true},
                                                     {"channelId", "UCBR8-60-B28hp2BmDPdntcQ"}}}});
  c.sendJson({{"kind", "youtube#videoCategoryListResponse"}, {"items", items}});
}

void Service::playlistItems(Ctx &c) {
  if (c.param("playlistId") != kUploadsPlaylist)
    return c.error(404,
                   QStringLiteral("The playlist identified with the request's playlistId "
                                  "parameter cannot be found."),
                   QStringLiteral("playlistNotFound"));
  bool ok = true;
  // Without maxResults a page holds 5 items; `ok` stays true in that case, so the check below
  // passes.
  const int max = c.req.has_param("maxResults") ? c.param("maxResults").toInt(&ok) : 5;
  if (!ok || max < 0 || max > 50)
    return c.error(400, QStringLiteral("Invalid value for maxResults."),
                   QStringLiteral("invalidParameter"));
  int start = 0;
  if (const QString token = c.param("pageToken"); !token.isEmpty()) {
    // The token is "PT" followed by the index of the first item. Without the prefix the start
    // becomes -1, which is refused below just like bad digits.
    start = token.startsWith(QLatin1String("PT")) ? token.mid(2).toInt(&ok) : -1;
    if (!ok || start < 0)
      return c.error(400, QStringLiteral("The request specifies an invalid page token."),
                     QStringLiteral("invalidPageToken"));
  }
  QJsonArray items;
  int total = 0;
  {
    std::lock_guard lock(m_mutex);
    total = int(m_videos.size());
    // A start beyond the last video gives an empty page and no error.
    for (int i = start; i < std::min(total, start + max); ++i)
      items.append(playlistItemJson(c, m_videos[i]));
  }
  QJsonObject answer{{"kind", "youtube#playlistItemListResponse"},
                     {"items", items},
                     {"pageInfo", QJsonObject{{"totalResults", total}, {"resultsPerPage", max}}}};
  // With 12 videos and pages of 5, the first answer carries PT5 and the second PT10. The third has
  // no token, since 15 is not below 12.
  if (start + max < total)
    answer.insert("nextPageToken", "PT" + QString::number(start + max));
  c.sendJson(answer);
}

void Service::videosList(Ctx &c) {
  const QStringList p = parts(c.param("part"));
  if (!p.contains("snippet") || !p.contains("status"))
    return c.error(400, QStringLiteral("Missing part."), QStringLiteral("badRequest"));
  QJsonArray items;
  {
    std::lock_guard lock(m_mutex);
    const QStringList ids = c.param("id").split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Results follow the order of m_videos and not of the ids asked for. Unknown ids are left out
    // without an error, so the list may be empty.
    for (const Video &v : m_videos)
      if (ids.contains(v.id))
        items.append(videoJson(c, v));
  }
  c.sendJson({{"kind", "youtube#videoListResponse"}, {"items", items}});
}

// Replaces the snippet as a whole: a description or tags missing from the request are cleared, not
// kept. All checks on the request run before the lock and the first change, so a refused one
// leaves the video as it was.
void Service::videosUpdate(Ctx &c) {
  const QJsonObject body = c.json();
  const QJsonObject snippet = body.value("snippet").toObject();
  const QString privacy = body.value("status").toObject().value("privacyStatus").toString();
  if (snippet.value("title").toString().trimmed().isEmpty())
    return c.error(400, QStringLiteral("The request metadata specifies an invalid video title."),
                   QStringLiteral("invalidTitle"));
  if (snippet.value("categoryId").toString().isEmpty())
    return c.error(400, QStringLiteral("The request metadata does not specify a video category."),
                   QStringLiteral("invalidCategoryId"));
  if (!QStringList{"public", "private", "unlisted"}.contains(privacy))
    return c.error(400, QStringLiteral("Invalid privacy status."), QStringLiteral("invalidValue"));
  for (const QJsonValue &t : snippet.value("tags").toArray())
    if (t.toString().trimmed().isEmpty())
      return c.error(400, QStringLiteral("The request metadata specifies invalid video keywords."),
                     QStringLiteral("invalidTags"));
  std::lock_guard lock(m_mutex);
  for (Video &v : m_videos)
    if (v.id == body.value("id").toString()) {
      v.title = snippet.value("title").toString();
      v.description = snippet.value("description").toString();
      v.tags.clear();
      for (const QJsonValue &t : snippet.value("tags").toArray())
        v.tags.append(t.toString());
      v.categoryId = snippet.value("categoryId").toString();
      v.privacyStatus = privacy;
      return c.sendJson(videoJson(c, v));
    }
  c.error(404, QStringLiteral("The video that you are trying to update cannot be found."),
          QStringLiteral("videoNotFound"));
}

void Service::videosDelete(Ctx &c) {
  std::lock_guard lock(m_mutex);
  for (int i = 0; i < m_videos.size(); ++i)
    if (m_videos[i].id == c.param("id")) {
      // Returns straight after the removal, since the later indexes have shifted. An upload that
      // produced this video keeps its id, and asking about it then gives a 404.
      m_videos.removeAt(i);
      c.res.status = 204;
      return;
    }
  c.error(404, QStringLiteral("The video that you are trying to delete cannot be found."),
          QStringLiteral("videoNotFound"));
}

// Opens a resumable upload: stores the metadata and the announced size under a random id and
// returns the address for the bytes in the Location header. No video exists until uploadPut() has
// them all.
void Service::uploadOpen(Ctx &c) {
  const QJsonObject resource = c.json();
  bool ok = false;
  const qint64 total = c.header("X-Upload-Content-Length").toLongLong(&ok);
  // toLongLong() clears `ok` for a missing header as well, so the size is mandatory. The largest
  // accepted is 512 MiB, or 536,870,912 bytes.
  if (!ok || total <= 0 || total > kMaxUpload)
    return c.error(400, QStringLiteral("X-Upload-Content-Length is missing or too large."),
                   QStringLiteral("badContent"));
  if (resource.value("snippet").toObject().value("title").toString().trimmed().isEmpty())
    return c.error(400, QStringLiteral("The request metadata specifies an invalid video title."),
                   QStringLiteral("invalidTitle"));
  const QString id = base64Url(standin::randomBytes(18));
  {
    std::lock_guard lock(m_mutex);
    // The last two members, the bytes received and the id of the finished video, start out empty.
    m_uploads.insert(id, {resource, total, c.header("X-Upload-Content-Type"), {}, {}});
  }
  c.res.set_header(
      "Location",
      (c.base() + "/upload/youtube/v3/videos?uploadType=resumable&upload_id=" + id).toStdString());
  c.sendJson({});
}

// Takes one chunk of an upload, or answers a question about its progress. The lock is released
// while a chunk comes in, so the state is copied first and compared with the current state
// afterwards.
void Service::uploadPut(Ctx &c) {
  const QString id = c.param("upload_id");
  const QString range = c.header("Content-Range");
  qint64 total = 0;
  qint64 held = 0;
  qint64 cut = -1;
  qint64 keep = 0;
  {
    std::lock_guard lock(m_mutex);
    if (!m_uploads.contains(id)) {
      c.readBody(0);
      return c.error(404, QStringLiteral("Upload session not found."), QStringLiteral("notFound"));
    }
    const Upload &u = m_uploads[id];
    total = u.total;
    held = u.bytes.size();
    // The armed cut is used up by the first chunk that takes it. A progress question leaves it in
    // place, so a client can ask where it stands without setting it off.
    if (!range.startsWith(QLatin1String("bytes */")))
      cut = std::exchange(m_cutAfter, -1);
    keep = m_keepPerChunk;
  }
  const auto answerHeld = [&](qint64 bytes) {
    // The range is inclusive: 400 bytes held are reported as "bytes=0-399". With nothing held
    // there is no Range header, since no range can express zero bytes.
    if (bytes > 0)
      c.res.set_header("Range", ("bytes=0-" + QString::number(bytes - 1)).toStdString());
    // 308 tells the client that the upload is unfinished and where to go on.
    c.res.status = 308;
  };
  // Under m_mutex: the video this upload became.
  const auto answerFinished = [&](const QString &videoId) {
    for (const Video &v : m_videos)
      if (v.id == videoId)
        return c.sendJson(videoJson(c, v), 201);
    c.error(404, QStringLiteral("The uploaded video was deleted."),
            QStringLiteral("videoNotFound"));
  };
  QString videoId;
  // An empty range with the right total asks how far the upload got. The answer is 308 while bytes
  // are missing and the video once it exists.
  if (range == "bytes */" + QString::number(total)) {
    c.readBody(0);
    std::lock_guard lock(m_mutex);
    videoId = m_uploads[id].videoId;
    if (videoId.isEmpty())
      return answerHeld(m_uploads[id].bytes.size());
  } else {
    static const QRegularExpression re(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+)$"));
    const auto m = re.match(range);
    // The chunk must start where the held bytes end and stay inside the total. With 400 of 1000
    // held, "bytes 400-699/1000" is accepted, while 300-699 leaves an overlap and 400-1000 runs
    // one byte past the end.
    if (!m.hasMatch() || m.captured(3).toLongLong() != total ||
        m.captured(1).toLongLong() != held || m.captured(2).toLongLong() < held ||
        m.captured(2).toLongLong() >= total) {
      c.readBody(0);
      return c.error(400, QStringLiteral("Content-Range does not continue the upload."),
                     QStringLiteral("badContent"));
    }
    // Both ends are included, hence the + 1: 400 to 699 is 300 bytes.
    const qint64 length = m.captured(2).toLongLong() - held + 1;
    c.readBody(length, cut);
    std::lock_guard lock(m_mutex);
    Upload &u = m_uploads[id];
    // What arrived stays, even when the connection was lost on the way. It
    // lands at its range's offset: a chunk the client gave up on may still be
    // arriving after the resumed one, and the same bytes must not be held twice.
    const QByteArray arrived = c.body.left(keep > 0 ? std::min(keep, length) : length);
    // Replaces the tail only when that leaves more bytes than are held now. If two requests both
    // began at 0 and one has stored 100 bytes, the other's 40 change nothing; in the reverse order
    // the 100 replace the 40. Held bytes therefore never shrink, and a finished upload is not
    // touched.
    if (u.videoId.isEmpty() && held + arrived.size() > u.bytes.size()) {
      u.bytes.truncate(held);
      u.bytes.append(arrived);
    }
    // Tested after storing, so the bytes that came in before the cut count when the client
    // resumes.
    if (cut >= 0) {
      c.dropConnection();
      return;
    }
    // Compares what was received, not what was kept, so a keep limit does not trigger this error.
    if (c.rec.bodySize != length)
      return c.error(400, QStringLiteral("The chunk does not match its Content-Range."),
                     QStringLiteral("badContent"));
    if (u.bytes.size() < u.total)
      return answerHeld(u.bytes.size());
    // Another request may have finished the upload while this one was reading; answering with that
    // video avoids a second one.
    if (!u.videoId.isEmpty())
      return answerFinished(u.videoId);
    Video v;
    v.id = newVideoId();
    const QJsonObject snippet = u.resource.value("snippet").toObject();
    v.title = snippet.value("title").toString();
    v.description = snippet.value("description").toString();
    for (const QJsonValue &t : snippet.value("tags").toArray())
      v.tags.append(t.toString());
    // Category and privacy are replaced only when the client sent them; otherwise the defaults of
    // Video stay.
    if (const QString cat = snippet.value("categoryId").toString(); !cat.isEmpty())
      v.categoryId = cat;
    if (const QString p = u.resource.value("status").toObject().value("privacyStatus").toString();
        !p.isEmpty())
      v.privacyStatus = p;
    v.publishedAt = QDateTime::currentDateTimeUtc();
    v.size = u.bytes.size();
    v.sha256 =
        QString::fromLatin1(QCryptographicHash::hash(u.bytes, QCryptographicHash::Sha256).toHex());
    v.contentType = u.contentType;
    // From here on the upload counts as finished: further chunks cannot change its bytes, and
    // questions are answered with the video.
    u.videoId = v.id;
    // New uploads go to the front, so playlistItems() lists the latest first.
    m_videos.prepend(v);
    videoId = v.id;
  }
  // The lock of the branch above has been released, so it is taken again for the search. A video
  // deleted in between gives the 404.
  std::lock_guard lock(m_mutex);
  answerFinished(videoId);
}

// Draws the picture from the id alone, without looking the video up, so an unknown id gets one
// too. The same id gives the same colour each time.
void Service::thumbnail(Ctx &c, const QString &id) {
  QImage image(120, 90, QImage::Format_RGB32);
  const QByteArray h = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Md5);
  // Each channel lies between 60 and 219, which avoids very dark and very bright colours: a hash
  // byte of 200 gives 60 + 40 = 100.
  image.fill(QColor(60 + uchar(h[0]) % 160, 60 + uchar(h[1]) % 160, 60 + uchar(h[2]) % 160));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  c.send(200, png, "image/png");
}

// ---------------------------------------------------------------- control

void Service::control(Ctx &c) {
  // Read before the token check, because handle() does not drain the body of control requests; a
  // refused one must not leave bytes on the connection either.
  c.readBody(64 * 1024 * 1024);
  if (!sameSecret(c.header("X-Standin-Token"), m_config.controlToken))
    return c.sendJson({{"error", "control token missing or wrong"}}, 403);
  const QString m = c.method();
  // "/__standin" has 10 characters, so "/__standin/health" becomes "/health".
  const QString p = c.path().mid(10); // after "/__standin"
  const QJsonObject body = QJsonDocument::fromJson(c.body).object();
  if (p == "/health")
    return c.sendJson({{"ok", true}});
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
    const std::optional<standin::Fault> f = standin::Fault::fromJson(body, &error);
    if (!f)
      return c.sendJson({{"error", error}}, 400);
    m_control.addFault(*f);
    return c.sendJson({{"ok", true}});
  }
  if (p == "/faults" && m == "DELETE") {
    m_control.clearFaults();
    return c.sendJson({{"ok", true}});
  }
  // The endpoints above use m_control and need no lock here; those below touch the service's own
  // state.
  std::lock_guard lock(m_mutex);
  if (p == "/videos" && m == "POST") {
    // Without "replace" the new videos are added behind the existing ones, in the order given.
    if (body.value("replace").toBool())
      m_videos.clear();
    QJsonArray ids;
    for (const QJsonValue &value : body.value("videos").toArray()) {
      const QJsonObject o = value.toObject();
      Video v;
      // A video without an id gets a random one; the answer lists the ids, so the caller learns
      // it.
      v.id = o.value("id").toString(newVideoId());
      v.title = o.value("title").toString();
      v.description = o.value("description").toString();
      for (const QJsonValue &t : o.value("tags").toArray())
        v.tags.append(t.toString());
      v.privacyStatus = o.value("privacyStatus").toString(v.privacyStatus);
      v.publishedAt = QDateTime::fromString(o.value("publishedAt").toString(), Qt::ISODate);
      // A missing or unreadable date becomes the current time.
      if (!v.publishedAt.isValid())
        v.publishedAt = QDateTime::currentDateTimeUtc();
      m_videos.append(v);
      ids.append(v.id);
    }
    return c.sendJson({{"ids", ids}});
  }
  if (p == "/videos" && m == "GET") {
    QJsonArray out;
    for (const Video &v : m_videos) {
      QJsonObject o = videoJson(c, v);
      o.insert("size", v.size);
      o.insert("sha256", v.sha256);
      o.insert("contentType", v.contentType);
      out.append(o);
    }
    return c.sendJson({{"videos", out}});
  }
  if (p == "/consent" && m == "POST") {
    // Applies to each sign-in from now on, until it is set again.
    const QString decision = body.value("decision").toString();
    if (decision != QLatin1String("approve") && decision != QLatin1String("deny"))
      return c.sendJson({{"error", "decision is approve or deny"}}, 400);
    m_consent = decision;
    return c.sendJson({{"ok", true}});
  }
  if (p == "/tokens/expire" && m == "POST") {
    // An expiry of 0 lies in the past, so requireToken() refuses these tokens at once. Refresh
    // tokens are not touched, so a client can recover by refreshing.
    for (auto it = m_accessTokens.begin(); it != m_accessTokens.end(); ++it)
      *it = 0;
    return c.sendJson({{"ok", true}});
  }
  if (p == "/upload-cut" && m == "POST") {
    // Armed for one chunk; leaving afterBytes out gives -1, which disarms it.
    m_cutAfter = body.value("afterBytes").toInteger(-1);
    return c.sendJson({{"ok", true}});
  }
  if (p == "/upload-keep" && m == "POST") {
    // Stays in force for every later chunk, unlike the cut. Zero means chunks are kept whole, and
    // negative values are raised to it.
    m_keepPerChunk = std::max<qint64>(0, body.value("bytesPerChunk").toInteger(0));
    return c.sendJson({{"ok", true}});
  }
  if (p == "/uploads" && m == "GET") {
    QJsonArray out;
    // Finished uploads are listed as well; an empty videoId marks those still open.
    for (auto it = m_uploads.cbegin(); it != m_uploads.cend(); ++it)
      out.append(QJsonObject{{"id", it.key()},
                             {"total", it->total},
                             {"received", qint64(it->bytes.size())},
                             {"videoId", it->videoId}});
    return c.sendJson({{"uploads", out}});
  }
  c.sendJson({{"error", "unknown control endpoint"}}, 404);
}

} // namespace videosite
