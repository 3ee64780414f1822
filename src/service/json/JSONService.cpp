/*
 * Turns a JSON request description into an HTTPS request, sends it and brings the outcome back to
 * the request object. request() gets the URL request from buildRequest(), sendJSONRequest() runs
 * the blocking send on its own thread, and handOver passes the outcome to GotData() or
 * FailWithError() on the main thread. The token in cancel_ marks the current send, and an outcome
 * whose token was cancelled or replaced is dropped without a report. A body has to be stored
 * before the URL is built, because the Content-Length header is computed from it.
 */
#include "service/json/JSONService.h"

#include "platform/Dispatch.h"
#include "platform/http/LogMask.h"
#include "platform/http/SyncHttp.h"
#include "platform/http/TransportError.h"
#include "service/KorvelServiceProvider.h"
#include "service/QXExtensions.h"
#include "service/ServiceHosts.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace {

const QString kLine = QStringLiteral("------------------------------------------------");

// The saved domain, the product API and hub hosts and the tenant hosts.
bool isServiceHost(const QString &base) {
  if (base.isEmpty())
    return false;
  const auto saved = KorvelServiceProvider::sharedInstance()->GetServerURL();
  const auto same = [&base](const QString &host) {
    return !host.isEmpty() && base.compare(host, Qt::CaseInsensitive) == 0;
  };
  // The added dot limits this match to subdomains: for the tenant "example.com", "a.example.com"
  // matches but "badexample.com" does not. An empty tenant is skipped, as the suffix would then be
  // a bare ".".
  const QString tenant = ServiceSettings::tenantDomain();
  return (saved && same(*saved)) || same(ServiceSettings::productApiHost()) ||
         same(ServiceSettings::makerHubHost()) ||
         (!tenant.isEmpty() && base.endsWith('.' + tenant, Qt::CaseInsensitive));
}

} // namespace

// ---------------------------------------------------------------- JSONUtils

std::optional<URLRequest> JSONUtils::buildRequestWithRequestObject(const JSONRequest &description) {
  const QString text = description.getServiceURL();
  if (!text.startsWith(QLatin1String("https://")))
    return std::nullopt;
  const QString rest = text.mid(8);
  const qsizetype slash = rest.indexOf('/');
  if (slash <= 0)
    return std::nullopt; // no host
  const QUrl url = ServiceHosts::httpsUrl(rest.left(slash), rest.mid(slash));
  if (!url.isValid())
    return std::nullopt;

  URLRequest out;
  out.request.setUrl(url);
  const auto headers = description.getHTTPHeader();
  for (auto it = headers.cbegin(); it != headers.cend(); ++it)
    out.request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
  out.method = description.getHttpRequestType().toUtf8();
  if (description.hasRequestBody())
    out.body = description.getRequestBody().toUtf8();
  return out;
}

// ---------------------------------------------------------- JSONServiceBase

JSONServiceBase::JSONServiceBase(QObject *parent) : QObject(parent) {}

// The worker can outlive this object. The cancelled token and the QPointer held by the worker keep
// a late outcome from reaching a destroyed request.
JSONServiceBase::~JSONServiceBase() {
  CancelConnection();
}

QVariantMap JSONServiceBase::GetErrorDictionry() {
  return {{"self", selfValue()}};
}

// The variant holds a plain pointer and does not keep the request alive.
QVariant JSONServiceBase::selfValue() {
  return QVariant::fromValue<QObject *>(this);
}

// Gives nullptr when the value holds no QObject or one of another class.
JSONServiceBase *JSONServiceBase::fromSelf(const QVariant &value) {
  return qobject_cast<JSONServiceBase *>(value.value<QObject *>());
}

QVariantMap JSONServiceBase::failureDictionary(const ServiceError &error) {
  return {{"error_note", error.description}, {"error_code", error.code}, {"self", selfValue()}};
}

int JSONServiceBase::timeoutMs() {
  return ServiceSettings::requestTimeoutSeconds() * 1000;
}

// Failures found before sending are reported through fail() before this method returns, so a
// caller must be ready for the failure hook during the call.
void JSONServiceBase::request() {
  if (!JSONRequestParam) {
    fail({QStringLiteral("Can not find JSON request parameter to build up request"),
          -1,
          QStringLiteral("Can not find JSON request parameter to build up request"),
          {}});
    return;
  }
  wasMovedToBackground = false;
  auto urlRequest = buildRequest();
  if (!urlRequest) {
    fail({QStringLiteral("Failed to build the request"),
          -1,
          QStringLiteral("Failed to build the request"),
          {}});
    return;
  }
  LogRequestInfo();
  sendJSONRequest(std::move(*urlRequest));
}

