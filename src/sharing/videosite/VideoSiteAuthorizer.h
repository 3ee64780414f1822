#pragma once

#include "sharing/videosite/VideoSiteAuth.h"
#include "sharing/videosite/VideoSiteHttp.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

// Signs the video-site client's requests: hands out a fresh access token,
// refreshing it through the token endpoint when it is about to expire
// (one refresh at a time; callers that ask meanwhile wait for it) and
// writing the refreshed state back to the keyring.
class VideoSiteAuthorizer : public QObject {
  Q_OBJECT
public:
  explicit VideoSiteAuthorizer(QObject *parent = nullptr);

  void setAuthorization(std::optional<VideoSiteAuthorization> auth);
  const std::optional<VideoSiteAuthorization> &authorization() const { return auth_; }
  bool canAuthorize() const { return auth_ && auth_->canAuthorize(); }
  QString email() const { return auth_ ? auth_->email : QString(); }

  // Runs `use` with a usable access token, or with an empty token and the
  // reason when none can be had. `context` going away drops the call.
  using Use = std::function<void(const QString &token, const QString &error)>;
  void withAccessToken(QObject *context, Use use);
  // The site refused the token: the next request refreshes it first.
  void invalidateAccessToken();

private:
  void refresh();
  void deliver(const QString &token, const QString &error);

  std::optional<VideoSiteAuthorization> auth_;
  QPointer<VideoSiteTicket> refreshing_;
  struct Waiter {
    QPointer<QObject> context;
    Use use;
  };
  QList<Waiter> waiting_;
  quint64 generation_ = 0;
};

// POSTs a form to the token endpoint (never repeated, never logged).
VideoSiteTicket *postTokenRequest(QObject *parent, const QList<QPair<QString, QString>> &fields,
                                  VideoSiteTicket::Done done);
