#include "service/requests/SignInServices.h"

#include "service/KorvelServiceProvider.h"
#include "service/ServiceHosts.h"
#include "service/ServiceSettings.h"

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

QString infoOrDefault(const QVariantMap &reply) {
  const QVariant info = reply.value("info");
  if (info.isValid() && !info.isNull() && !info.toString().isEmpty())
    return info.toString();
  return QString::fromUtf8(kOopsText);
}

} // namespace ReplyParsing

namespace {

QString savedDomain() {
  const auto domain = KorvelServiceProvider::sharedInstance()->GetServerURL();
  return domain ? *domain : QString();
}

} // namespace

// ------------------------------------------------------------------ login

ZCLoginService::ZCLoginService(const QString &userId, const QString &password,
                               const QString &deviceToken, const QString &deviceUDID,
                               bool implicitLogin, RequestResponseDelegate *delegate_)
    : iUserID(userId), iPassword(password), iDeviceToken(deviceToken), iDeviceUIID(deviceUDID),
      iImplicitLogin(implicitLogin), delegate(delegate_) {}

QString ZCLoginService::GetMessage() {
  return storeBody(
      {{"qv_request", QVariantMap{{"user", QVariantMap{{"api_key", ServiceSettings::loginApiKey()},
                                                       {"password", iPassword},
                                                       {"username", iUserID},
                                                       {"client_id", "mac"}}}}}});
}

void ZCLoginService::prepareUrlAndHeadProps() {
  JSONRequestParam->addHttpRequestType("POST");
  GetMessage();
  buildServiceUrlWithName_SSL("/api/login.json", true);
}

QString ZCLoginService::GetDomainURL() {
  return savedDomain();
}

bool ZCLoginService::parseResponseWithJSON(const QString &text) {
  const auto reply = ReplyParsing::object(text);
  if (!reply)
    return false;
  if (reply->contains("qv_response")) {
    const QVariantMap response = reply->value("qv_response").toMap();
    if (!response.contains("user"))
      return false;
    if (delegate)
      delegate->recievedResponseForRequest_andDictionary("GOT_ZC_LOGIN_RESPONSE_SUCCESS",
                                                         {{"user", response.value("user")},
                                                          {"self", selfValue()},
                                                          {"implicit_login", iImplicitLogin}});
    return true;
  }
  if (reply->contains("qv_errors")) {
    const QVariantMap errors = reply->value("qv_errors").toMap();
    QVariantMap dict{{"self", selfValue()}};
    if (errors.contains("error"))
      dict.insert("error", errors.value("error"));
    else if (errors.contains("access"))
      dict.insert("error", errors.value("access"));
    if (delegate)
      delegate->recievedResponseForRequest_andDictionary("GOT_ZC_LOGIN_RESPONSE_SUCCESS", dict);
    return true;
  }
  return false;
}

void ZCLoginService::sendNotificationOnFailure(const QVariantMap &failure) {
  if (delegate)
    delegate->recievedResponseForRequest_andDictionary("GOT_ZC_LOGIN_RESPONSE_FAILURE", failure);
}

// ------------------------------------------------------------- post-login

PostLoginService::PostLoginService(bool implicitLogin, bool twoFactor,
                                   PostLoginServiceDelegate *delegate_)
    : iImplicitLogin(implicitLogin), iTwoFactorAuth(twoFactor), delegate(delegate_) {}

void PostLoginService::prepareUrlAndHeadProps() {
  JSONRequestParam->addHttpRequestType("POST");
  buildServiceUrlWithName("/api/post_login.json");
}

QString PostLoginService::GetDomainURL() {
  return savedDomain();
}

