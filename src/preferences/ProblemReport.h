#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace platform::http {
class HttpTransfer;
struct HttpResult;
} // namespace platform::http

// Sends one problem report to the report team's feed on the maker's hub
// service, under the report account, in five steps: log in, post-login,
// upload the zipped logs, post the feed entry carrying the upload, log out.
// A failing step is tried again after retryDelayMs() while fewer than
// kRetryLimit failures have happened in this report; then the report gives
// up. Every report ends in exactly one of sent() or failed(), and the busy
// state ends with it.
class ProblemReport : public QObject {
  Q_OBJECT
public:
  enum Step { Login = 0, PostLogin = 1, Upload = 2, FeedPost = 3, Logout = 4 };
  static constexpr int kRetryLimit = 4;
  static constexpr int kDefaultRetryDelayMs = 2000;
  static inline const QByteArray kBoundary = QByteArrayLiteral("DEADBEEF");

  // Where the report goes: the settings, read when a report starts.
  struct Destination {
    QString serverUrl; // host[:port], sent as the Host header
    QString team;
    QString user;
    QString userId;
    QString password; // Base64 of the UTF-8 password
    QString login() const { return base() + QStringLiteral("/api/login.json"); }
    QString postLogin() const { return base() + QStringLiteral("/api/post_login.json"); }
    QString feed() const { return base() + QStringLiteral("/api/feeds.json"); }
    QString logout() const { return base() + QStringLiteral("/api/logout.json"); }
    QString uploadFile() const {
      return base() + QStringLiteral("/fu?attachment_type=FA&tessel_id=") + userId;
    }
    QString base() const { return QStringLiteral("https://") + serverUrl; }
    static Destination fromSettings();
  };

  explicit ProblemReport(QObject *parent = nullptr);
  ~ProblemReport() override;

  // Starts a report from this reply address and description. The system
  // report is made now. Ignored while a report runs.
  void send(const QString &email, const QString &issue);
  bool isBusy() const { return busy_; }

  int retryCounter() const { return retryCounter_; }
  int currentStep() const { return step_; }
  QString sessionId() const { return sessionId_; }
  int retryDelayMs() const { return retryDelayMs_; }
  void setRetryDelayMs(int ms) { retryDelayMs_ = ms; }
  // Makes the archive to upload; by default the diagnostic bundle's.
  void setArchiveMaker(std::function<std::optional<QString>()> maker) {
    archiveMaker_ = std::move(maker);
  }
  // Makes the system report; by default the diagnostic bundle's.
  void setSystemReportMaker(std::function<QString()> maker) { systemReport_ = std::move(maker); }

  // Wire formats.
  static QByteArray loginBody(const Destination &d, const QString &version, const QString &appId,
                              const QString &uniqueId);
  static QByteArray feedBody(const QVariantMap &feed);
  static QByteArray uploadBody(const QString &fileName, const QByteArray &zip);
  static QString reportText(const QString &systemReport, const QString &email,
                            const QString &issue);
  static QString sessionCookie(const QString &token);

Q_SIGNALS:
  void busyChanged(bool busy);
  void sent();
  void failed();

private:
  void fireLoginRequest();
  void firePostLoginRequest();
  void uploadReportsZipFile();
  void fireComposeFeedRequest();
  void fireLogOutRequest();
  void runStep(int step);
  void sendJSONRequest(int step, const QString &url, const QByteArray &body);
  void serverResponseRecieved(int step, const QByteArray &body);
  void zipFileUploadResponse(qint64 attachmentId);
  void FailWithError(int step, const QString &error);
  void errorInSendingLogs();
  void setBusy(bool busy);
  bool isCurrent(quint64 generation, int step) const {
    return generation == generation_ && step == step_;
  }

  Destination dest_;
  QString sessionId_;
  QString email_;
  QString issue_;
  QVariantMap feedDict_;
  int step_ = Login;
  int retryCounter_ = 0;
  int retryDelayMs_ = kDefaultRetryDelayMs;
  bool busy_ = false;
  quint64 generation_ = 0; // answers of an earlier attempt are dropped
  QTimer retryTimer_;
  std::unique_ptr<platform::http::HttpTransfer> upload_;
  std::function<std::optional<QString>()> archiveMaker_;
  std::function<QString()> systemReport_;
};