void JSONServiceBase::sendJSONRequest(URLRequest urlRequest) {
  auto cancel = std::make_shared<platform::http::CancelToken>();
  // If an earlier send is still running, replacing its token does not stop it, but its outcome
  // then fails the comparison in handOver and is dropped.
  cancel_ = cancel;
  QPointer<JSONServiceBase> self(this);
  // The hook is copied here but called on the worker, so it must tolerate another thread. An empty
  // hook skips the check.
  std::function<bool()> reachable = KorvelServiceProvider::sharedInstance()->hooks.isReachable;
  const int timeout = timeoutMs();

  // Hands an outcome to the main thread and waits until it has been handled.
  auto handOver = [self, cancel](std::function<void(JSONServiceBase *)> fn) {
    // The conditions are tested on the main thread right before fn, so a cancel or deletion made
    // there while the call was queued still counts. Calling handOver from the main thread would
    // deadlock, because the connection blocks until that same thread has run the call.
    QMetaObject::invokeMethod(
        qApp,
        [self, cancel, fn] {
          if (self && !cancel->isCancelled() && self->cancel_ == cancel)
            fn(self.data());
        },
        Qt::BlockingQueuedConnection);
  };

  QThread *worker = QThread::create([urlRequest = std::move(urlRequest), reachable, timeout,
                                     handOver, cancel]() mutable {
    if (reachable && !reachable()) {
      handOver([](JSONServiceBase *s) {
        s->FailWithError({QString(),
                          202,
                          QStringLiteral("No internet connection."),
                          {{"message", QStringLiteral("No internet connection.")}}});
      });
      return;
    }
    // The log lines use the masked URL and body; the request sent below keeps the originals.
    const QString url = platform::http::maskUrl(urlRequest.request.url());
    QMap<QString, QString> headers;
    for (const auto &name : urlRequest.request.rawHeaderList())
      headers.insert(QString::fromUtf8(name),
                     QString::fromUtf8(urlRequest.request.rawHeader(name)));
    const QString body = platform::http::maskBody(QString::fromUtf8(urlRequest.body));
    const QString headerText = platform::http::headersText(headers);
    ServiceLog::console(QStringLiteral("Request START ") + kLine);
    ServiceLog::write(0, QStringLiteral("\nRequest START ") + kLine);
    // One arg() call fills the markers in a single pass. With chained calls, a "%20" inside the
    // URL could be taken for a marker.
    ServiceLog::console(QStringLiteral("%1 - %2 - %3 -%4")
                            .arg(url, headerText, QString::fromUtf8(urlRequest.method), body));
    ServiceLog::write(0, QStringLiteral("\n%1 - %2 - %3 - %4 -%5 ")
                             .arg(QDateTime::currentDateTime().toString("dd-MM-yyyy-HH-mm-ss"), url,
                                  headerText, QString::fromUtf8(urlRequest.method), body));
    ServiceLog::console(QStringLiteral("Request END ") + kLine);

    platform::http::HttpSendOptions options;
    options.timeoutMs = timeout;
    options.cancel = cancel;
    const auto result = platform::http::sendBlocking(urlRequest.request, urlRequest.method,
                                                     urlRequest.body, options);
    const QString domain = result.transportCode ? QStringLiteral("NSURLErrorDomain") : QString();
    ServiceLog::console(
        QStringLiteral(
            "Domain: %1 ----- Error Code: %2 ----- Error String: %3 --- http status code %4")
            .arg(domain)
            .arg(result.transportCode)
            .arg(result.errorText)
            .arg(result.status));
    // Only status 200 is a success. A 204 or 404 becomes a failure whose code is the status, while
    // a transport failure keeps its transport code.
    if (result.transportCode == 0 && result.status == 200) {
      const QByteArray data = result.body;
      handOver([data](JSONServiceBase *s) { s->GotData(data); });
      return;
    }
    ServiceError error;
    if (result.transportCode != 0) {
      error = {domain, result.transportCode, result.errorText, {}};
    } else {
      error = {QString(),
               result.status,
               QStringLiteral("The server answered with status %1.").arg(result.status),
               {}};
    }
    ServiceLog::write(
        1, QStringLiteral(
               "\nDomain: %1 ----- Error Code: %2 ----- Error String: %3 --- http status code %4")
               .arg(error.domain)
               .arg(error.code)
               .arg(error.description)
               .arg(result.status));
    handOver([error](JSONServiceBase *s) { s->FailWithError(error); });
  });
  // The thread object has no parent, so it is deleted through its own finished signal.
  QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  worker->start();
}

void JSONServiceBase::GotData(const QByteArray &data) {
  // Cleared before the result is delivered, so isInFlight() is already false for receivers, and a
  // request() they start keeps its new token.
  cancel_.reset();
  const QString text = QString::fromUtf8(data);
  ServiceLog::console(QStringLiteral("Response START ") + kLine);
  ServiceLog::console(QStringLiteral("responseString ==> ") + platform::http::maskBody(text));
  ServiceLog::console(QStringLiteral("Response END ") + kLine);
  // An override that returns true has delivered the result itself. One that returns false must not
  // have reported anything, or receivers would get a second result from the fail() below.
  if (parseResponse(text)) {
    LogResponseInfo();
    return;
  }
  GetErrorForResponse();
  fail({QStringLiteral("Failed to parse the response"),
        303,
        QStringLiteral("The server's answer could not be read."),
        {}});
}

