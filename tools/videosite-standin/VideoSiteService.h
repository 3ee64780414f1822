#pragma once

// The video site's API as Korvel's video-site client uses it, played on
// loopback for tests and local trying: OAuth 2 authorization (approving a
// test user at once) with PKCE, the token endpoint, channels, playlist
// items with paging, resumable video uploads, videos list, update and
// delete. Requests are recorded and faults injected through the shared
// stand-in Control, under /__standin/.

#include "Control.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>

namespace httplib {
class Server;
struct Request;
struct Response;
class ContentReader;
} // namespace httplib

namespace videosite {

struct Config {
  QString clientId = QStringLiteral("korvel-standin-client");
  QString clientSecret = QStringLiteral("korvel-standin-secret");
  QString userEmail = QStringLiteral("tester@korvel.localhost");
  QString controlToken;
  int tokenLifetimeSeconds = 3600;
  std::function<void(const QString &)> log;
};

struct Video {
  QString id;
  QString title;
  QString description;
  QStringList tags;
  QString categoryId = QStringLiteral("22");
  QString privacyStatus = QStringLiteral("public");
  QDateTime publishedAt;
  qint64 size = 0;
  QString sha256;
  QString contentType;
};

class Service {
public:
  Service(Config config, standin::Control &control);
  void install(httplib::Server &server);

  struct Ctx;

private:
  void handle(const httplib::Request &req, httplib::Response &res,
              const httplib::ContentReader *reader);
  bool applyFault(Ctx &c);
  void route(Ctx &c);
  void control(Ctx &c);

  void authorize(Ctx &c);
  void token(Ctx &c);
  bool requireToken(Ctx &c);
  void channels(Ctx &c);
  void videoCategories(Ctx &c);
  void playlistItems(Ctx &c);
  void videosList(Ctx &c);
  void videosUpdate(Ctx &c);
  void videosDelete(Ctx &c);
  void uploadOpen(Ctx &c);
  void uploadPut(Ctx &c);
  void thumbnail(Ctx &c, const QString &id);

  QJsonObject videoJson(const Ctx &c, const Video &v) const;
  QJsonObject playlistItemJson(const Ctx &c, const Video &v) const;
  QString issueAccessToken();

  struct Code {
    QString redirectUri;
    QString challenge;
    QString scope;
  };
  struct Upload {
    QJsonObject resource;
    qint64 total = 0;
    QString contentType;
    QByteArray bytes;
    QString videoId; // set once complete
  };

  Config m_config;
  standin::Control &m_control;
  mutable std::mutex m_mutex;
  QString m_consent = QStringLiteral("approve");
  QHash<QString, Code> m_codes;
  QHash<QString, qint64> m_accessTokens; // token -> expiry (ms since epoch)
  QHash<QString, bool> m_refreshTokens;
  QList<Video> m_videos; // newest first
  QHash<QString, Upload> m_uploads;
  qint64 m_cutAfter = -1;    // the next upload chunk loses its connection after this many bytes
  qint64 m_keepPerChunk = 0; // > 0: each upload chunk keeps only this many of its bytes
};

} // namespace videosite
