/*
 * Declares the requests around an account: signing in, signing up, finding a domain and changing
 * or recovering a password. Each is constructed with its values, and the base class then asks it
 * for method, path, body and host when the request is prepared. Login and post-login report to a
 * delegate interface; the others post under their result names. Delegates are plain pointers that
 * these classes do not own.
 */
#pragma once

#include "service/requests/ServiceRequest.h"

class KorvelServiceProvider;

// Receiver of the login request's results.
class RequestResponseDelegate {
public:
  virtual ~RequestResponseDelegate() = default;
  // name is the success or the failure name of the login result. A refusal by the server comes
  // under the success name with "error" in dict.
  virtual void recievedResponseForRequest_andDictionary(const QString &name,
                                                        const QVariantMap &dict) = 0;
};

// Receiver of the post-login request's results.
class PostLoginServiceDelegate {
public:
  virtual ~PostLoginServiceDelegate() = default;
  // Gets both outcomes that the server can answer with; "success" in dict tells them apart.
  virtual void GotPostLoginResponse(const QVariantMap &dict) = 0;
  // Gets the failures that did not come from an understood answer, with their dictionary
  // unchanged.
  virtual void GotPostLoginResponseWithError(const QVariantMap &dict) = 0;
};

// Sign-in with e-mail and encrypted password on the saved domain; reports to
// its delegate under the names of ServiceNames::kZCLoginResult.
class ZCLoginService : public ServiceRequest {
  Q_OBJECT
public:
  ZCLoginService(const QString &userId, const QString &password, const QString &deviceToken,
                 const QString &deviceUDID, bool implicitLogin, RequestResponseDelegate *delegate);
  QString iUserID, iPassword, iDeviceToken, iDeviceUIID;
  // Handed back as "implicit_login" in a successful result; it does not alter what is sent.
  bool iImplicitLogin = false;
  // Checked for null before each call but not otherwise guarded, so it must outlive the request or
  // be reset to null.
  RequestResponseDelegate *delegate = nullptr;

  // Replaces the inherited lookup of the saved domain's session cookie.
  QString GetCookie() override { return QStringLiteral(""); }
  bool parseResponseWithJSON(const QString &text) override;
  void sendNotificationOnSuccess(const QVariantMap &dict) override;
  void sendNotificationOnFailure(const QVariantMap &failure) override;

protected:
  QString method() const override { return QStringLiteral("POST"); }
  QString path() const override { return QStringLiteral("/api/login.json"); }
  std::optional<QVariantMap> body() override;
  // Makes prepareUrlAndHeadProps() take the buildServiceUrlWithName_SSL() branch.
  bool usesLoginHeaders() const override { return true; }
};

// Completes a sign-in; reports to its delegate. An empty reply is success.
class PostLoginService : public ServiceRequest {
  Q_OBJECT
public:
  PostLoginService(bool implicitLogin, bool twoFactor, PostLoginServiceDelegate *delegate);
  bool iImplicitLogin = false;
  // Both flags are only echoed to the delegate on success, the second one as "two_factor".
  bool iTwoFactorAuth = false;
  PostLoginServiceDelegate *delegate = nullptr;

  // There is no body() override, so the request is sent without a body.
  bool parseResponseWithJSON(const QString &text) override;
  void sendNotificationOnFailure(const QVariantMap &failure) override;

protected:
  QString method() const override { return QStringLiteral("POST"); }
  QString path() const override { return QStringLiteral("/api/post_login.json"); }
};

// Sign-up at the product host, with or without a chosen domain and user name. It posts under the
// same names as SignUpService, but delivers the answer as "Signup_Response".
class SignUpService1 : public ServiceRequest {
  Q_OBJECT
public:
  SignUpService1(const QString &email, const QString &domain, const QString &name);
  explicit SignUpService1(const QString &email);
  QString iEmailID, iDomainName, iUserName;
  // GetHostName() calls this too, so the host name follows the changed base host.
  QString GetDomainURL() override;

protected:
  QString method() const override { return QStringLiteral("POST"); }
  QString path() const override { return QStringLiteral("/api/domain") + "/" + "signup.json"; }
  std::optional<QVariantMap> body() override;
};

// Asks the product host about the domain for an e-mail address; the answer arrives as
// "Signup_Response" under the names of kDomainEmailResult.
class DomainForEmailService : public ServiceRequest {
  Q_OBJECT
public:
  explicit DomainForEmailService(const QString &email);
  QString email;
  QString GetDomainURL() override;

protected:
  QString method() const override { return QStringLiteral("POST"); }
  QString path() const override {
    return QStringLiteral("/api/domain/signup/available_domain_for_email.json");
  }
  std::optional<QVariantMap> body() override;
};

// Sent to the product host, the hub host, then the tenant host of the
// e-mail (iteration 0, 1, 2).
class ForgotPasswordService : public ServiceRequest {
  Q_OBJECT
public:
  ForgotPasswordService(const QString &email, int iteration);
  QString iEmailAddress;
  // Nothing in the class advances it: one request tries one host, and going on to the next takes a
  // request with the next number.
  qint32 iteration = 0;
  QString GetDomainURL() override;

protected:
  QString method() const override { return QStringLiteral("POST"); }
  QString path() const override { return QStringLiteral("/api/forgot_password_kor_vel.json"); }
  std::optional<QVariantMap> body() override;
  void addRequestValues(QVariantMap &dict) override;
  bool deliverNeither(const QVariantMap &reply) override;
};

// Goes to the saved domain with its session cookie, both inherited. The old password travels with
// the new one.
class ChangePasswordService : public ServiceRequest {
  Q_OBJECT
public:
  ChangePasswordService(const QString &newPassword, const QString &oldPassword);
  QString iPassword, oldPassword;

protected:
  QString method() const override { return QStringLiteral("PUT"); }
  QString path() const override { return QStringLiteral("/api/users/change_password.json"); }
  std::optional<QVariantMap> body() override;
};

// Sign-up with e-mail and name; nothing creates it, and it has no base host,
// so a send fails to build.
class SignUpService : public ServiceRequest {
  Q_OBJECT
public:
  SignUpService(const QString &email, const QString &name);
  QString iEmailID, iUserName;
  QString GetDomainURL() override { return {}; }
  QString GetCookie() override { return QStringLiteral(""); }
  bool parseResponseWithJSON(const QString &text) override;

protected:
  QString method() const override { return QStringLiteral("POST"); }
  QString path() const override { return QStringLiteral("/users.json"); }
  std::optional<QVariantMap> body() override; // not wrapped in "qv_request"
};
