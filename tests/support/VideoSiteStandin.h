#pragma once

// Test fixture around the video site's stand-in (tools/videosite-standin):
// starts the built binary on a free loopback port with a fresh CA, talks to
// its control endpoints over verified TLS and points the video-site
// client's settings at it.

#include "support/StandinServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace testing_support {

class VideoSiteStandin {
public:
  // extraArgs go to the binary (e.g. "--token-lifetime", "2").
  explicit VideoSiteStandin(const QStringList &extraArgs = {});
  ~VideoSiteStandin();
  VideoSiteStandin(const VideoSiteStandin &) = delete;
  VideoSiteStandin &operator=(const VideoSiteStandin &) = delete;

  bool isRunning() const;
  QString errorString() const;
  QUrl baseUrl() const; // https://127.0.0.1:<port>
  QString caFile() const;

  static QString clientId() { return QStringLiteral("korvel-standin-client"); }
  static QString clientSecret() { return QStringLiteral("korvel-standin-secret"); }
  static QString userEmail() { return QStringLiteral("tester@korvel.localhost"); }

  // Sets every video-site setting (endpoints, client id and secret) to this
  // stand-in and trusts its CA.
  void configureClient() const;

  QList<RecordedRequest> requests() const;
  QList<RecordedRequest> requestsTo(const QString &path) const;
  void clearRequests();
  void injectFault(const QString &path, const Fault &fault);
  void clearFaults();

  // Adds videos ({id?, title, publishedAt (ISO), description, tags,
  // privacyStatus}); answers their ids. replace empties the channel first.
  QStringList addVideos(const QJsonArray &videos, bool replace = false);
  QJsonArray videos() const; // newest first, with size, sha256, contentType
  QJsonObject video(const QString &id) const;
  // Whether the test user approves the next sign-ins (default yes).
  void setConsent(bool approve);
  // Every access token handed out so far stops working.
  void expireAccessTokens();
  // The next upload chunk loses its connection after this many bytes.
  void cutNextUploadAfter(qint64 bytes);
  // Every upload chunk keeps only this many of its bytes (0: all of them).
  void keepPerUploadChunk(qint64 bytes);
  QJsonArray uploads() const; // [{id, total, received, videoId}]

  QJsonObject control(const QString &method, const QString &path,
                      const QJsonObject &body = {}) const;

private:
  struct Private;
  std::unique_ptr<Private> d;
};

} // namespace testing_support
