/*
 * Sends a problem report as a chain of requests: login, post-login, upload of the zipped logs, a
 * feed post that refers to the upload, and logout. Each good answer starts the next step, while a
 * failure goes to FailWithError, which repeats the same step until the tries are used up. The
 * steps share the session, the feed and the current step number. Each request also draws a
 * generation number, by which answers to superseded requests are dropped. The owner hears
 * busyChanged, then sent or failed.
 */
#include "preferences/ProblemReport.h"

#include "platform/Dispatch.h"
#include "platform/Folders.h"
#include "platform/http/HttpTransfer.h"
#include "platform/http/SyncHttp.h"
#include "preferences/DiagnosticBundle.h"
#include "preferences/PreferenceSettings.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceHosts.h"
#include "service/ServiceSettings.h"
#include "service/upload/UploadAnswer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using platform::http::HttpResult;

namespace {

constexpr int kJsonTimeoutMs = 90 * 1000;
// Fifteen minutes, ten times the limit of the small JSON requests, since the archive can be large.
constexpr int kUploadTimeoutMs = 900 * 1000;

// parsed becomes true only for a JSON object. An empty body, broken JSON or a bare array gives
// false and an empty map.
QVariantMap parseObject(const QByteArray &bytes, bool *parsed) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  *parsed = err.error == QJsonParseError::NoError && doc.isObject();
  return *parsed ? doc.object().toVariantMap() : QVariantMap();
}

QString failureText(const HttpResult &r) {
  // With a transport error there is no status worth showing, so its text goes first; otherwise a
  // 503 reads "HTTP status 503".
  if (r.transportCode != 0)
    return r.errorText;
  return QStringLiteral("HTTP status %1").arg(r.status);
}

} // namespace

ProblemReport::Destination ProblemReport::Destination::fromSettings() {
  Destination d;
  d.serverUrl = PreferenceSettings::reportHost();
  d.team = PreferenceSettings::reportTeam();
  d.user = PreferenceSettings::reportUser();
  d.userId = PreferenceSettings::reportUserID();
  // Encoded here, once: "abc" becomes "YWJj". loginBody puts the value in as it is and must not
  // encode it again.
  d.password = QString::fromLatin1(PreferenceSettings::reportPassword().toUtf8().toBase64());
  return d;
}

ProblemReport::ProblemReport(QObject *parent) : QObject(parent) {
  retryTimer_.setSingleShot(true);
  // The timer repeats whatever step_ names when it fires, so FailWithError sets step_ before
  // starting it.
  connect(&retryTimer_, &QTimer::timeout, this, [this] { runStep(step_); });
}

ProblemReport::~ProblemReport() = default;

// An empty token gives no cookie at all, which is how the login request goes out.
QString ProblemReport::sessionCookie(const QString &token) {
  return token.isEmpty() ? QString() : QStringLiteral("_tessel_session_id=") + token;
}

QByteArray ProblemReport::loginBody(const Destination &d, const QString &version,
                                    const QString &appId, const QString &uniqueId) {
  const QJsonObject user{
      {"api_key", "Korvel"}, {"password", d.password}, {"current_version", version},
      {"username", d.user},  {"device_token", ""},     {"client_id", "mac"},
      {"app_id", appId},     {"unique_id", uniqueId}};
  return QJsonDocument(QJsonObject{{"qv_request", QJsonObject{{"user", user}}}})
      .toJson(QJsonDocument::Compact);
}

// Only a feed of type "team" is put in; an empty map yields {"qv_request":{}}.
QByteArray ProblemReport::feedBody(const QVariantMap &feed) {
  QJsonObject request;
  if (feed.value(QStringLiteral("feed_type")).toString() == QLatin1String("team"))
    request.insert(QStringLiteral("feed"), QJsonObject::fromVariantMap(feed));
  return QJsonDocument(QJsonObject{{"qv_request", request}}).toJson(QJsonDocument::Compact);
}

// One form part in the multipart layout: a line with the boundary, the part's headers, an empty
// line, the raw bytes, and the boundary closed by two more dashes. The same boundary must stand in
// the Content-Type header that uploadReportsZipFile sets.
QByteArray ProblemReport::uploadBody(const QString &fileName, const QByteArray &zip) {
  QByteArray body;
  body += "--" + kBoundary + "\r\n";
  body +=
      "Content-Disposition: form-data; name=\"pics\"; filename=\"" + fileName.toUtf8() + "\"\r\n";
  body += "Content-Type: application/zip\r\n\r\n";
  body += zip;
  body += "\r\n\r\n--" + kBoundary + "--\r\n";
  return body;
}

QString ProblemReport::reportText(const QString &systemReport, const QString &email,
                                  const QString &issue) {
  // Both values go in with one call of arg, so a "%2" that happens to stand in the system report
  // is kept as text and not replaced by the address.
  QString text = QStringLiteral("%1\nUser Email Id: %2").arg(systemReport, email);
  if (!issue.isEmpty())
    text = QStringLiteral("%1\n\nIssue Description:\n%2").arg(text, issue);
  return text;
}

