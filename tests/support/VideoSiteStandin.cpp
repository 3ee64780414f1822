#include "support/VideoSiteStandin.h"

#include "platform/Settings.h"
#include "platform/UserDefaults.h"

#include <httplib.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#ifndef KORVEL_VIDEOSITE_STANDIN_BIN
#define KORVEL_VIDEOSITE_STANDIN_BIN ""
#endif

namespace testing_support {

// Members are destroyed in reverse order, so the process object is gone before dir removes the
// folder it writes to. A port of 0 means none has been announced yet.
struct VideoSiteStandin::Private {
  QTemporaryDir dir{QDir::tempPath() + "/korvel-videosite-XXXXXX"};
  QProcess process;
  quint16 port = 0;
  QString caFile;
  QString token;
  QString error;
};

VideoSiteStandin::VideoSiteStandin(const QStringList &extraArgs) : d(std::make_unique<Private>()) {
  const QString bin = QStringLiteral(KORVEL_VIDEOSITE_STANDIN_BIN);
  // The object is still constructed without a binary; with error set, isRunning() is false and
  // errorString() gives the reason.
  if (bin.isEmpty()) {
    d->error = QStringLiteral("built without the video-site stand-in");
    return;
  }
  d->process.setReadChannel(QProcess::StandardOutput);
  // The child's error output goes straight to the test's own, so it cannot mix with the
  // announcement lines read below.
  d->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  d->process.start(bin, QStringList{"--data-dir", d->dir.path(), "--port", "0", "--log-file",
                                    d->dir.path() + "/requests.log"} +
                            extraArgs);
  if (!d->process.waitForStarted(10000)) {
    d->error = "cannot start " + bin + ": " + d->process.errorString();
    return;
  }
  QElapsedTimer timer;
  timer.start();
  // Both announcements are needed, in either order. The loop also ends after 20 s or as soon as
  // the process exits, and the health check below then decides.
  while ((d->port == 0 || d->caFile.isEmpty()) && timer.elapsed() < 20000 &&
         d->process.state() == QProcess::Running) {
    // Lines may be buffered already, and waitForReadyRead() waits only for new data, so the buffer
    // is looked at first.
    if (!d->process.canReadLine())
      d->process.waitForReadyRead(200);
    while (d->process.canReadLine()) {
      const QByteArray line = d->process.readLine().trimmed();
      // The prefix "LISTENING " is 10 characters long, so "LISTENING 43211" gives port 43211.
      if (line.startsWith("LISTENING "))
        d->port = quint16(line.mid(10).toUInt());
      else if (line.startsWith("CA "))
        d->caFile = QString::fromLocal8Bit(line.mid(3));
    }
  }
  // This has to come before the health check, because control() sends the token with each request.
  QFile token(d->dir.path() + "/control-token");
  if (token.open(QIODevice::ReadOnly))
    d->token = QString::fromLatin1(token.readAll()).trimmed();
  if (d->port == 0 || control("GET", "/__standin/health").value("ok").toBool() != true)
    d->error = QStringLiteral("the video-site stand-in did not start");
}

VideoSiteStandin::~VideoSiteStandin() {
  // Asks politely first and kills only after 5 s, so that the process has ended before its data
  // folder is removed.
  if (d->process.state() != QProcess::NotRunning) {
    d->process.terminate();
    if (!d->process.waitForFinished(5000)) {
      d->process.kill();
      d->process.waitForFinished(2000);
    }
  }
}

bool VideoSiteStandin::isRunning() const {
  return d->error.isEmpty() && d->process.state() == QProcess::Running;
}
QString VideoSiteStandin::errorString() const {
  return d->error;
}
QUrl VideoSiteStandin::baseUrl() const {
  return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(d->port));
}
QString VideoSiteStandin::caFile() const {
  return d->caFile;
}