void JSONServiceBase::FailWithError(const ServiceError &error) {
  cancel_.reset();
  fail(error);
}

void JSONServiceBase::fail(const ServiceError &error) {
  failWithErrorInfo(error);
}

void JSONServiceBase::failWithErrorInfo(const ServiceError &error) {
  sendNotificationOnFailure(failureDictionary(error));
}

// Ends the current send without any report. With nothing in flight it does nothing, so repeated
// calls are harmless.
void JSONServiceBase::CancelConnection() {
  if (cancel_) {
    cancel_->cancel();
    cancel_.reset();
  }
}

// -------------------------------------------------------------- JSONService

std::optional<URLRequest> JSONService::buildRequest() {
  // The hook runs before the test because it can still set or clear JSONRequestParam, and the URL
  // must be in the description by the time it is converted below.
  prepareUrlAndHeadProps();
  if (!JSONRequestParam)
    return std::nullopt;
  return JSONUtils::buildRequestWithRequestObject(*JSONRequestParam);
}

void JSONService::buildServiceUrlWithName(const QString &path) {
  buildUrl(path, false);
}

void JSONService::buildServiceUrlWithName_SSL(const QString &path, bool) {
  buildUrl(path, true);
}

// Entries in headProps are added or replaced by name and not cleared first, so headers set earlier
// by a subclass stay unless the same name is set here.
void JSONService::buildUrl(const QString &path, bool loginHeaders) {
  if (!JSONRequestParam)
    return;
  JSONRequest &description = *JSONRequestParam;
  const QString host = GetHostName();
  // A null string leaves the header out, while an empty non-null string still sets it. The cookie
  // below follows the same rule.
  if (!host.isNull())
    addHeadProp_withValue(QStringLiteral("Host"), host);
  const QString cookie = GetCookie();
  if (!cookie.isNull())
    addHeadProp_withValue(QStringLiteral("Cookie"), cookie);
  // Counts UTF-8 bytes, not characters: "é" is one character but two bytes. If storeBody() has not
  // run yet, this gives "0".
  const QString contentLength = description.hasRequestBody()
                                    ? QString::number(description.getRequestBody().toUtf8().size())
                                    : QStringLiteral("0");
  addHeadProp_withValue(QStringLiteral("transaction_id"),
                        QString::number(description.getTransactionId()));
  const QString method = description.getHttpRequestType();
  if (method == QLatin1String("POST")) {
    addHeadProp_withValue(QStringLiteral("Content-Type"), loginHeaders
                                                              ? QStringLiteral("text/*")
                                                              : QStringLiteral("application/json"));
    // The API credential goes to the service's own hosts only.
    if (isServiceHost(GetDomainURL()))
      addHeadProp_withValue(QStringLiteral("Authorization"),
                            QStringLiteral("Basic ") + ServiceSettings::basicCredential());
    addHeadProp_withValue(QStringLiteral("Accept"), loginHeaders
                                                        ? QStringLiteral("application/json")
                                                        : QStringLiteral("text/*"));
    addHeadProp_withValue(QStringLiteral("User-Agent"),
                          loginHeaders ? QStringLiteral("Mac")
                                       : QStringLiteral("Profile/MIDP-2.0 Configuration/CLDC-1.0"));
    addHeadProp_withValue(QStringLiteral("Content-Length"), contentLength);
  }
  QString url = QStringLiteral("https://");
  const QString base = GetDomainURL();
  if (!base.isNull())
    url += base;
  url += path;
  serviceUrl = url;
  description.addServiceURL(url);
  description.addHTTPHeader(headProps);
}

// The token is tested only for presence; the value comes from GetSessionCookie(). A GetCookie()
// override that returns the null string makes buildUrl() leave the header out.
QString JSONService::sessionCookieForSavedDomain() {
  auto *provider = KorvelServiceProvider::sharedInstance();
  const auto token = provider->GetZelcorSessionID();
  const auto saved = provider->GetServerURL();
  if (!token || !saved || saved->isEmpty() ||
      GetDomainURL().compare(*saved, Qt::CaseInsensitive) != 0)
    return {};
  return QStringLiteral("_tessel_session_id=") + provider->GetSessionCookie();
}

// The map is written as given, so an outer "qv_request" object must already be in it. Without a
// description the text is returned but not stored.
QString JSONService::storeBody(const QVariantMap &body) {
  const QString text = QString::fromUtf8(
      QJsonDocument(QJsonObject::fromVariantMap(body)).toJson(QJsonDocument::Compact));
  if (JSONRequestParam)
    JSONRequestParam->addRequestBody(text);
  return text;
}

void JSONService::postResult(const QString &name, const QVariantMap &dictionary) {
  QXExtensions::postNotification_withValue(this, name, dictionary);
}