void ProblemReport::setBusy(bool busy) {
  // The signal goes out only on a real change, so listeners see true and false in turn.
  if (busy_ == busy)
    return;
  busy_ = busy;
  Q_EMIT busyChanged(busy);
}

void ProblemReport::send(const QString &email, const QString &issue) {
  // One report at a time: a call during a running report is ignored.
  if (busy_)
    return;
  qInfo("Send application Log");
  // Read once per report, so settings changed halfway cannot split it between two hosts or users.
  dest_ = Destination::fromSettings();
  email_ = email;
  issue_ = issue;
  feedDict_.clear();
  // Each report has its own tries.
  retryCounter_ = 0;
  retryTimer_.stop();
  setBusy(true);
  fireLoginRequest();
}

void ProblemReport::runStep(int step) {
  switch (step) {
  case Login:
    return fireLoginRequest();
  case PostLogin:
    return firePostLoginRequest();
  case Upload:
    return uploadReportsZipFile();
  case FeedPost:
    return fireComposeFeedRequest();
  // Logout is the one step left.
  default:
    return fireLogOutRequest();
  }
}

void ProblemReport::fireLoginRequest() {
  // A repeated login must not carry the session of an earlier one in its cookie.
  sessionId_.clear();
  qInfo("Logs request - 1");
  KorvelServiceProvider *provider = KorvelServiceProvider::sharedInstance();
  const QString version = provider->hooks.appVersion ? provider->hooks.appVersion()
                                                     : QCoreApplication::applicationVersion();
  sendJSONRequest(
      Login, dest_.login(),
      loginBody(dest_, version, platform::Folders::bundleIdentifier(), provider->GetDeviceUDID()));
}

void ProblemReport::firePostLoginRequest() {
  qInfo("Logs request - 2");
  sendJSONRequest(PostLogin, dest_.postLogin(), {});
}

void ProblemReport::fireComposeFeedRequest() {
  qInfo("Logs request - 4");
  // feedDict_ is kept until the post is answered, so a failed post can be repeated without
  // uploading the archive again.
  sendJSONRequest(FeedPost, dest_.feed(), feedBody(feedDict_));
}

void ProblemReport::fireLogOutRequest() {
  sendJSONRequest(Logout, dest_.logout(), {});
}

void ProblemReport::sendJSONRequest(int step, const QString &url, const QByteArray &body) {
  step_ = step;
  // Drawn anew for each request and carried along with it; isCurrent later compares it to tell a
  // late answer from the awaited one.
  const quint64 generation = ++generation_;
  platform::http::HttpRequest request{QUrl(url)};
  // Checked before the headers with the session and credentials are built. The failure is queued,
  // so it arrives after this method has returned, just as a network failure would.
  if (!ServiceHosts::isValidHost(dest_.serverUrl) || !request.url().isValid()) {
    platform::dispatchMainAsync([self = QPointer<ProblemReport>(this), generation, step] {
      if (self && self->isCurrent(generation, step))
        self->FailWithError(step, QStringLiteral("The report host is not valid."));
    });
    return;
  }
  request.setRawHeader("HOST", dest_.serverUrl.toUtf8());
  QString cookie = sessionCookie(sessionId_);
  // The post-login also names the device: for session abc and device 42 the cookie reads
  // "_tessel_session_id=abc;unique_id=42".
  if (step == PostLogin)
    cookie += QStringLiteral(";%1=%2").arg(
        QStringLiteral("unique_id"), KorvelServiceProvider::sharedInstance()->GetDeviceUDID());
  request.setRawHeader("Cookie", cookie.toUtf8());
  request.setRawHeader("Content-Type", "application/json");
  request.setRawHeader("Authorization", "Basic " + ServiceSettings::basicCredential().toUtf8());
  request.setRawHeader("Accept", "text/*");
  request.setRawHeader("User-Agent", "mac");
  request.setRawHeader("Content-Length", QByteArray::number(body.size()));
  // One worker per step sends it and hands the answer to the main thread.
  platform::dispatchGlobal([self = QPointer<ProblemReport>(this), request, body, generation, step] {
    platform::http::HttpSendOptions options;
    options.timeoutMs = kJsonTimeoutMs;
    // Blocks the worker for up to 90 seconds, not the main thread.
    const HttpResult result = platform::http::sendBlocking(request, "POST", body, options);
    platform::dispatchMain([self, result, generation, step] {
      // The object may be gone or have moved on to another request meanwhile. It is touched only
      // here, on the main thread.
      if (!self || !self->isCurrent(generation, step))
        return;
      // Exactly 200 counts as success; a 204 goes the way of a failure.
      if (result.transportCode == 0 && result.status == 200)
        self->serverResponseRecieved(step, result.body);
      else
        self->FailWithError(step, failureText(result));
    });
  });
}