bool PostLoginService::parseResponseWithJSON(const QString &text) {
  if (text.trimmed().isEmpty()) {
    if (delegate)
      delegate->GotPostLoginResponse({{"success", true},
                                      {"self", selfValue()},
                                      {"two_factor", iTwoFactorAuth},
                                      {"is_implicit_login", iImplicitLogin}});
    return true;
  }
  const auto reply = ReplyParsing::object(text);
  if (!reply || !reply->contains("qv_errors"))
    return false;
  if (delegate)
    delegate->GotPostLoginResponse({{"success", false},
                                    {"error", reply->value("qv_errors").toMap().value("error")},
                                    {"self", selfValue()}});
  return true;
}

void PostLoginService::sendNotificationOnFailure(const QVariantMap &failure) {
  if (delegate)
    delegate->GotPostLoginResponseWithError(failure);
}

// --------------------------------------------------------------- envelope

EnvelopeService::EnvelopeService(QString name, QString key)
    : resultName(std::move(name)), responseKey(std::move(key)) {}

bool EnvelopeService::parseResponseWithJSON(const QString &text) {
  const auto reply = ReplyParsing::object(text);
  if (!reply)
    return false;
  QVariantMap dict{{"self", selfValue()}};
  if (reply->contains("qv_response")) {
    dict.insert(responseKey, reply->value("qv_response"));
  } else if (reply->contains("qv_errors")) {
    const QVariantMap errors = reply->value("qv_errors").toMap();
    if (errors.contains("error"))
      dict.insert("error", errors.value("error"));
  } else {
    return deliverNeither(*reply);
  }
  addRequestValues(dict);
  sendNotificationOnSuccess(dict);
  return true;
}

bool EnvelopeService::deliverNeither(const QVariantMap &) {
  return false;
}

void EnvelopeService::sendNotificationOnSuccess(const QVariantMap &dict) {
  postResult(resultName + "_SUCCESS", dict);
}

void EnvelopeService::sendNotificationOnFailure(const QVariantMap &failure) {
  QVariantMap dict = failure;
  addRequestValues(dict);
  postResult(resultName + "_FAILURE", dict);
}

// ---------------------------------------------------------------- sign-up

SignUpService1::SignUpService1(const QString &email, const QString &domain, const QString &name)
    : EnvelopeService("GOT_SIGN_UP_RESPONSE", "Signup_Response"), iEmailID(email),
      iDomainName(domain), iUserName(name) {}

SignUpService1::SignUpService1(const QString &email)
    : EnvelopeService("GOT_SIGN_UP_RESPONSE", "Signup_Response"), iEmailID(email) {}

QString SignUpService1::GetMessage() {
  QVariantMap params{
      {"api_key", ServiceSettings::signUpApiKey()}, {"email", iEmailID}, {"client_id", "mac"}};
  if (!iDomainName.isNull())
    params.insert("kv_domain_url", iDomainName);
  if (!iUserName.isNull())
    params.insert("name", iUserName);
  return storeBody({{"qv_request", params}});
}

void SignUpService1::prepareUrlAndHeadProps() {
  JSONRequestParam->addHttpRequestType("POST");
  GetMessage();
  buildServiceUrlWithName(QStringLiteral("/api/domain") + "/" + "signup.json");
}

QString SignUpService1::GetDomainURL() {
  return ServiceSettings::productApiHost();
}

// ---------------------------------------------------------- domain lookup

DomainForEmailService::DomainForEmailService(const QString &email_)
    : EnvelopeService("GOT_DOMAIN_EMAIL_RESPONSE", "Signup_Response"), email(email_) {}

QString DomainForEmailService::GetMessage() {
  return storeBody({{"qv_request", QVariantMap{{"user", QVariantMap{{"email", email}}}}}});
}

void DomainForEmailService::prepareUrlAndHeadProps() {
  JSONRequestParam->addHttpRequestType("POST");
  GetMessage();
  buildServiceUrlWithName("/api/domain/signup/available_domain_for_email.json");
}

QString DomainForEmailService::GetDomainURL() {
  return ServiceSettings::productApiHost();
}

// -------------------------------------------------------- forgot password

ForgotPasswordService::ForgotPasswordService(const QString &email, int iteration_)
    : EnvelopeService("GOT_FORGOT_PASSWORD_RESPONSE", "qv_response"), iEmailAddress(email),
      iteration(iteration_) {}

