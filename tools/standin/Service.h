#pragma once

// The hosted service's HTTP API as the stand-in answers it: JSON operations
// in the "qv_request"/"qv_response"/"qv_errors" envelope, multipart uploads,
// downloads, previews and the /__standin/ control endpoints.

#include "Control.h"
#include "Store.h"

#include <QJsonObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

namespace httplib {
class Server;
struct Request;
struct Response;
class ContentReader;
} // namespace httplib

namespace standin {

// Key under which the login password is AES-encrypted when no other key is
// configured (a setting: --password-key or KORVEL_PASSWORD_KEY).
inline constexpr const char *kDefaultPasswordKey = "KorvelStandInPasswordKey-32bytes";

struct Config {
  QString publicHost; // "host:port" handed out as the company domain
  QString passwordKey = QString::fromLatin1(kDefaultPasswordKey);
  QString apiCredential; // checked on POST /api/... when set
  QString controlToken;
  QString latestVersion = QStringLiteral("1.0.0");
  QString allowedStorage = QStringLiteral("2 GB");
  std::function<void(const QString &)> log;
};

class Service {
public:
  Service(Config config, Store &store, Control &control);
  void install(httplib::Server &server);

  struct Ctx;

private:
  void handle(const httplib::Request &req, httplib::Response &res,
              const httplib::ContentReader *reader);
  void handleControl(Ctx &c);
  void route(Ctx &c);
  bool applyFault(Ctx &c);

  // Operations.
  void login(Ctx &c);
  void postLogin(Ctx &c);
  void logout(Ctx &c);
  void signUp(Ctx &c);
  void domainForEmail(Ctx &c);
  void forgotPassword(Ctx &c);
  void changePassword(Ctx &c);
  void fileList(Ctx &c);
  void deleteFile(Ctx &c, qint64 id);
  void renameFile(Ctx &c, qint64 id);
  void saveTags(Ctx &c, qint64 id);
  void accountData(Ctx &c);
  void versionCheck(Ctx &c);
  void feedPost(Ctx &c);
  void upload(Ctx &c, qint64 thumbnailFor);
  void download(Ctx &c, qint64 id);
  void publicFile(Ctx &c, const QString &key, bool preview);
  void installer(Ctx &c, const QString &name);

  QJsonObject fileJson(const Ctx &c, const FileRecord &r) const;
  QJsonObject uploadInfoJson(const Ctx &c, const FileRecord &r) const;
  std::optional<User> sessionUser(const Ctx &c) const;
  bool requireSession(Ctx &c, User *user);
  bool passwordMatches(const User &u, const QString &sent) const;

  Config m_config;
  Store &m_store;
  Control &m_control;
  mutable std::mutex m_versionMutex;
  QJsonObject m_versionOverride;
  // Whether an upload's success answer carries "status": 200 (the service
  // has sent both forms).
  std::atomic<bool> m_uploadStatusField{true};
};

} // namespace standin
