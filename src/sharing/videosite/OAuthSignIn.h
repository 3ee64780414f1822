#pragma once

#include "sharing/videosite/VideoSiteAuth.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <optional>

class LoopbackRedirectListener;
class VideoSiteTicket;
class QUrlQuery;

// One browser sign-in to the video site: OAuth 2 authorization code with
// PKCE (S256) and a random state, a loopback redirect listener, then the
// code exchanged at the token endpoint. Ends exactly once with
// finished(); a sign-in replaced by a newer one just stops.
class OAuthSignIn : public QObject {
  Q_OBJECT
public:
  explicit OAuthSignIn(QObject *parent = nullptr);
  ~OAuthSignIn() override;

  // Starts the listener and opens the authorization page in the browser.
  // A failure to start ends the sign-in at once (still through finished()).
  void start();
  // Stops without a report.
  void abandon();

  // The page the browser was sent to (empty before start()).
  QUrl authorizationUrl() const { return authorizationUrl_; }
  bool isRunning() const { return running_; }

Q_SIGNALS:
  // With the new authorization, or std::nullopt and the reason.
  void finished(const std::optional<VideoSiteAuthorization> &auth, const QString &error);

private:
  void onRedirect(const QUrlQuery &query);
  void exchangeCode(const QString &code);
  void end(const std::optional<VideoSiteAuthorization> &auth, const QString &error);

  LoopbackRedirectListener *listener_;
  QTimer timeout_;
  QPointer<VideoSiteTicket> exchange_;
  PkcePair pkce_;
  QString state_;
  QUrl redirectUrl_;
  QUrl authorizationUrl_;
  bool running_ = false;
};
