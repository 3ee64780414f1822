#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>

namespace platform::http {

// Same scheme, host and port.
bool isSameOrigin(const QUrl &a, const QUrl &b);


struct HttpResult {
  int status = 0;             // HTTP status, 0 when no response arrived
  QByteArray body;            // the reply body
  int transportCode = 0;      // TransportCode, 0 when the exchange completed
  QString errorText;          // description of the transport failure
  QUrl finalUrl;              // the URL of the response (after redirects)
  QList<QPair<QByteArray, QByteArray>> headers;
};

struct HttpSendOptions {
  int timeoutMs = 300000;
  bool sameOriginRedirectsOnly = true;
  // Set from another thread to stop the send early (reported as -999).
  std::shared_ptr<std::atomic_bool> cancelFlag;
};

// Sends one request and blocks the calling thread until it ends. Meant for
// worker threads: it runs a private network manager and event loop there.
// TLS is verified against the system store plus the configured extra CA.
HttpResult sendBlocking(QNetworkRequest request, const QByteArray &method,
                        const QByteArray &body, const HttpSendOptions &options = {});

} // namespace platform::http
