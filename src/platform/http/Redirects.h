#pragma once

#include <QNetworkReply>
#include <QUrl>

#include <functional>

namespace platform::http {

// Makes reply follow redirects only while they stay on the origin of
// `origin`; a redirect elsewhere aborts the reply and calls onRefused first.
// The request must carry QNetworkRequest::UserVerifiedRedirectPolicy.
void allowSameOriginRedirectsOnly(QNetworkReply *reply, const QUrl &origin,
                                  std::function<void(const QUrl &)> onRefused);

} // namespace platform::http
