/*
 * Builds the bodies and reads the replies for signing in, signing up, finding a domain and
 * handling passwords. Requests that keep the inherited parser differ through their body, base host
 * and reply hooks; login, post-login and the plain e-mail and name sign-up read the reply text
 * themselves. Login and post-login hand their results to a delegate, while the others post
 * notifications. In the parsers here, false means that nothing was delivered, and true means that
 * the reply was dealt with, even if it held an error.
 */
#include "service/requests/SignInServices.h"

#include "service/ServiceHosts.h"
#include "service/ServiceSettings.h"

#include <QJsonDocument>
#include <QJsonObject>

// ------------------------------------------------------------------ login

ZCLoginService::ZCLoginService(const QString &userId, const QString &password,
                               const QString &deviceToken, const QString &deviceUDID,
                               bool implicitLogin, RequestResponseDelegate *delegate_)
    : ServiceRequest(&ServiceNames::kZCLoginResult), iUserID(userId), iPassword(password),
      iDeviceToken(deviceToken), iDeviceUIID(deviceUDID), iImplicitLogin(implicitLogin),
      delegate(delegate_) {}

std::optional<QVariantMap> ZCLoginService::body() {
  return qvRequest({{"user", QVariantMap{{"api_key", ServiceSettings::loginApiKey()},
                                         {"password", iPassword},
                                         {"username", iUserID},
                                         {"client_id", "mac"}}}});
}

bool ZCLoginService::parseResponseWithJSON(const QString &text) {
  const auto reply = ReplyParsing::object(text);
  if (!reply)
    return false;
  if (reply->contains("qv_response")) {
    const QVariantMap response = reply->value("qv_response").toMap();
    // An answer without "user" counts as not understood, so the delegate is not told of a sign-in
    // that has no user record.
    if (!response.contains("user"))
      return false;
    sendNotificationOnSuccess({{"user", response.value("user")},
                               {"self", selfValue()},
                               {"implicit_login", iImplicitLogin}});
    return true;
  }
  if (reply->contains("qv_errors")) {
    const QVariantMap errors = reply->value("qv_errors").toMap();
    QVariantMap dict{{"self", selfValue()}};
    // Either kind of error reaches the delegate under "error", and "error" wins over "access". For
    // example, {"qv_errors": {"access": "denied"}} delivers "error": "denied". With neither key
    // the dictionary holds "self" alone.
    if (errors.contains("error"))
      dict.insert("error", errors.value("error"));
    else if (errors.contains("access"))
      dict.insert("error", errors.value("access"));
    // A server's refusal goes out under the success name too, so the delegate has to look for
    // "error" before it takes the call as a sign-in.
    sendNotificationOnSuccess(dict);
    return true;
  }
  return false;
}

// Replaces the posting of the base class: the delegate gets the result name as an argument.
// Without a delegate the result is dropped, yet the parser still returns true.
void ZCLoginService::sendNotificationOnSuccess(const QVariantMap &dict) {
  if (delegate)
    delegate->recievedResponseForRequest_andDictionary(result()->success, dict);
}

void ZCLoginService::sendNotificationOnFailure(const QVariantMap &failure) {
  if (delegate)
    delegate->recievedResponseForRequest_andDictionary(result()->failure, failure);
}

// ------------------------------------------------------------- post-login

PostLoginService::PostLoginService(bool implicitLogin, bool twoFactor,
                                   PostLoginServiceDelegate *delegate_)
    : ServiceRequest(nullptr), iImplicitLogin(implicitLogin), iTwoFactorAuth(twoFactor),
      delegate(delegate_) {}

