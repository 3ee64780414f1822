/*
 * Turns each API request into one or more HTTP sends and ends it with a single reply. The list,
 * update and delete methods choose the verb, path, query and body; call() packs these into a
 * shared Call record and queues run(), which gets a token, sends, and then either runs again or
 * finishes the ticket. The callbacks share that record, so the retry count and the token-refresh
 * flag carry over between attempts. listAllPlaylistItems chains such calls, one per page, under an
 * outer ticket of its own.
 */
#include "sharing/videosite/YouTubeApi.h"

#include "sharing/videosite/VideoSiteAuthorizer.h"
#include "sharing/videosite/VideoSiteSettings.h"

#include <QJsonDocument>
#include <QSet>
#include <QTimer>

// Slashes at the end of the base path are dropped because `path` brings its own: "/v3/" and
// "/videos" give "/v3/videos", not "/v3//videos". A query already in the base is replaced, not
// extended.
QUrl videoSiteUrl(const QUrl &base, const QString &path,
                  const QList<QPair<QString, QString>> &query) {
  QUrl url = base;
  QString p = url.path();
  while (p.endsWith(QLatin1Char('/')))
    p.chop(1);
  url.setPath(p + path);
  url.setQuery(QString::fromLatin1(formBody(query)), QUrl::StrictMode);
  return url;
}

// What one request keeps between attempts. The ticket is held weakly, so it reads as null once
// destroyed and every later step stops there.
struct YouTubeApi::Call {
  QPointer<VideoSiteTicket> ticket;
  QByteArray method;
  QUrl url;
  QByteArray body;
  Done done;
  bool refreshedToken = false;
  int retries = 0;
};

YouTubeApi::YouTubeApi(VideoSiteAuthorizer *authorizer, QObject *parent)
    : QObject(parent), authorizer_(authorizer) {}

VideoSiteTicket *YouTubeApi::call(const QByteArray &method, const QString &path,
                                  const QList<QPair<QString, QString>> &query,
                                  const QJsonObject &body, Done done) {
  auto c = std::make_shared<Call>();
  c->ticket = new VideoSiteTicket(this);
  c->method = method;
  c->url = videoSiteUrl(VideoSiteSettings::apiBaseUrl(), path, query);
  // An empty object leaves the body empty, and run() then sends neither a body nor a Content-Type.
  if (!body.isEmpty())
    c->body = QJsonDocument(body).toJson(QJsonDocument::Compact);
  c->done = std::move(done);
  VideoSiteTicket *ticket = c->ticket;
  // Started from the event loop, so a caller holds its ticket before any
  // answer (even an immediate failure) arrives.
  QMetaObject::invokeMethod(
      ticket, [this, c] { run(c); }, Qt::QueuedConnection);
  return ticket;
}

