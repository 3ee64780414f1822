/*
 * Sends the user to the site's authorization page and turns the redirect that comes back into an
 * authorization. start() readies the listener, the PKCE pair and the state and opens the browser;
 * onRedirect() takes the code and exchangeCode() trades it for tokens. Success, refusal and
 * timeout alike go through end(), which reports only while running_ is set, whereas abandon()
 * clears running_ without a report.
 */
#include "sharing/videosite/OAuthSignIn.h"

#include "sharing/videosite/BrowserLauncher.h"
#include "sharing/videosite/LoopbackRedirectListener.h"
#include "sharing/videosite/VideoSiteAuthorizer.h"
#include "sharing/videosite/VideoSiteHttp.h"
#include "sharing/videosite/VideoSiteSettings.h"

#include <QUrlQuery>

OAuthSignIn::OAuthSignIn(QObject *parent)
    : QObject(parent), listener_(new LoopbackRedirectListener(this)) {
  timeout_.setSingleShot(true);
  connect(&timeout_, &QTimer::timeout, this, [this] {
    end(std::nullopt, QStringLiteral("The YouTube sign-in was not completed in time."));
  });
  connect(listener_, &LoopbackRedirectListener::redirectReceived, this, &OAuthSignIn::onRedirect);
}

OAuthSignIn::~OAuthSignIn() {
  abandon();
}

void OAuthSignIn::start() {
  if (running_)
    return;
  // Set before the checks, because end() reports nothing while running_ is false. When a check
  // fails, finished() is emitted before start() returns.
  running_ = true;
  const QUrl authUrl = VideoSiteSettings::authorizationUrl();
  const QString clientId = VideoSiteSettings::clientId();
  if (!authUrl.isValid() || authUrl.scheme() != QLatin1String("https")) {
    end(std::nullopt, QStringLiteral("The video site's sign-in address is not an https URL."));
    return;
  }
  if (clientId.isEmpty()) {
    end(std::nullopt, QStringLiteral("No YouTube client id is set (setting YoutubeClientID)."));
    return;
  }
  QString error;
  if (!listener_->start(&error)) {
    qWarning("Unexpected error starting redirect handler %s", qPrintable(error));
    end(std::nullopt, QStringLiteral("The sign-in could not start: %1").arg(error));
    return;
  }
  // Only the challenge goes into the browser's address; the verifier stays here until
  // exchangeCode() presents it.
  pkce_ = PkcePair::make();
  state_ = randomUrlSafeText(32);
  // Known only now that the listener has its port. It is kept because the token request has to
  // repeat the same redirect_uri.
  redirectUrl_ = listener_->redirectUrl();
  listener_->setExpectedState(state_);
  listener_->setSuccessPage(VideoSiteSettings::productSiteUrl());

  // Every value percent-encoded: "+" and "/" must not reach the site bare.
  QByteArray query = authUrl.query(QUrl::FullyEncoded).toLatin1();
  // A query already in the configured address is kept: "a=1" becomes "a=1&client_id=...".
  if (!query.isEmpty())
    query += '&';
  query += formBody({{"client_id", clientId},
                     {"redirect_uri", redirectUrl_.toString()},
                     {"response_type", "code"},
                     {"scope", VideoSiteSettings::scopes().join(QLatin1Char(' '))},
                     {"state", state_},
                     {"code_challenge", pkce_.challenge},
                     {"code_challenge_method", "S256"}});
  authorizationUrl_ = authUrl;
  authorizationUrl_.setQuery(QString::fromLatin1(query), QUrl::StrictMode);

  // One limit covers both the user's time in the browser and the code exchange, since nothing
  // stops the timer before abandon().
  timeout_.start(VideoSiteSettings::signInTimeoutSeconds() * 1000);
  if (!BrowserLauncher::shared().openUrl(authorizationUrl_))
    end(std::nullopt, QStringLiteral("The web browser could not be opened for the sign-in."));
}

void OAuthSignIn::abandon() {
  // Cleared first, so that anything reaching end() while the steps below run is ignored.
  running_ = false;
  timeout_.stop();
  listener_->stop();
  if (exchange_)
    exchange_->cancel();
}

void OAuthSignIn::onRedirect(const QUrlQuery &query) {
  listener_->stop();
  const QString error = query.queryItemValue("error", QUrl::FullyDecoded);
  const QString code = query.queryItemValue("code", QUrl::FullyDecoded);
  // An error outweighs a code that comes with it, and a redirect with neither is reported as "no
  // code".
  if (!error.isEmpty() || code.isEmpty()) {
    // Any error text other than access_denied goes into the message. It is cut to 100 characters
    // before escaping, so the cut cannot split an HTML entity.
    const bool denied = error == QLatin1String("access_denied");
    end(std::nullopt, denied ? QStringLiteral("The YouTube sign-in was cancelled.")
                             : QStringLiteral("The YouTube sign-in failed (%1).")
                                   .arg(error.isEmpty() ? QStringLiteral("no code")
                                                        : error.left(100).toHtmlEscaped()));
    return;
  }
  exchangeCode(code);
}

void OAuthSignIn::exchangeCode(const QString &code) {
  exchange_ = postTokenRequest(
      this,
      {{"grant_type", "authorization_code"},
       {"code", code},
       {"redirect_uri", redirectUrl_.toString()},
       {"client_id", VideoSiteSettings::clientId()},
       {"client_secret", VideoSiteSettings::clientSecret()},
       {"code_verifier", pkce_.verifier}},
      [this](const VideoSiteReply &reply) {
        if (!reply.ok()) {
          end(std::nullopt,
              QStringLiteral("The YouTube sign-in failed: %1").arg(reply.errorText()));
          return;
        }
        auto auth =
            VideoSiteAuthorization::fromTokenAnswer(reply.json, QDateTime::currentDateTimeUtc());
        // Tokens without an e-mail address count as a failure, because the account could not be
        // named.
        if (!auth || auth->email.isEmpty()) {
          end(std::nullopt, QStringLiteral("The YouTube sign-in did not name an "
                                           "account."));
          return;
        }
        end(auth, {});
      });
}

void OAuthSignIn::end(const std::optional<VideoSiteAuthorization> &auth, const QString &error) {
  if (!running_)
    return;
  // Closes the sign-in before reporting, so receivers find isRunning() false and a second call to
  // end() does nothing.
  abandon();
  Q_EMIT finished(auth, error);
}