bool PostLoginService::parseResponseWithJSON(const QString &text) {
  // Tested before the JSON is read, because blank text is not a JSON object and would otherwise be
  // returned as not understood. Whitespace alone counts as blank.
  if (text.trimmed().isEmpty()) {
    if (delegate)
      delegate->GotPostLoginResponse({{"success", true},
                                      {"self", selfValue()},
                                      {"two_factor", iTwoFactorAuth},
                                      {"is_implicit_login", iImplicitLogin}});
    return true;
  }
  const auto reply = ReplyParsing::object(text);
  // A JSON object is accepted here for its "qv_errors" only; {"qv_response": {}} returns false,
  // unlike in the inherited parser.
  if (!reply || !reply->contains("qv_errors"))
    return false;
  // "error" is in this dictionary even if the server gave none; its value is then an invalid
  // QVariant. The delegate should go by "success".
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

// ---------------------------------------------------------------- sign-up

SignUpService1::SignUpService1(const QString &email, const QString &domain, const QString &name)
    : ServiceRequest(&ServiceNames::kSignUpResult, "Signup_Response"), iEmailID(email),
      iDomainName(domain), iUserName(name) {}

// Leaves the domain and the user name null, which makes body() omit both.
SignUpService1::SignUpService1(const QString &email)
    : ServiceRequest(&ServiceNames::kSignUpResult, "Signup_Response"), iEmailID(email) {}

std::optional<QVariantMap> SignUpService1::body() {
  QVariantMap params{
      {"api_key", ServiceSettings::signUpApiKey()}, {"email", iEmailID}, {"client_id", "mac"}};
  // The test is for null, not for empty: a default QString() leaves the key out, whereas
  // QString("") is sent as an empty value. The same holds for the name below.
  if (!iDomainName.isNull())
    params.insert("kv_domain_url", iDomainName);
  if (!iUserName.isNull())
    params.insert("name", iUserName);
  return qvRequest(params);
}

QString SignUpService1::GetDomainURL() {
  return ServiceSettings::productApiHost();
}

// ---------------------------------------------------------- domain lookup

DomainForEmailService::DomainForEmailService(const QString &email_)
    : ServiceRequest(&ServiceNames::kDomainEmailResult, "Signup_Response"), email(email_) {}

std::optional<QVariantMap> DomainForEmailService::body() {
  return qvRequest({{"user", QVariantMap{{"email", email}}}});
}

// The lookup goes to the product host rather than to the saved domain, since the domain is what it
// asks for.
QString DomainForEmailService::GetDomainURL() {
  return ServiceSettings::productApiHost();
}

// -------------------------------------------------------- forgot password

ForgotPasswordService::ForgotPasswordService(const QString &email, int iteration_)
    : ServiceRequest(&ServiceNames::kForgotPasswordResult), iEmailAddress(email),
      iteration(iteration_) {}

std::optional<QVariantMap> ForgotPasswordService::body() {
  return qvRequest({{"user", QVariantMap{{"email", iEmailAddress}}}});
}

// Picks the host from the iteration given at construction. For iteration 2 the host is worked out
// from the e-mail address and the tenant domain; a number outside 0 to 2 gives a null string, so
// there is no base host.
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

// "ITERATION" tells the receiver which host the result belongs to, and it is added to successes
// and failures alike. The e-mail comes along only beside a server "error"; a failure dictionary
// that has just "error_note" goes without it.
void ForgotPasswordService::addRequestValues(QVariantMap &dict) {
  dict.insert("ITERATION", iteration);
  if (dict.contains("error"))
    dict.insert("email", iEmailAddress);
}

// For iteration 1, a reply of {"info": "Unknown user"} is posted under the failure name with
// "error_note" "Unknown user", "error_code" 500 and "ITERATION" 1. Returning true marks the reply
// as handled.
bool ForgotPasswordService::deliverNeither(const QVariantMap &reply) {
  // Understood, but not an answer: a failure of its own, not a 303.
  sendNotificationOnFailure(unexpectedReplyFailure(reply));
  return true;
}

// -------------------------------------------------------- change password

ChangePasswordService::ChangePasswordService(const QString &newPassword, const QString &old)
    : ServiceRequest(&ServiceNames::kChangePasswordResult, "Signup_Response"),
      iPassword(newPassword), oldPassword(old) {}

std::optional<QVariantMap> ChangePasswordService::body() {
  return qvRequest({{"user", QVariantMap{
                                 {"new_password", iPassword},
                                 {"old_password", oldPassword},
                                 {"api_key", ServiceSettings::loginApiKey()},
                             }}});
}

// ------------------------------------------------- e-mail and name sign-up

SignUpService::SignUpService(const QString &email, const QString &name)
    : ServiceRequest(&ServiceNames::kSignUpResult), iEmailID(email), iUserName(name) {}

std::optional<QVariantMap> SignUpService::body() {
  return QVariantMap{{"user", QVariantMap{{"email", iEmailID}, {"name", iUserName}}}};
}

bool SignUpService::parseResponseWithJSON(const QString &text) {
  const auto reply = ReplyParsing::object(text);
  if (!reply)
    return false;
  // A missing "success" reads as false, so such a reply ends as a failure with code 500, worded by
  // its "info" if it has one. A true "success" without "data" is returned as not understood
  // instead.
  if (reply->value("success").toBool()) {
    if (!reply->contains("data"))
      return false;
    sendNotificationOnSuccess({{"data", reply->value("data")}, {"self", selfValue()}});
    return true;
  }
  sendNotificationOnFailure(unexpectedReplyFailure(*reply));
  return true;
}