void VideoSiteStandin::configureClient() const {
  auto &defaults = platform::UserDefaults::standard();
  const QString base = baseUrl().toString();
  defaults.setValue("YoutubeAuthorizationURL", base + "/o/oauth2/v2/auth");
  defaults.setValue("YoutubeTokenURL", base + "/token");
  defaults.setValue("YoutubeApiBaseURL", base + "/youtube/v3");
  defaults.setValue("YoutubeUploadBaseURL", base + "/upload/youtube/v3");
  defaults.setValue("YoutubeWatchPageURL", base + "/watch");
  defaults.setValue("YoutubeClientID", clientId());
  defaults.setValue("YoutubeClientSecret", clientSecret());
  defaults.setValue(settings::serviceExtraCaFile.key(), d->caFile);
}

QJsonObject VideoSiteStandin::control(const QString &method, const QString &path,
                                      const QJsonObject &body) const {
  if (d->port == 0)
    return {};
  httplib::SSLClient client("127.0.0.1", d->port);
  client.set_ca_cert_path(QFile::encodeName(d->caFile).constData());
  client.enable_server_certificate_verification(true);
  client.set_connection_timeout(5);
  client.set_read_timeout(30);
  client.set_default_headers({{"X-Standin-Token", d->token.toStdString()}});
  const std::string p = path.toStdString();
  const std::string b = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
  // A method other than POST and DELETE is sent as GET, and only POST carries the body.
  httplib::Result r = method == "POST"     ? client.Post(p, b, "application/json")
                      : method == "DELETE" ? client.Delete(p)
                                           : client.Get(p);
  // Covers a failed connection, TLS check or timeout. The HTTP status is not looked at: a refusal
  // with a JSON object as its body is returned like any other answer.
  if (!r)
    return {};
  return QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
}

QList<RecordedRequest> VideoSiteStandin::requests() const {
  return parseRecordedRequests(control("GET", "/__standin/requests").value("requests").toArray());
}

// Fetches the whole record anew and keeps exact matches of the path, in the order the server lists
// them.
QList<RecordedRequest> VideoSiteStandin::requestsTo(const QString &path) const {
  QList<RecordedRequest> out;
  for (const RecordedRequest &r : requests())
    if (r.path == path)
      out.append(r);
  return out;
}

void VideoSiteStandin::clearRequests() {
  control("DELETE", "/__standin/requests");
}

void VideoSiteStandin::injectFault(const QString &path, const Fault &fault) {
  control("POST", "/__standin/faults", faultRequestBody(path, fault));
}

void VideoSiteStandin::clearFaults() {
  control("DELETE", "/__standin/faults");
}

QStringList VideoSiteStandin::addVideos(const QJsonArray &videos, bool replace) {
  QStringList ids;
  for (const QJsonValue &v :
       control("POST", "/__standin/videos", {{"videos", videos}, {"replace", replace}})
           .value("ids")
           .toArray())
    ids.append(v.toString());
  return ids;
}

QJsonArray VideoSiteStandin::videos() const {
  return control("GET", "/__standin/videos").value("videos").toArray();
}

// An unknown id gives an empty object, and each call fetches the full list again.
QJsonObject VideoSiteStandin::video(const QString &id) const {
  for (const QJsonValue &v : videos())
    if (v.toObject().value("id").toString() == id)
      return v.toObject();
  return {};
}

void VideoSiteStandin::setConsent(bool approve) {
  control("POST", "/__standin/consent", {{"decision", approve ? "approve" : "deny"}});
}

void VideoSiteStandin::expireAccessTokens() {
  control("POST", "/__standin/tokens/expire");
}

void VideoSiteStandin::cutNextUploadAfter(qint64 bytes) {
  control("POST", "/__standin/upload-cut", {{"afterBytes", bytes}});
}

void VideoSiteStandin::keepPerUploadChunk(qint64 bytes) {
  control("POST", "/__standin/upload-keep", {{"bytesPerChunk", bytes}});
}

QJsonArray VideoSiteStandin::uploads() const {
  return control("GET", "/__standin/uploads").value("uploads").toArray();
}

} // namespace testing_support
