#pragma once

#include "platform/http/HttpRequest.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <mutex>

namespace platform::http {

// Every exchange is bounded three ways: the size of its answer (counted on
// decoded bytes while they are decoded: a compressed answer of a few
// kilobytes can expand a thousandfold), a stall limit (fewer than
// kStallBytesPerSecond for stallMs ends it) and a total time.
inline constexpr qint64 kApiAnswerLimit = qint64(32) << 20;
inline constexpr int kDefaultTotalMs = 300 * 1000;
inline constexpr int kDefaultStallMs = 30 * 1000;
inline constexpr long kStallBytesPerSecond = 1024;

// Why an exchange may go past the default limits. Without one, a larger
// limit asked for is lowered to the default (effectiveLimits).
enum class LimitReason {
  None,
  // The answer streams to a file (saveTo) under the caller's own size cap:
  // movies and packages are larger than any API answer and take longer.
  FileDownload,
  // A file or a large chunk of one goes up: the total time grows with its
  // size, and the site may think a while before it answers.
  FileUpload,
};

// Same scheme, host and port.
bool isSameOrigin(const QUrl &a, const QUrl &b);

enum class RedirectPolicy {
  SameOrigin,  // followed only while they stay on the origin of the address
  NoDowngrade, // followed anywhere over http(s), except from https to http
};

// One HTTP exchange as the transport runs it: the request, how its body is
// made, and what happens on redirects and with the answer's body.
struct HttpExchange {
  QUrl url;
  QByteArray method = "GET";
  HeaderList headers; // Content-Length is computed from the body
  QByteArray body;    // the body, or its head when bodyFile is set
  QString bodyFile;   // read from disk while it is sent, after body
  QByteArray bodyTail;
  // Set: the exchange stops with BodyHoldsForbiddenBytes, before they are
  // sent, when the file's bytes hold this sequence (ConcatBodyDevice).
  QByteArray bodyFileForbidden;
  RedirectPolicy redirects = RedirectPolicy::SameOrigin;
  // true: every redirect repeats the method and the body. false: a 303, and
  // a 301 or 302 after a POST, continue as a GET without a body.
  bool repeatOnRedirect = false;
  int maxRedirects = 10;
  // Limits, each 0 for the default; larger than the default only with a
  // reason (limitReason).
  int timeoutMs = 0; // the whole exchange
  int stallMs = 0;   // longest time below kStallBytesPerSecond
  // An answer body that grows past this many bytes, counted after decoding,
  // ends the exchange with DataLengthExceedsMaximum, wherever it goes
  // (memory, onData or saveTo).
  qint64 maxBodyBytes = 0;
  LimitReason limitReason = LimitReason::None;
  // Set: the answer is asked for, and taken only, in the identity encoding,
  // so what is kept (and counted by maxBodyBytes) is what the server sent;
  // an answer encoded anyway ends with CannotDecodeContentData. Unset: gzip
  // and deflate are asked for and decoded.
  bool identityEncoding = false;
  // Set: only https addresses are asked, redirects included.
  bool httpsOnly = false;
  // Set: the body of a 2xx answer goes to this file (atomically replaced when
  // complete) and nothing else keeps it.
  QString saveTo;
};

struct ExchangeLimits {
  qint64 maxBodyBytes = 0;
  int totalMs = 0;
  int stallMs = 0;
};

// The limits an exchange runs under: the defaults for what it leaves at 0,
// and for anything larger that it asks for without a reason.
ExchangeLimits effectiveLimits(const HttpExchange &exchange);

struct HttpResult {
  int status = 0;        // HTTP status, 0 when no answer arrived
  QByteArray body;       // the answer's body, unless it went elsewhere
  int transportCode = 0; // TransportCode, 0 when the exchange completed
  QString errorText;     // description of the transport failure
  QUrl finalUrl;         // the address that answered (after redirects)
  QUrl refusedRedirect;  // the redirect target that was refused, if any
  HeaderList headers;    // the answer's headers
};

// The head of the answer that ends the exchange (never a redirect's).
struct HttpResponseHead {
  int status = 0;
  QUrl url;
  HeaderList headers;
};

// Stops a running exchange from any thread; it then ends with -999.
class CancelToken {
public:
  void cancel();
  bool isCancelled() const { return cancelled_; }

  // For the transport: the multi handle to wake when cancelled.
  void attach(void *multi);
  void detach();

private:
  std::atomic_bool cancelled_{false};
  std::mutex mutex_;
  void *multi_ = nullptr;
};

// Called on the thread that runs the exchange.
struct HttpHooks {
  std::function<void(const HttpResponseHead &)> onResponse;
  // Set: the body goes here instead of HttpResult::body (not with saveTo).
  std::function<void(const char *data, qsizetype size)> onData;
  std::function<void(qint64 sent, qint64 total)> onUpload;
  std::function<void(qint64 received, qint64 total)> onDownload; // total 0: unknown
};

// Runs the exchange with libcurl on the calling thread and returns when it
// has ended. One easy handle runs through a private multi handle, so that a
// cancel wakes the wait at once instead of at the next progress call. TLS is
// always verified against the system store plus the extra CA file (Tls.h).
HttpResult perform(const HttpExchange &exchange, const HttpHooks &hooks = {},
                   CancelToken *cancel = nullptr);

} // namespace platform::http
