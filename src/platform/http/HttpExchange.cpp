/*
 * Performs one HTTP exchange on the calling thread with libcurl, following redirects itself so
 * that its own rules decide about each. perform gives every hop a new Hop, which the curl
 * callbacks share: they read the request body, collect headers, route the answer to a file, a hook
 * or result.body, and set a flag when they stop the transfer. run drives the handle to its end,
 * then perform turns the flags or curl's code into an HttpResult or prepares the next hop. The
 * body device, the headers and the time budget carry over from hop to hop.
 */
#include "platform/http/HttpExchange.h"

#include "platform/crypto/OpenSsl.h"
#include "platform/http/ConcatBodyDevice.h"
#include "platform/http/Tls.h"
#include "platform/http/TransportError.h"

#include <QElapsedTimer>
#include <QSaveFile>

#include <curl/curl.h>

#include <memory>

namespace platform::http {

// A missing port counts as the scheme's default, so an https URL without a port equals the same
// one with 443.
bool isSameOrigin(const QUrl &a, const QUrl &b) {
  const auto port = [](const QUrl &u) {
    return u.port(u.scheme().compare("https", Qt::CaseInsensitive) == 0 ? 443 : 80);
  };
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

// May run before, during or after the exchange: the flag stays set, and the wake-up is sent only
// between attach and detach. The mutex keeps the multi handle alive for that call, since perform
// detaches before it cleans up.
void CancelToken::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  if (multi_)
    curl_multi_wakeup(static_cast<CURLM *>(multi_));
}

void CancelToken::attach(void *multi) {
  std::lock_guard lock(mutex_);
  multi_ = multi;
}

void CancelToken::detach() {
  std::lock_guard lock(mutex_);
  multi_ = nullptr;
}

namespace {

bool isHttpScheme(const QUrl &url) {
  return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
}

bool isAllowedScheme(const HttpExchange &exchange, const QUrl &url) {
  return exchange.httpsOnly ? url.scheme() == QLatin1String("https") : isHttpScheme(url);
}

// Zero or a negative number means the fallback. Otherwise the fallback is also the ceiling unless
// mayExceed is set: with a fallback of 100, asking for 300 gives 100, or 300 with mayExceed.
int bounded(qint64 asked, qint64 fallback, bool mayExceed) {
  if (asked <= 0)
    return int(fallback);
  return int(mayExceed ? asked : std::min(asked, fallback));
}

// What the callbacks of one request on the wire (one hop) share.
struct Hop {
  const HttpExchange *exchange = nullptr;
  const HttpHooks *hooks = nullptr;
  CancelToken *cancel = nullptr;
  CURL *curl = nullptr;
  QUrl url;
  ConcatBodyDevice *body = nullptr;
  qint64 bodyTotal = 0;
  // Tells a failed body read from a cancel, as curl reports both with the same code.
  bool bodyReadFailed = false;

