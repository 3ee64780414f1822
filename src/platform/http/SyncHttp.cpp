#include "platform/http/SyncHttp.h"

#include "platform/http/Redirects.h"
#include "platform/http/Tls.h"
#include "platform/http/TransportError.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace platform::http {

bool isSameOrigin(const QUrl &a, const QUrl &b) {
  const auto port = [](const QUrl &u) {
    return u.port(u.scheme().compare("https", Qt::CaseInsensitive) == 0 ? 443 : 80);
  };
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

void allowSameOriginRedirectsOnly(QNetworkReply *reply, const QUrl &origin,
                                  std::function<void(const QUrl &)> onRefused) {
  QObject::connect(reply, &QNetworkReply::redirected, reply,
                   [reply, origin, onRefused = std::move(onRefused)](const QUrl &target) {
                     const QUrl resolved = origin.resolved(target);
                     if (isSameOrigin(origin, resolved)) {
                       Q_EMIT reply->redirectAllowed();
                       return;
                     }
                     if (onRefused)
                       onRefused(resolved);
                     reply->abort();
                   });
}

HttpResult sendBlocking(QNetworkRequest request, const QByteArray &method, const QByteArray &body,
                        const HttpSendOptions &options) {
  HttpResult result;
  prepareRequest(request);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       options.sameOriginRedirectsOnly ? QNetworkRequest::UserVerifiedRedirectPolicy
                                                       : QNetworkRequest::NoLessSafeRedirectPolicy);

  QNetworkAccessManager manager;
  manager.setAutoDeleteReplies(false);
  QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
  bool refused = false;
  bool timedOut = false;
  if (options.sameOriginRedirectsOnly)
    allowSameOriginRedirectsOnly(reply, request.url(),
                                 [&refused](const QUrl &) { refused = true; });

  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, reply, [&] {
    timedOut = true;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (options.timeoutMs > 0)
    timer.start(options.timeoutMs);
  bool cancelled = false;
  QTimer poll;
  if (options.cancelFlag) {
    QObject::connect(&poll, &QTimer::timeout, reply, [&] {
      if (options.cancelFlag->load()) {
        cancelled = true;
        reply->abort();
      }
    });
    poll.start(50);
  }
  if (!reply->isFinished())
    loop.exec();
  timer.stop();

  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->isOpen())
    result.body = reply->readAll();
  result.finalUrl = reply->url();
  result.headers = reply->rawHeaderPairs();
  poll.stop();
  if (cancelled) {
    result.transportCode = TransportCode::Cancelled;
  } else if (timedOut) {
    result.transportCode = TransportCode::TimedOut;
  } else if (refused) {
    result.transportCode = TransportCode::RedirectRefused;
  } else {
    result.transportCode = transportCode(reply->error());
  }
  if (result.transportCode != TransportCode::None) {
    result.errorText = transportDescription(result.transportCode);
    result.status = timedOut || refused ? 0 : result.status;
    if (refused || timedOut)
      result.body.clear();
  }
  delete reply;
  return result;
}

} // namespace platform::http
