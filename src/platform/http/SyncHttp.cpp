/*
 * Copies the request, method, body and options into one HttpExchange and hands it to perform() on
 * the calling thread.
 */
#include "platform/http/SyncHttp.h"

namespace platform::http {

HttpResult sendBlocking(const HttpRequest &request, const QByteArray &method,
                        const QByteArray &body, const HttpSendOptions &options) {
  HttpExchange exchange;
  exchange.url = request.url();
  exchange.method = method;
  exchange.headers = request.rawHeaderPairs();
  exchange.body = body;
  exchange.timeoutMs = options.timeoutMs;
  exchange.maxBodyBytes = options.maxBodyBytes;
  exchange.redirects =
      options.sameOriginRedirectsOnly ? RedirectPolicy::SameOrigin : RedirectPolicy::NoDowngrade;
  // The raw pointer is null without a token; otherwise the caller's options keep it alive.
  return perform(exchange, {}, options.cancel.get());
}

} // namespace platform::http