  int status = 0;
  HeaderList headers;
  bool headDone = false;
  bool redirect = false; // a 3xx with a Location: its body is not kept
  QUrl location;
  QByteArray *collected = nullptr;
  std::unique_ptr<QSaveFile> file;
  bool fileFailed = false;
  bool tooLarge = false;
  bool encoded = false; // encoded where only identity was asked for
  qint64 cap = 0;
  qint64 bodyBytes = 0; // decoded bytes of the answer so far
  qint64 lastSent = 0;  // reported only once bytes move
  qint64 lastReceived = 0;
};

// A return of 0 would mean the end of the body to curl, so a failed read returns the abort code.
size_t readBody(char *buffer, size_t size, size_t count, void *user) {
  auto *hop = static_cast<Hop *>(user);
  const qint64 n = hop->body->read(buffer, qint64(size * count));
  if (n < 0) {
    hop->bodyReadFailed = true;
    return CURL_READFUNC_ABORT;
  }
  return size_t(n);
}

int seekBody(void *user, curl_off_t offset, int origin) {
  auto *hop = static_cast<Hop *>(user);
  if (origin != SEEK_SET)
    return CURL_SEEKFUNC_CANTSEEK;
  return hop->body->seek(qint64(offset)) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

QByteArray headerValue(const HeaderList &headers, const char *name) {
  for (const auto &h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0)
      return h.second;
  return {};
}

// curl calls this once per header line, including the blank line that ends the head. Lines are
// collected until that blank one, where the whole head is known and the fate of the body is
// decided. Returning 0 for a line ends the transfer with a write error.
size_t onHeaderLine(char *data, size_t size, size_t count, void *user) {
  auto *hop = static_cast<Hop *>(user);
  const size_t n = size * count;
  const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
  if (line.startsWith("HTTP/")) { // a new answer (after an interim one)
    hop->headers.clear();
    hop->headDone = false;
    return n;
  }
  if (hop->headDone)
    return n; // trailers after a chunked body
  if (!line.isEmpty()) {
    const qsizetype colon = line.indexOf(':');
    // Only the first colon splits: "Date: 10:30" gives the name Date and the value 10:30. A line
    // with no name before the colon is skipped.
    if (colon > 0)
      hop->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return n;
  }
  long status = 0;
  curl_easy_getinfo(hop->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200)
    return n; // interim answer; the real one follows
  hop->status = int(status);
  hop->headDone = true;
  const QByteArray location = headerValue(hop->headers, "Location");
  if (status >= 300 && status < 400 && !location.isEmpty()) {
    hop->redirect = true;
    hop->location = hop->url.resolved(QUrl::fromEncoded(location));
    return n;
  }
  if (hop->exchange->identityEncoding && status >= 200 && status < 300) {
    const QByteArray encoding = headerValue(hop->headers, "Content-Encoding").trimmed();
    if (!encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0) {
      hop->encoded = true;
      return 0; // ends the transfer before any of the body is kept
    }
  }
  // The file is opened before onResponse is called, so the hook does not hear of an answer that
  // cannot be saved. An error status leaves file null.
  if (!hop->exchange->saveTo.isEmpty() && status >= 200 && status < 300) {
    hop->file = std::make_unique<QSaveFile>(hop->exchange->saveTo);
    if (!hop->file->open(QIODevice::WriteOnly)) {
      hop->fileFailed = true;
      return 0; // ends the transfer with a write error
    }
  }
  if (hop->hooks->onResponse)
    hop->hooks->onResponse({hop->status, hop->url, hop->headers});
  return n;
}

size_t onBodyData(char *data, size_t size, size_t count, void *user) {
  auto *hop = static_cast<Hop *>(user);
  const size_t n = size * count;
  if (hop->redirect)
    return n;
  hop->bodyBytes += qint64(n);
  // An answer of exactly cap bytes passes: with a cap of 100, pieces of 60 and 40 are taken and
  // one more byte ends the transfer. The cap holds for saved and hooked bodies as well as
  // collected ones.
  if (hop->bodyBytes > hop->cap) {
    hop->tooLarge = true;
    return 0; // ends the transfer before the rest is decoded
  }
  if (!hop->exchange->saveTo.isEmpty()) {
    if (hop->file && hop->file->write(data, qint64(n)) != qint64(n)) {
      hop->fileFailed = true;
      return 0;
    }
    return n; // an error answer's body is not kept
  }
  if (hop->hooks->onData) {
    hop->hooks->onData(data, qsizetype(n));
    return n;
  }
  hop->collected->append(data, qsizetype(n));
  return n;
}

// curl also calls this when no new bytes have moved, hence the comparison with the last reported
// counts. A non-zero return aborts the transfer.
int onProgress(void *user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto *hop = static_cast<Hop *>(user);
  if (hop->cancel && hop->cancel->isCancelled())
    return 1;
  if (hop->hooks->onUpload && hop->bodyTotal > 0 && ulnow > hop->lastSent) {
    hop->lastSent = ulnow;
    hop->hooks->onUpload(qint64(ulnow), hop->bodyTotal);
  }
  if (hop->hooks->onDownload && hop->headDone && !hop->redirect && dlnow > hop->lastReceived) {
    hop->lastReceived = dlnow;
    hop->hooks->onDownload(qint64(dlnow), qint64(dltotal));
  }
  return 0;
}

// Adds the extra CA certificates to the connection's trust store, on top of
// the system store that curl loads by default.
CURLcode addExtraCas(CURL *, void *sslCtx, void *user) {
  const auto *pem = static_cast<const QByteArray *>(user);
  if (pem->isEmpty())
    return CURLE_OK;
  const platform::openssl::Functions *ssl = platform::openssl::functions();
  if (!ssl)
    return CURLE_SSL_CERTPROBLEM;
  X509_STORE *store = ssl->SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslCtx));
  BIO *bio = ssl->BIO_new_mem_buf(pem->constData(), int(pem->size()));
  while (X509 *cert = ssl->PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    ssl->X509_STORE_add_cert(store, cert);
    // The store holds its own reference, so the one from the PEM reader is released here.
    ssl->X509_free(cert);
  }
  ssl->ERR_clear_error(); // the end of the PEM text reads as an error
  ssl->BIO_free(bio);
  return CURLE_OK;
}

// Drives one easy handle to its end on this thread; a cancel wakes the wait.
CURLcode run(CURLM *multi, CURL *curl, CancelToken *cancel) {
  curl_multi_add_handle(multi, curl);
  CURLcode code = CURLE_OK;
  int running = 1;
  bool done = false;
  while (!done) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(multi, &left))
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl) {
        code = msg->data.result;
        done = true;
      }
    if (done || !running)
      break;
    // Checked after the messages, so a transfer that has already finished keeps its own result.
    if (cancel && cancel->isCancelled()) {
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    // A wake-up sent before the poll starts makes it return at once, so a cancel just after the
    // check is not lost. The 1000 ms is only an upper limit on one wait.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  // The easy handle is used again for the next hop, so it leaves the multi handle on every way
  // out.
  curl_multi_remove_handle(multi, curl);
  return code;
}