// Makes one attempt. The 401 and transient paths below call it again with the same record, so each
// attempt asks the authorizer for the token afresh instead of reusing an old one.
void YouTubeApi::run(const std::shared_ptr<Call> &c) {
  VideoSiteTicket *ticket = c->ticket;
  if (!ticket || ticket->isCancelled())
    return;
  // Checked before a token is asked for, so a base address without https ends the call with no
  // credentials involved.
  if (c->url.scheme() != QLatin1String("https")) {
    VideoSiteReply reply;
    reply.transportCode = -1000;
    reply.transportError = QStringLiteral("The video site's API address is not an https URL.");
    ticket->finish(c->done, reply);
    return;
  }
  authorizer_->withAccessToken(ticket, [this, c](const QString &token, const QString &error) {
    VideoSiteTicket *ticket = c->ticket;
    // The token may arrive much later than it was asked for, so the ticket is looked at again
    // before anything is sent.
    if (!ticket || ticket->isCancelled())
      return;
    // With no token there is nothing to send. The reply is given the shape of an API error (status
    // 401, error.code, error.message), so `done` can read it like one from the site. It finishes
    // here directly and does not pass through the refresh step below.
    if (token.isEmpty()) {
      VideoSiteReply reply;
      reply.status = 401;
      reply.json = {{"error", QJsonObject{{"code", 401}, {"message", error}}}};
      ticket->finish(c->done, reply);
      return;
    }
    platform::http::HttpExchange exchange;
    exchange.url = c->url;
    exchange.method = c->method;
    exchange.headers = {{"Authorization", "Bearer " + token.toLatin1()},
                        {"Accept", "application/json"}};
    if (!c->body.isEmpty()) {
      exchange.headers.append(
          qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=UTF-8")));
      exchange.body = c->body;
    }
    exchange.timeoutMs = 120000;
    // The request carries the bearer token, so it is not to be forwarded to another address by a
    // redirect.
    exchange.maxRedirects = 0;
    ticket->send(std::move(exchange), [this, c](const VideoSiteReply &reply) {
      VideoSiteTicket *ticket = c->ticket;
      if (!ticket)
        return;
      // Only the first 401 of a call drops the token and tries again. The flag is set before
      // run(), so a second 401 goes on to the checks below instead of looping. This extra attempt
      // does not count as a retry.
      if (reply.status == 401 && !c->refreshedToken) {
        c->refreshedToken = true;
        authorizer_->invalidateAccessToken();
        run(c);
        return;
      }
      if (reply.isTransient() && c->retries < 2) {
        // The delay doubles: with the default 1000 ms the first retry waits 1000 << 0 = 1000 ms
        // and the second 1000 << 1 = 2000 ms. A third transient reply is handed to the caller as
        // it is.
        const int delay = retryDelayMs_ << c->retries;
        ++c->retries;
        // The ticket is the timer's context, so destroying it drops the pending retry; a ticket
        // merely cancelled is caught at the top of run().
        QTimer::singleShot(delay, ticket, [this, c] { run(c); });
        return;
      }
      ticket->finish(c->done, reply);
    });
  });
}

// One request only: a next-page token in the reply is not followed, unlike in
// listAllPlaylistItems.
VideoSiteTicket *YouTubeApi::listMyChannels(Done done) {
  return call("GET", "/channels",
              {{"part", "contentDetails"}, {"mine", "true"}, {"maxResults", "50"}}, {},
              std::move(done));
}

VideoSiteTicket *YouTubeApi::listVideoCategories(const QString &regionCode, Done done) {
  return call("GET", "/videoCategories", {{"part", "snippet,id"}, {"regionCode", regionCode}}, {},
              std::move(done));
}

// Each page's reply handler stores its items and then fetches the next page, so pages load
// strictly one after another and the items keep the site's order.
VideoSiteTicket *YouTubeApi::listAllPlaylistItems(
    const QString &playlistId,
    std::function<void(const QJsonArray &, const VideoSiteReply &)> done) {
  // One ticket for every page: the caller cancels them all at once.
  struct Paging {
    QJsonArray items;
    // Page tokens already followed. It serves both to spot a repeated token and to count pages
    // against kMaxPages.
    QSet<QString> tokens;
    QPointer<VideoSiteTicket> outer;
    std::function<void(const QString &)> fetch;
  };
  auto paging = std::make_shared<Paging>();
  auto *outer = new VideoSiteTicket(this);
  paging->outer = outer;
  // The fetcher the paging holds sees it weakly (held strongly, the pair
  // would keep each other, and every page read, forever); the page in
  // flight and the outer ticket keep it.
  const std::weak_ptr<Paging> weakPaging = paging;
  paging->fetch = [this, weakPaging, playlistId, done](const QString &pageToken) {
    const std::shared_ptr<Paging> paging = weakPaging.lock();
    if (!paging)
      return;
    QList<QPair<QString, QString>> query{
        {"part", "snippet,contentDetails"}, {"playlistId", playlistId}, {"maxResults", "50"}};
    if (!pageToken.isEmpty())
      query.append({"pageToken", pageToken});
    VideoSiteTicket *page =
        call("GET", "/playlistItems", query, {}, [paging, done](const VideoSiteReply &reply) {
          // Null once the outer ticket is destroyed; a page that arrives after that is dropped
          // without calling `done`.
          VideoSiteTicket *outer = paging->outer;
          if (!outer || outer->isCancelled())
            return;
          if (!reply.ok()) {
            // One failed page fails the whole listing: the items gathered so far are discarded and
            // `done` gets an empty array with the failing reply.
            outer->finish([&](const VideoSiteReply &r) { done({}, r); }, reply);
            return;
          }
          for (const QJsonValue &item : reply.json.value("items").toArray())
            paging->items.append(item);
          const QString next = reply.json.value("nextPageToken").toString();
          // A repeated token would never end; the page cap bounds the rest.
          if (!next.isEmpty() && !paging->tokens.contains(next) &&
              paging->tokens.size() < kMaxPages) {
            paging->tokens.insert(next);
            paging->fetch(next);
            return;
          }
          const QJsonArray items = paging->items;
          // Reached on the last page, on a repeated token or at the page cap. In each case `done`
          // gets what was gathered, with this page's successful reply, so a listing cut short
          // looks like a complete one.
          outer->finish([&](const VideoSiteReply &r) { done(items, r); }, reply);
        });
    // Cancelling the outer ticket cancels the page in flight.
    connect(paging->outer, &QObject::destroyed, page, [page] { page->cancel(); });
  };
  // This connection is the outer ticket's hold on the paging state. Clearing the fetcher also
  // releases the copy of `done` kept inside it.
  connect(outer, &QObject::destroyed, this, [paging] { paging->fetch = nullptr; });
  paging->fetch({});
  return outer;
}

VideoSiteTicket *YouTubeApi::listVideo(const QString &videoId, Done done) {
  return call("GET", "/videos", {{"part", "snippet, status"}, {"id", videoId}, {"maxResults", "1"}},
              {}, std::move(done));
}

// updateBody() always has an id and a snippet entry, so this call always carries a JSON body.
VideoSiteTicket *YouTubeApi::updateVideo(const YoutubeVideo &video, Done done) {
  return call("PUT", "/videos", {{"part", "snippet, status"}}, video.updateBody(), std::move(done));
}

VideoSiteTicket *YouTubeApi::deleteVideo(const QString &videoId, Done done) {
  return call("DELETE", "/videos", {{"id", videoId}}, {}, std::move(done));
}
