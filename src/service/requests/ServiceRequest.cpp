/*
 * Carries the sending and reply steps that concrete requests inherit. Outgoing, the subclass's
 * method, path and body are joined into the request; incoming, the reply text becomes one
 * dictionary that is posted under a result name. A parser result of false means that nothing was
 * posted for the reply, so the caller still has a failure to report.
 */
#include "service/requests/ServiceRequest.h"

#include "service/KorvelServiceProvider.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ReplyParsing {

const char *const kOopsText =
    "Oops something went wrong! You can find your captured screenshot in the history.";

std::optional<QVariantMap> object(const QString &text) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return std::nullopt;
  return doc.object().toVariantMap();
}

// An "info" that is missing, null or has no text form, such as a nested object, gives the general
// text.
QString infoOrDefault(const QVariantMap &reply) {
  const QVariant info = reply.value("info");
  if (info.isValid() && !info.isNull() && !info.toString().isEmpty())
    return info.toString();
  return QString::fromUtf8(kOopsText);
}

} // namespace ReplyParsing

ServiceRequest::ServiceRequest(const ServiceNames::Result *result, QString responseKey)
    : result_(result), responseKey_(std::move(responseKey)) {}

QString ServiceRequest::GetDomainURL() {
  return KorvelServiceProvider::sharedInstance()->GetServerURL().value_or(QString());
}

QString ServiceRequest::GetMessage() {
  const auto dict = body();
  if (!dict)
    return {};
  return storeBody(*dict);
}

void ServiceRequest::prepareUrlAndHeadProps() {
  if (!JSONRequestParam)
    return;
  JSONRequestParam->addHttpRequestType(method());
  // Called for storeBody(); the returned text is not needed here.
  GetMessage();
  if (usesLoginHeaders())
    buildServiceUrlWithName_SSL(path(), true);
  else
    buildServiceUrlWithName(path());
}

bool ServiceRequest::parseResponseWithJSON(const QString &text) {
  const auto reply = ReplyParsing::object(text);
  if (!reply)
    return false;
  QVariantMap dict{{"self", selfValue()}};
  // "qv_response" wins if a reply holds both envelope keys.
  if (reply->contains("qv_response")) {
    dict.insert(responseKey_, reply->value("qv_response"));
  } else if (reply->contains("qv_errors")) {
    const QVariantMap errors = reply->value("qv_errors").toMap();
    if (errors.contains("error"))
      dict.insert("error", errors.value("error"));
  } else {
    return deliverNeither(*reply);
  }
  // Runs after "error" is in place, because an override may look for it, as ForgotPasswordService
  // does.
  addRequestValues(dict);
  sendNotificationOnSuccess(dict);
  return true;
}

void ServiceRequest::sendNotificationOnSuccess(const QVariantMap &dict) {
  if (result_)
    postResult(result_->success, dict);
}

void ServiceRequest::sendNotificationOnFailure(const QVariantMap &failure) {
  // A copy, so that the request's values can be added to the caller's constant dictionary.
  QVariantMap dict = failure;
  addRequestValues(dict);
  if (result_)
    postResult(result_->failure, dict);
}

QVariantMap ServiceRequest::unexpectedReplyFailure(const QVariantMap &reply) {
  return {{"self", selfValue()},
          {"error_note", ReplyParsing::infoOrDefault(reply)},
          {"error_code", 500}};
}