bool dropsOnOtherOrigin(const QByteArray &name) {
  for (const char *secret : {"Authorization", "Cookie", "Host", "Proxy-Authorization"})
    if (name.compare(secret, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

bool isBodyHeader(const QByteArray &name) {
  return name.compare("Content-Type", Qt::CaseInsensitive) == 0 ||
         name.compare("Content-Length", Qt::CaseInsensitive) == 0;
}

HttpResult failure(int code, HttpResult result = {}) {
  result.transportCode = code;
  result.errorText = transportDescription(code);
  return result;
}

} // namespace

// A limit above the default needs a limitReason; a smaller one does not. Without a reason, asking
// for twice kApiAnswerLimit gives kApiAnswerLimit, while half of it stays half.
ExchangeLimits effectiveLimits(const HttpExchange &exchange) {
  const bool reason = exchange.limitReason != LimitReason::None;
  ExchangeLimits limits;
  limits.maxBodyBytes = exchange.maxBodyBytes <= 0 ? kApiAnswerLimit
                        : reason                   ? exchange.maxBodyBytes
                                 : std::min(exchange.maxBodyBytes, kApiAnswerLimit);
  limits.totalMs = bounded(exchange.timeoutMs, kDefaultTotalMs, reason);
  limits.stallMs = bounded(exchange.stallMs, kDefaultStallMs, reason);
  return limits;
}

HttpResult perform(const HttpExchange &exchange, const HttpHooks &hooks, CancelToken *cancel) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  // curl keeps a pointer to this array for the TLS callback, so it has to live across all hops.
  const QByteArray extraPem = extraCaPem();
  QUrl url = exchange.url;
  QByteArray method = exchange.method.isEmpty() ? QByteArray("GET") : exchange.method;
  HeaderList headers = exchange.headers;
  bool withBody = true;
  HttpResult result;
  QElapsedTimer clock;
  clock.start();

  if (!url.isValid() || !isHttpScheme(url))
    return failure(TransportCode::BadURL);
  if (!isAllowedScheme(exchange, url))
    return failure(TransportCode::SecureConnectionRequired);
  const ExchangeLimits limits = effectiveLimits(exchange);

  ConcatBodyDevice body(exchange.body, exchange.bodyFile, exchange.bodyTail);
  body.setForbiddenInFile(exchange.bodyFileForbidden);
  body.open(QIODevice::ReadOnly);
  // The device would serve head and tail alone, so this check keeps a body without its file from
  // being sent.
  if (!exchange.bodyFile.isEmpty() && !body.fileReadable()) {
    result = failure(TransportCode::NetworkConnectionLost);
    result.errorText = QStringLiteral("The file to upload could not be read.");
    return result;
  }

  CURLM *multi = curl_multi_init();
  CURL *curl = curl_easy_init();
  if (cancel)
    cancel->attach(multi);

  for (int hop = 0;; ++hop) {
    if (cancel && cancel->isCancelled()) {
      result = failure(TransportCode::Cancelled);
      break;
    }
    // The limit covers the whole chain: with 60000 ms in total and 12000 used by earlier hops,
    // this one gets 48000. Zero must not reach curl, which reads it as no limit.
    const long timeoutMs = long(limits.totalMs - clock.elapsed());
    if (timeoutMs <= 0) {
      result = failure(TransportCode::TimedOut);
      break;
    }

    Hop state;
    state.exchange = &exchange;
    state.hooks = &hooks;
    state.cancel = cancel;
    state.curl = curl;
    state.url = url;
    state.body = &body;
    state.cap = limits.maxBodyBytes;
    result.body.clear();
    state.collected = &result.body;

    // Clears the options but keeps open connections, so the next hop may reuse one. Every option
    // has to be set again, including the pointers to the new state.
    curl_easy_reset(curl);
    const QByteArray urlText = url.toEncoded();
    curl_easy_setopt(curl, CURLOPT_URL, urlText.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L); // followed below, by policy
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, addExtraCas);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &extraPem);
    if (!exchange.identityEncoding)
      curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond);
    // curl takes whole seconds, so the value is rounded up: 1500 ms becomes 2. Rounding down would
    // turn 500 ms into 0, which switches the check off.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long((limits.stallMs + 999) / 1000));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBodyData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);

    const qint64 bodySize = withBody ? body.size() : 0;
    const bool sendsBody = bodySize > 0 || method == "POST" || method == "PUT" || method == "PATCH";
    bool hasContentType = false;
    curl_slist *list = nullptr;
    for (const auto &[name, value] : std::as_const(headers)) {
      if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
        continue;
      hasContentType |= name.compare("Content-Type", Qt::CaseInsensitive) == 0;
      list = curl_slist_append(list, (name + ": " + value).constData());
    }
    // A name with no value removes the header curl would add, so a large upload does not wait for
    // a 100 answer first.
    list = curl_slist_append(list, "Expect:");
    if (exchange.identityEncoding)
      list = curl_slist_append(list, "Accept-Encoding: identity");
    if (sendsBody && !hasContentType)
      list = curl_slist_append(list, "Content-Type:"); // none rather than curl's form type
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);

    if (method == "HEAD") {
      curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (sendsBody) {
      // An earlier hop may have left the device at its end.
      body.seek(0);
      state.bodyTotal = bodySize;
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bodySize));
      curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBody);
      curl_easy_setopt(curl, CURLOPT_READDATA, &state);
      curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, seekBody);
      curl_easy_setopt(curl, CURLOPT_SEEKDATA, &state);
      if (bodySize > (1 << 20))
        curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
      // Changes only the word in the request line; the body still goes out the way of a POST.
      if (method != "POST")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
    } else if (method != "GET") {
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    const CURLcode code = run(multi, curl, cancel);
    long osErrno = 0;
    long connectCode = 0;
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno);
    curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    // curl does not copy the list, so it is freed only once the transfer has ended.
    curl_slist_free_all(list);

    result.status = state.status;
    result.headers = state.headers;
    result.finalUrl = url;
    if (code != CURLE_OK) {
      // When a callback stops a transfer, curl knows only that it was aborted or could not write,
      // so the flags in state take precedence over its code. A cancel comes before them all.
      int transport = transportCode(code, osErrno, connectCode);
      if (cancel && cancel->isCancelled())
        transport = TransportCode::Cancelled;
      else if (state.bodyReadFailed)
        transport = body.forbiddenSeen() ? TransportCode::BodyHoldsForbiddenBytes
                                         : TransportCode::NetworkConnectionLost;
      else if (state.fileFailed)
        transport = TransportCode::CannotWriteToFile;
      else if (state.tooLarge)
        transport = TransportCode::DataLengthExceedsMaximum;
      else if (state.encoded)
        transport = TransportCode::CannotDecodeContentData;
      if (state.file)
        state.file->cancelWriting();
      result = failure(transport, std::move(result));
      if (transport == TransportCode::DataLengthExceedsMaximum) {
        result.body.clear();
        result.errorText = QStringLiteral("The server's answer is larger than the %1 bytes the "
                                          "program accepts here.")
                               .arg(limits.maxBodyBytes);
      }
      if (transport == TransportCode::TimedOut) {
        result.status = 0;
        result.body.clear();
        // The total and the stall limit end in the same curl code, so the clock tells them apart:
        // with 60000 ms in total, an end at 20000 is a stall, while one at 59800 is within 500 ms
        // of the limit and keeps the general text.
        if (clock.elapsed() + 500 < limits.totalMs)
          result.errorText = QStringLiteral("The server stopped sending: fewer than %1 bytes a "
                                            "second for %2 seconds.")
                                 .arg(kStallBytesPerSecond)
                                 .arg((limits.stallMs + 999) / 1000);
      }
      break;
    }

    if (state.redirect) {
      const QUrl next = state.location;
      const bool allowed =
          isAllowedScheme(exchange, next) && (exchange.redirects == RedirectPolicy::SameOrigin
                                                  ? isSameOrigin(url, next)
                                                  : !(url.scheme() == QLatin1String("https") &&
                                                      next.scheme() == QLatin1String("http")));
      // hop counts from 0, so a maxRedirects of 2 follows the redirects of hops 0 and 1 and
      // refuses the one at hop 2.
      if (!allowed || hop >= exchange.maxRedirects) {
        result = failure(TransportCode::RedirectRefused);
        result.finalUrl = url;
        result.refusedRedirect = next;
        break;
      }
      // 303 turns every method but HEAD into GET, 301 and 302 only POST; other codes such as 307
      // repeat method and body.
      const bool toGet = !exchange.repeatOnRedirect &&
                         ((state.status == 303 && method != "HEAD") ||
                          ((state.status == 301 || state.status == 302) && method == "POST"));
      if (toGet) {
        method = "GET";
        withBody = false;
        headers.removeIf([](const auto &h) { return isBodyHeader(h.first); });
      }
      // Compared before url moves on to next, as afterwards the two would be equal. Headers
      // dropped here stay dropped, even if a later hop leads back to the first origin.
      if (!isSameOrigin(url, next))
        headers.removeIf([](const auto &h) { return dropsOnOtherOrigin(h.first); });
      url = next;
      continue;
    }

    // Until commit the bytes are in a temporary file, so a failed exchange leaves an existing
    // target as it was.
    if (state.file && !state.file->commit())
      result = failure(TransportCode::CannotWriteToFile, std::move(result));
    break;
  }

  // After detach a late cancel finds no handle to wake; the other order would let it wake a freed
  // one.
  if (cancel)
    cancel->detach();
  curl_easy_cleanup(curl);
  curl_multi_cleanup(multi);
  return result;
}

} // namespace platform::http
