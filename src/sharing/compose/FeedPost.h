#pragma once

#include "service/requests/ServiceRequest.h"

#include <QVariantMap>

// The compose window's post to the hosted service's activity feed:
// POST /api/feeds.json on the saved domain with the session cookie and the
// body {"qv_request": {"feed": the post dictionary}}. It runs in the service
// provider's request queue (service type 5), so an expired session is
// renewed by the provider's silent re-login and the post sent once more.
class FeedPostService : public ServiceRequest {
  Q_OBJECT
public:
  explicit FeedPostService(QVariantMap feed);
  QVariantMap feed;

protected:
  QString method() const override { return QStringLiteral("POST"); }
  QString path() const override { return QStringLiteral("/api/feeds.json"); }
  std::optional<QVariantMap> body() override { return qvRequest({{QStringLiteral("feed"), feed}}); }
  bool deliverNeither(const QVariantMap &reply) override;
};

namespace FeedPoster {

// Queues the post. Its end is told by "Show_Update_Post_Conformation":
// {"success": YES, "feed_id"} when the service kept it; {"success": NO,
// "message"?} when it refused it (its message also goes to the
// application's alert) or when the request failed (the provider's error
// alert tells why).
void post(const QVariantMap &feed);

} // namespace FeedPoster
