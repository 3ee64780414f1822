#pragma once

// Test fixture around the stand-in hosted service (tools/standin): starts the
// built korvel-standin binary on a free loopback port with a fresh CA and
// data folder, and talks to its control endpoints over verified TLS.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>

namespace testing_support {

struct StandinOptions {
  // Folder for users, files and sessions; empty: a temporary folder that is
  // removed with the fixture.
  QString dataDir;
  // Folder for the CA and the server certificate; empty: a temporary folder.
  QString tlsDir;
  // Key under which clients encrypt the login password (AES-256, see
  // tools/standin/README.md); empty: the stand-in's default.
  QString passwordKey;
  // When set, every POST to /api/ must carry "Authorization: Basic <this>".
  QString apiCredential;
  // Create the demo account (demo@korvel.localhost, domain "demo").
  bool demoAccount = false;
  QString demoPassword;
  // Version the version check reports as the newest one.
  QString latestVersion;
  // Listen on the port kept in the data folder by the last run (as the run
  // command starts it), trying `defaultPort` first when there is none.
  bool keepPort = false;
  int defaultPort = 0; // 0: the stand-in's own default
};

// One request as the stand-in saw it (control endpoints excluded).
struct RecordedRequest {
  qint64 seq = 0;
  QString method;
  QString host;  // the Host header
  QString path;  // decoded path, without the query
  QString query; // raw query text after "?", as sent
  QList<QPair<QString, QString>> headers;
  QByteArray body; // the first 64 KiB of the body
  qint64 bodySize = 0;
  QByteArray bodySha256; // hex of the whole body; empty for uploads (see parts)
  bool bodyTruncated = false;
  QJsonArray parts; // multipart uploads: [{name, filename, contentType, size, sha256}]
  QString fault;    // "", "status", "malformedJson", "body", "drop", "redirect", "delay"
  int status = 0;   // status answered (0 for a dropped connection)

  QString header(const QString &name) const; // first value, case-insensitive; "" when absent
  bool hasHeader(const QString &name) const;
  QString queryValue(const QString &key) const;
  QJsonObject jsonBody() const; // the body parsed as a JSON object ({} when not JSON)
};

// What to do with the next `count` requests whose path matches. A path that
// ends in "*" matches by prefix. Kinds combine: the delay comes first, then
// drop, redirect, malformed JSON or the status with an optional body.
struct Fault {
  int status = 0;             // answer this status (with `body` when set)
  QByteArray body;            // answer this body (status 200 unless `status` is set)
  QString contentType;        // of `body`; "application/json" by default
  QString contentEncoding;    // Content-Encoding of `body`, which is sent as given
  bool malformedJson = false; // answer 200 with a broken JSON body
  int delayMs = 0;            // wait this long first
  bool drop = false;          // close the connection without an answer
  QString redirectTo;         // answer 302 to this URL or path ("/x" stays same-origin)
  QJsonObject headers;        // extra answer headers, name -> value
  int dripMs = 0;             // send the body one byte at a time, this far apart
  int count = 1;              // how many requests; -1: until cleared
  QString method;             // only this method ("" any)
  QString host;               // only this Host header ("" any)
};

struct StandinUser {
  qint64 id = 0;
  QString email;
  QString name;
  QString domain;
  bool firstLogin = false;
};

// The control body that injects `fault` on `path`.
QJsonObject faultRequestBody(const QString &path, const Fault &fault);

// The recorded requests of a control answer's "requests" array.
QList<RecordedRequest> parseRecordedRequests(const QJsonArray &requests);

class StandinServer {
public:
  explicit StandinServer(const StandinOptions &options = {});
  ~StandinServer();
  StandinServer(const StandinServer &) = delete;
  StandinServer &operator=(const StandinServer &) = delete;

  bool isRunning() const;
  QString errorString() const;
  quint16 port() const;
  QString host() const;          // "127.0.0.1:<port>": the value of a saved domain
  QUrl baseUrl() const;          // https://127.0.0.1:<port>
  QString alternateHost() const; // "localhost:<port>": same server, another origin
  QUrl alternateBaseUrl() const; // https://localhost:<port>
  QString caFile() const;        // PEM of the CA that signed the server certificate
  static QString binary();       // the korvel-standin program
  QString dataDir() const;
  QString passwordKey() const; // the key clients encrypt login passwords with
  qint64 processId() const;    // of the running stand-in (benchmarks read its CPU time)

  // Recorded requests, oldest first.
  QList<RecordedRequest> requests() const;
  QList<RecordedRequest> takeRequests(); // returns and clears
  void clearRequests();

  void injectFault(const QString &path, const Fault &fault);
  void clearFaults();

  // Adds (or replaces) an account; answers its id, 0 on failure.
  qint64 addUser(const QString &email, const QString &password, const QString &domain,
                 const QString &name = QString(), bool firstLogin = false);
  QList<StandinUser> users() const;
  // A session token for the account, as a login would give it ("" on failure).
  QString createSession(const QString &email);
  // Ends every session, as if they had expired.
  void expireSessions();
  // Messages the service would have e-mailed (sign-up passwords, resets).
  QJsonArray mail() const;
  // Replaces the version check's answer fields (app_version, force_update, url, message).
  void setVersionInfo(const QJsonObject &version);
  // Whether upload success answers carry "status": 200 (true at start).
  bool setUploadStatusField(bool present);

  // The login request's password form: Base64 of AES-256-CBC (zero IV,
  // PKCS#7) of the UTF-8 password under the key.
  static QByteArray encryptPassword(const QString &password, const QString &key);

  // Uploads a file as the account's client would (multipart to /fu with
  // the session in the query); answers the new file's id, 0 on failure.
  qint64 uploadFile(const QString &sessionToken, qint64 userId, const QString &fileName,
                    const QByteArray &content, const QString &contentType = QString());
  // Back-dates a file's update time (seconds since 1970).
  bool setFileTime(qint64 fileId, qint64 updatedAt);

  // Low-level control call; answers the parsed JSON reply ({} on failure).
  QJsonObject control(const QString &method, const QString &path,
                      const QJsonObject &body = {}) const;

private:
  struct Private;
  std::unique_ptr<Private> d;
};

} // namespace testing_support