// Picks the next step from the one just answered. A readable object without "qv_response" is a
// failure even for the post-login, whereas an unreadable body passes for the post-login alone and
// fails for login and feed post.
void ProblemReport::serverResponseRecieved(int step, const QByteArray &body) {
  bool parsed = false;
  const QVariantMap answer = parseObject(body, &parsed);
  if (step == Logout)
    return; // the report has already been sent
  if (parsed && !answer.contains(QStringLiteral("qv_response")))
    return FailWithError(step, QStringLiteral("The answer holds no \"qv_response\"."));
  const QVariantMap response = answer.value(QStringLiteral("qv_response")).toMap();
  if (parsed && step == FeedPost) {
    feedDict_.clear();
    // Fired before the signals, because a listener may call send at once. The new login then draws
    // the later generation and clears the session only after the logout has used it.
    fireLogOutRequest();
    setBusy(false);
    Q_EMIT sent();
    return;
  }
  if (parsed && step == Login) {
    const QString token =
        response.value(QStringLiteral("user")).toMap().value(QStringLiteral("_token")).toString();
    if (token.isEmpty())
      return FailWithError(step, QStringLiteral("The login answer holds no session."));
    sessionId_ = token;
    return firePostLoginRequest();
  }
  // The service answers a post-login with an empty body.
  if (step == PostLogin)
    return uploadReportsZipFile();
  FailWithError(step, QStringLiteral("The answer could not be read."));
}

void ProblemReport::uploadReportsZipFile() {
  step_ = Upload;
  const quint64 generation = ++generation_;
  qInfo("Logs request - 3");
  // Packed afresh at each try; archiveMaker_, when set, takes the place of the standard bundle.
  const std::optional<QString> archive =
      archiveMaker_ ? archiveMaker_() : DiagnosticBundle::GetApplicationCrashReports();
  QFile zip(archive.value_or(QString()));
  if (!archive || !zip.open(QIODevice::ReadOnly)) {
    platform::dispatchMainAsync([self = QPointer<ProblemReport>(this), generation] {
      if (self && self->isCurrent(generation, Upload))
        self->FailWithError(Upload, QStringLiteral("The logs could not be packed."));
    });
    return;
  }
  platform::http::HttpExchange exchange;
  exchange.url = QUrl(dest_.uploadFile());
  exchange.method = "POST";
  // The archive is held in memory as a whole, with the form lines around it.
  exchange.body = uploadBody(QFileInfo(*archive).fileName(), zip.readAll());
  exchange.headers = {{"Content-Type", "multipart/form-data; boundary=" + kBoundary},
                      {"Host", dest_.serverUrl.toUtf8()},
                      {"Cookie", sessionCookie(sessionId_).toUtf8()},
                      {"Content-Length", QByteArray::number(exchange.body.size())}};
  exchange.timeoutMs = kUploadTimeoutMs;
  exchange.limitReason = platform::http::LimitReason::FileUpload;
  exchange.stallMs = 120 * 1000; // the service may read the archive before it answers
  // Replaces and destroys the transfer of an earlier try. That one is not inside its finished
  // signal at this point, since a retry comes through the timer.
  upload_ = std::make_unique<platform::http::HttpTransfer>(exchange);
  connect(upload_.get(), &platform::http::HttpTransfer::finished, this,
          [this, generation](const HttpResult &result) {
            if (!isCurrent(generation, Upload))
              return;
            if (result.transportCode != 0)
              return FailWithError(Upload, result.errorText);
            // An answer that arrived can still be a refusal. The service's own message is passed
            // on if there is one.
            const UploadAnswer answer = UploadAnswer::read(result.status, result.body);
            if (!answer.stored())
              return FailWithError(Upload, answer.message.isEmpty()
                                               ? QStringLiteral("The upload was refused.")
                                               : answer.message);
            zipFileUploadResponse(answer.fileId);
          });
  upload_->start();
}

void ProblemReport::zipFileUploadResponse(qint64 id) {
  const QString systemReport = systemReport_ ? systemReport_() : DiagnosticBundle::GetEmailBody();
  // Ties the uploaded file to the post by its id, as text in a list: id 17 becomes ["17"].
  feedDict_ = {{"is_ack", "false"},
               {"attachments", QVariantList{QString::number(id)}},
               {"body", reportText(systemReport, email_, issue_)},
               {"feed_type", "team"},
               {"visibility", "DEFAULT"},
               {"team_id", dest_.team}};
  fireComposeFeedRequest();
}

void ProblemReport::FailWithError(int step, const QString &error) {
  qInfo().noquote() << "Problem report step" << step << "failed:" << error;
  // The counter is shared by the whole report, not kept per step: with a limit of 3, two failed
  // logins leave one retry for everything after. The session is kept, so a retry resumes at the
  // failed step.
  if (retryCounter_ < kRetryLimit) {
    ++retryCounter_;
    retryTimer_.stop();
    // A failed logout is not repeated, as the report is already delivered.
    if (step != Logout) {
      step_ = step;
      retryTimer_.start(retryDelayMs_);
    }
    return;
  }
  if (step == Logout)
    return; // the report has already been reported as sent
  retryCounter_ = 0;
  retryTimer_.stop();
  feedDict_.clear();
  sessionId_.clear();
  errorInSendingLogs();
}

void ProblemReport::errorInSendingLogs() {
  // Busy ends before the signal, so a listener of failed can call send again straight away.
  setBusy(false);
  Q_EMIT failed();
}