QString ForgotPasswordService::GetMessage() {
  return storeBody({{"qv_request", QVariantMap{{"user", QVariantMap{{"email", iEmailAddress}}}}}});
}

void ForgotPasswordService::prepareUrlAndHeadProps() {
  JSONRequestParam->addHttpRequestType("POST");
  GetMessage();
  buildServiceUrlWithName("/api/forgot_password_kor_vel.json");
}

QString ForgotPasswordService::GetDomainURL() {
  switch (iteration) {
  case 0:
    return ServiceSettings::productApiHost();
  case 1:
    return ServiceSettings::makerHubHost();
  case 2:
    return ServiceHosts::tenantHostForEmail(iEmailAddress, ServiceSettings::tenantDomain());
  default:
    return {};
  }
}

void ForgotPasswordService::addRequestValues(QVariantMap &dict) {
  dict.insert("ITERATION", iteration);
  if (dict.contains("error"))
    dict.insert("email", iEmailAddress);
}

bool ForgotPasswordService::deliverNeither(const QVariantMap &reply) {
  postResult(resultName + "_FAILURE", {{"self", selfValue()},
                                       {"error_note", ReplyParsing::infoOrDefault(reply)},
                                       {"error_code", 500},
                                       {"ITERATION", iteration}});
  return true;
}

// -------------------------------------------------------- change password

ChangePasswordService::ChangePasswordService(const QString &newPassword, const QString &old)
    : EnvelopeService("GOT_CHANGE_PASSWORD_RESPONSE", "Signup_Response"), iPassword(newPassword),
      oldPassword(old) {}

QString ChangePasswordService::GetMessage() {
  return storeBody(
      {{"qv_request", QVariantMap{{"user", QVariantMap{
                                               {"new_password", iPassword},
                                               {"old_password", oldPassword},
                                               {"api_key", ServiceSettings::loginApiKey()},
                                           }}}}});
}

void ChangePasswordService::prepareUrlAndHeadProps() {
  JSONRequestParam->addHttpRequestType("PUT");
  GetMessage();
  buildServiceUrlWithName("/api/users/change_password.json");
}

QString ChangePasswordService::GetDomainURL() {
  return savedDomain();
}

// ------------------------------------------------- e-mail and name sign-up

SignUpService::SignUpService(const QString &email, const QString &name)
    : iEmailID(email), iUserName(name) {}

QString SignUpService::GetMessage() {
  const QString text = QString::fromUtf8(
      QJsonDocument(QJsonObject::fromVariantMap(
                        {{"user", QVariantMap{{"email", iEmailID}, {"name", iUserName}}}}))
          .toJson(QJsonDocument::Compact));
  JSONRequestParam->addRequestBody(text);
  return text;
}

void SignUpService::prepareUrlAndHeadProps() {
  JSONRequestParam->addHttpRequestType("POST");
  GetMessage();
  buildServiceUrlWithName("/users.json");
}

bool SignUpService::parseResponseWithJSON(const QString &text) {
  const auto reply = ReplyParsing::object(text);
  if (!reply)
    return false;
  if (reply->value("success").toBool()) {
    if (!reply->contains("data"))
      return false;
    sendNotificationOnSuccess({{"data", reply->value("data")}, {"self", selfValue()}});
    return true;
  }
  postResult("GOT_SIGN_UP_RESPONSE_FAILURE", {{"self", selfValue()},
                                              {"error_note", ReplyParsing::infoOrDefault(*reply)},
                                              {"error_code", 500}});
  return true;
}

void SignUpService::sendNotificationOnSuccess(const QVariantMap &dict) {
  postResult("GOT_SIGN_UP_RESPONSE_SUCCESS", dict);
}

void SignUpService::sendNotificationOnFailure(const QVariantMap &failure) {
  postResult("GOT_SIGN_UP_RESPONSE_FAILURE", failure);
}
