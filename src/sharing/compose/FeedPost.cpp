/*
 * Queues a post for the activity feed and tells the rest of the program how it ended. A post
 * becomes a request object filed in the provider's queue under a transaction id, and the queue is
 * then started. One pair of process-wide observers receives the results: an answer is matched to
 * its queued request, announced and taken off the queue, while a failure goes to the provider's
 * error handling.
 */
#include "sharing/compose/FeedPost.h"

#include "service/KorvelServiceProvider.h"
#include "service/QXExtensions.h"
#include "sharing/SharingNames.h"

namespace {

KorvelServiceProvider *provider() {
  return KorvelServiceProvider::sharedInstance();
}

// Whether the provider's queue still holds the request under its id.
bool isQueued(JSONServiceBase *service) {
  // Comparing pointers as well as looking up the id means a request that has left the queue, or
  // whose id now belongs to another one, does not count as queued.
  return service && service->JSONRequestParam &&
         provider()->GetService(service->JSONRequestParam->getTransactionId()) == service;
}

// The queue is moved on even when the request is no longer in it; otherwise the requests behind it
// could be left waiting.
void finish(JSONServiceBase *service) {
  if (isQueued(service))
    provider()->RemoveService(service->JSONRequestParam->getTransactionId());
  provider()->ProcessNextService();
}

void gotResponse(const QVariantMap &dict) {
  JSONServiceBase *service = JSONServiceBase::fromSelf(dict.value(QStringLiteral("self")));
  if (isQueued(service)) {
    auto &center = platform::NotificationCenter::defaultCenter();
    // The mere presence of the error key marks a refusal; without a message, listeners get only
    // success false and no alert is shown.
    if (dict.contains(QStringLiteral("error"))) {
      const QString message =
          dict.value(QStringLiteral("error")).toMap().value(QStringLiteral("message")).toString();
      QVariantMap info{{QStringLiteral("success"), false}};
      if (!message.isEmpty())
        info.insert(QStringLiteral("message"), message);
      center.post(SharingNames::feedPostResponse(), nullptr, info);
      if (!message.isEmpty())
        provider()->ShowError(message);
    } else {
      // A missing level of the reply yields an empty map, so feed_id is then an invalid value
      // while success stays true.
      const QVariantMap reply = dict.value(QStringLiteral("feed_response")).toMap();
      center.post(SharingNames::feedPostResponse(), nullptr,
                  {{QStringLiteral("success"), true},
                   {QStringLiteral("feed_id"),
                    reply.value(QStringLiteral("feed")).toMap().value(QStringLiteral("id"))}});
    }
  }
  finish(service);
}

// One observer of the request's results for the whole process.
void observeResults() {
  // The flag keeps repeated posts from adding more observers, which would announce each result
  // several times.
  static bool observing = false;
  if (observing)
    return;
  observing = true;
  auto &center = platform::NotificationCenter::defaultCenter();
  center.addObserver(ServiceNames::kFeedPostResult.success, nullptr,
                     [](const platform::Notification &n) {
                       gotResponse(QXExtensions::valueFromQXNotification(n).toMap());
                     });
  center.addObserver(ServiceNames::kFeedPostResult.failure, nullptr,
                     [](const platform::Notification &n) {
                       // The rollback posts "Show_Update_Post_Conformation" {"success": NO}.
                       provider()->HandleError(QXExtensions::valueFromQXNotification(n).toMap());
                     });
}

void enqueue(const QVariantMap &feed, bool isRetry) {
  observeResults();
  KorvelServiceProvider *p = provider();
  JSONRequest description = JSONRequestBuilder::CreatePostIdeaRequest();
  description.addServiceType(ServiceType::UpdatePost);
  const qint32 id = p->GetCurrentTransactionID();
  description.addTransactionId(id);
  auto *service = new FeedPostService(feed);
  service->JSONRequestParam = std::move(description);
  service->isRetry = isRetry;
  // The starter holds its own copy of the post, so a retry can build a fresh request after this
  // one is gone. That request is marked as a retry.
  service->retryStarter = [feed] { enqueue(feed, true); };
  p->AddServiceToQueue_Service(id, service);
  p->ProcessNextService();
}

} // namespace

FeedPostService::FeedPostService(QVariantMap feed_)
    : ServiceRequest(&ServiceNames::kFeedPostResult, QStringLiteral("feed_response")),
      feed(std::move(feed_)) {}

bool FeedPostService::deliverNeither(const QVariantMap &) {
  // A JSON answer with neither envelope key: the post was not taken.
  sendNotificationOnFailure({{QStringLiteral("self"), selfValue()},
                             {QStringLiteral("error_note"), QString()},
                             {QStringLiteral("error_code"), 500}});
  return true;
}

namespace FeedPoster {

void post(const QVariantMap &feed) {
  enqueue(feed, false);
}

} // namespace FeedPoster
