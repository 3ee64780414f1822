#pragma once

#include "platform/http/HttpExchange.h"
#include "platform/http/HttpRequest.h"

#include <QByteArray>

#include <memory>

namespace platform::http {

struct HttpSendOptions {
  int timeoutMs = 300000; // the whole exchange
  bool sameOriginRedirectsOnly = true;
  // The answer's largest decoded size; 0: no bound.
  qint64 maxBodyBytes = kApiAnswerLimit;
  // Cancelled from another thread to stop the send early (reported as -999).
  std::shared_ptr<CancelToken> cancel;
};

// Sends one request and blocks the calling thread until it ends: a libcurl
// transfer on this thread, no event loop. Meant for worker threads.
HttpResult sendBlocking(const HttpRequest &request, const QByteArray &method,
                        const QByteArray &body, const HttpSendOptions &options = {});

} // namespace platform::http
