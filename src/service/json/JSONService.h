#pragma once

#include "platform/http/HttpExchange.h"
#include "service/json/JSONRequest.h"
#include "service/net/ServiceError.h"
#include "service/net/URLRequest.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace JSONUtils {
// The URL request of a description; nullopt when its URL cannot be built.
std::optional<URLRequest> buildRequestWithRequestObject(const JSONRequest &request);
} // namespace JSONUtils

// Base of every hosted-service request: builds, sends on a worker thread of
// its own with a blocking send, hands the outcome to the main thread and
// reports exactly one result per request().
class JSONServiceBase : public QObject {
  Q_OBJECT
public:
  explicit JSONServiceBase(QObject *parent = nullptr);
  ~JSONServiceBase() override;

  bool wasMovedToBackground = false;
  QVariant errorObj;
  std::optional<JSONRequest> JSONRequestParam;

  // Set by the provider: how to start the same operation again after a silent
  // re-login (a request is retried at most once).
  std::function<void()> retryStarter;
  bool isRetry = false;

  void request();
  virtual std::optional<URLRequest> buildRequest() { return std::nullopt; }
  virtual void sendNotificationOnSuccess(const QVariantMap &) {}
  virtual void sendNotificationOnFailure(const QVariantMap &) {}
  virtual QVariantMap GetErrorDictionry();
  QVariant parseError() const { return errorObj; }
  virtual QVariant GetErrorForResponse() { return {}; }
  // Answers whether the reply was taken (and its result delivered).
  virtual bool parseResponse(const QString &) { return false; }

  void fail(const ServiceError &error);
  void CancelConnection();
  bool isInFlight() const { return cancel_ != nullptr; }

  // The request as the "self" entry of result dictionaries.
  QVariant selfValue();
  static JSONServiceBase *fromSelf(const QVariant &value);

  // Failure dictionary {"error_note", "error_code", "self"}.
  QVariantMap failureDictionary(const ServiceError &error);

  // The time a request may take before it fails with -1001, in ms; tests
  // shorten it through the "ServiceRequestTimeoutSeconds" setting.
  static int timeoutMs();

protected:
  void LogRequestInfo() {}
  void LogResponseInfo() {}
  void sendJSONRequest(URLRequest urlRequest);
  void GotData(const QByteArray &data);
  void FailWithError(const ServiceError &error);
  void failWithErrorInfo(const ServiceError &error);

private:
  std::shared_ptr<platform::http::CancelToken> cancel_;
};

// The hooks every request class fills in.
class JSONService : public JSONServiceBase {
  Q_OBJECT
public:
  using JSONServiceBase::JSONServiceBase;

  QMap<QString, QString> headProps;
  QString serviceUrl;

  void addHeadProp_withValue(const QString &name, const QString &value) {
    headProps.insert(name, value);
  }

  // Body text (stored in the description); a null string: no body.
  virtual QString GetMessage() { return {}; }
  std::optional<URLRequest> buildRequest() override;
  void buildServiceUrlWithName(const QString &path);
  void buildServiceUrlWithName_SSL(const QString &path, bool ssl);
  virtual QString GetDomainURL() { return QStringLiteral(""); }
  virtual QString GetHostName() { return {}; }
  virtual QString GetCookie() { return QStringLiteral("nil"); }
  bool parseResponse(const QString &text) override { return parseResponseWithJSON(text); }
  virtual bool parseResponseWithJSON(const QString &) { return false; }
  virtual void prepareUrlAndHeadProps() {}
  virtual void ParseError() {}

protected:
  // The session cookie header value while a session exists, for a request
  // whose base is the saved domain; a null string otherwise.
  QString sessionCookieForSavedDomain();
  // Writes the body as {"qv_request": parameters} and stores it.
  QString storeBody(const QVariantMap &body);
  // Posts X_SUCCESS / X_FAILURE with {"VALUE": dictionary}.
  void postResult(const QString &name, const QVariantMap &dictionary);

private:
  void buildUrl(const QString &path, bool loginHeaders);
};
