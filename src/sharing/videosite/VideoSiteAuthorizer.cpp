/*
 * Hands access tokens to callers, either at once from the held state or after a refresh through
 * the token endpoint. Callers that need a refresh are queued, and the answer or an account change
 * empties the whole queue through deliver(). A generation counter ties each refresh to the account
 * it was started for, so a late answer cannot touch a newer account.
 */
#include "sharing/videosite/VideoSiteAuthorizer.h"

#include "sharing/videosite/VideoSiteHttp.h"
#include "sharing/videosite/VideoSiteSettings.h"

VideoSiteTicket *postTokenRequest(QObject *parent, const QList<QPair<QString, QString>> &fields,
                                  VideoSiteTicket::Done done) {
  auto *ticket = new VideoSiteTicket(parent);
  const QUrl url = VideoSiteSettings::tokenUrl();
  if (!url.isValid() || url.scheme() != QLatin1String("https")) {
    VideoSiteReply reply;
    // A non-zero transport code makes ok() false and lets errorText() return the text set below.
    reply.transportCode = -1000;
    reply.transportError = QStringLiteral("The video site's token address is not an https URL.");
    // Reported from the event loop, like every other answer.
    QMetaObject::invokeMethod(
        ticket, [ticket, done, reply] { ticket->finish(done, reply); }, Qt::QueuedConnection);
    return ticket;
  }
  platform::http::HttpExchange exchange;
  exchange.url = url;
  exchange.method = "POST";
  exchange.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                      {"Accept", "application/json"}};
  exchange.body = formBody(fields);
  exchange.timeoutMs = 60000;
  // With no redirect followed, the secrets in the form go just to the address checked above.
  exchange.maxRedirects = 0;
  ticket->send(std::move(exchange),
               [ticket, done](const VideoSiteReply &reply) { ticket->finish(done, reply); });
  return ticket;
}

VideoSiteAuthorizer::VideoSiteAuthorizer(QObject *parent) : QObject(parent) {}

void VideoSiteAuthorizer::setAuthorization(std::optional<VideoSiteAuthorization> auth) {
  auth_ = std::move(auth);
  // Raised before the waiting callers are told, so a refresh begun for the old account no longer
  // matches.
  ++generation_;
  if (refreshing_)
    refreshing_->cancel();
  // Callers waiting for the old account's token hear that it is gone.
  deliver({}, QStringLiteral("The YouTube sign-in changed."));
}

// The first two outcomes run `use` before this returns; a refresh runs it later. Callers must cope
// with both.
void VideoSiteAuthorizer::withAccessToken(QObject *context, Use use) {
  if (!auth_ || !auth_->canAuthorize()) {
    use({}, QStringLiteral("Not signed in to YouTube."));
    return;
  }
  if (!auth_->accessTokenExpires()) {
    use(auth_->accessToken, {});
    return;
  }
  waiting_.append({context, std::move(use)}); // context must not be null
  if (!refreshing_)
    refresh();
}

// Backdating the expiry makes the next withAccessToken() refresh. Without a refresh token nothing
// could replace the token, so the state is left alone.
void VideoSiteAuthorizer::invalidateAccessToken() {
  if (auth_ && !auth_->refreshToken.isEmpty())
    auth_->expiresAt = QDateTime::currentDateTimeUtc().addSecs(-1);
}

// Needs auth_ to be set, which withAccessToken() has checked.
void VideoSiteAuthorizer::refresh() {
  const quint64 generation = generation_;
  refreshing_ = postTokenRequest(
      this,
      {{"grant_type", "refresh_token"},
       {"refresh_token", auth_->refreshToken},
       {"client_id", VideoSiteSettings::clientId()},
       {"client_secret", VideoSiteSettings::clientSecret()}},
      [this, generation](const VideoSiteReply &reply) {
        if (generation != generation_ || !auth_)
          return;
        if (reply.ok() && auth_->applyRefreshAnswer(reply.json, QDateTime::currentDateTimeUtc())) {
          // Stored before delivery, since the answer may have replaced the refresh token too.
          VideoSiteAuthStore::write(*auth_);
          deliver(auth_->accessToken, {});
          return;
        }
        qWarning("YouTube token refresh failed: %s", qPrintable(reply.errorText()));
        // A 4xx status means the grant was refused, so the user is asked to sign in again. A lost
        // connection or a 503 keeps its own reason. The state is kept either way.
        const QString error = reply.transportCode == 0 && reply.status >= 400 && reply.status < 500
                                  ? QStringLiteral("The YouTube sign-in has expired. Please sign "
                                                   "in to YouTube again.")
                                  : reply.errorText();
        deliver({}, error);
      });
}

void VideoSiteAuthorizer::deliver(const QString &token, const QString &error) {
  // The queue is emptied first, so a callback that asks for a token again joins a new list instead
  // of changing the one being walked.
  const auto waiting = std::exchange(waiting_, {});
  for (const auto &[context, use] : waiting)
    if (context)
      use(token, error);
}
