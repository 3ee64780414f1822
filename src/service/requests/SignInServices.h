#pragma once

#include "service/json/JSONService.h"

#include <QPointer>

class KorvelServiceProvider;

// Receiver of the login request's results.
class RequestResponseDelegate {
public:
  virtual ~RequestResponseDelegate() = default;
  virtual void recievedResponseForRequest_andDictionary(const QString &name,
                                                        const QVariantMap &dict) = 0;
};

// Receiver of the post-login request's results.
class PostLoginServiceDelegate {
public:
  virtual ~PostLoginServiceDelegate() = default;
  virtual void GotPostLoginResponse(const QVariantMap &dict) = 0;
  virtual void GotPostLoginResponseWithError(const QVariantMap &dict) = 0;
};

// Shared reading of replies.
namespace ReplyParsing {
// The reply text as a JSON object; nullopt when it is not one.
std::optional<QVariantMap> object(const QString &text);
QString infoOrDefault(const QVariantMap &reply);
extern const char *const kOopsText;
} // namespace ReplyParsing

// Sign-in with e-mail and encrypted password on the saved domain.
class ZCLoginService : public JSONService {
  Q_OBJECT
public:
  ZCLoginService(const QString &userId, const QString &password, const QString &deviceToken,
                 const QString &deviceUDID, bool implicitLogin,
                 RequestResponseDelegate *delegate);
  QString iUserID, iPassword, iDeviceToken, iDeviceUIID;
  bool iImplicitLogin = false;
  RequestResponseDelegate *delegate = nullptr;

  QString GetMessage() override;
  void prepareUrlAndHeadProps() override;
  QString GetDomainURL() override;
  QString GetHostName() override { return GetDomainURL(); }
  QString GetCookie() override { return QStringLiteral(""); }
  bool parseResponseWithJSON(const QString &text) override;
  void sendNotificationOnFailure(const QVariantMap &failure) override;
};

class PostLoginService : public JSONService {
  Q_OBJECT
public:
  PostLoginService(bool implicitLogin, bool twoFactor, PostLoginServiceDelegate *delegate);
  bool iImplicitLogin = false;
  bool iTwoFactorAuth = false;
  PostLoginServiceDelegate *delegate = nullptr;

  void prepareUrlAndHeadProps() override;
  QString GetDomainURL() override;
  QString GetHostName() override { return GetDomainURL(); }
  QString GetCookie() override { return sessionCookieForSavedDomain(); }
  bool parseResponseWithJSON(const QString &text) override;
  void sendNotificationOnFailure(const QVariantMap &failure) override;
};

// Base of the requests whose reply is {"qv_response"} / {"qv_errors"} and is
// delivered under one result name.
class EnvelopeService : public JSONService {
  Q_OBJECT
public:
  EnvelopeService(QString resultName, QString responseKey);
  QString resultName;
  QString responseKey; // key under which "qv_response" is delivered
  bool parseResponseWithJSON(const QString &text) override;
  void sendNotificationOnSuccess(const QVariantMap &dict) override;
  void sendNotificationOnFailure(const QVariantMap &failure) override;

protected:
  // Adds values of the request to every delivered dictionary.
  virtual void addRequestValues(QVariantMap &) {}
  // A JSON reply without either key: nullopt means "not understood" (303).
  virtual bool deliverNeither(const QVariantMap &reply);
};

class SignUpService1 : public EnvelopeService {
  Q_OBJECT
public:
  SignUpService1(const QString &email, const QString &domain, const QString &name);
  explicit SignUpService1(const QString &email);
  QString iEmailID, iDomainName, iUserName;
  QString GetMessage() override;
  void prepareUrlAndHeadProps() override;
  QString GetDomainURL() override;
  QString GetHostName() override { return GetDomainURL(); }
  QString GetCookie() override { return sessionCookieForSavedDomain(); }
};

class DomainForEmailService : public EnvelopeService {
  Q_OBJECT
public:
  explicit DomainForEmailService(const QString &email);
  QString email;
  QString GetMessage() override;
  void prepareUrlAndHeadProps() override;
  QString GetDomainURL() override;
  QString GetHostName() override { return GetDomainURL(); }
  QString GetCookie() override { return sessionCookieForSavedDomain(); }
};

class ForgotPasswordService : public EnvelopeService {
  Q_OBJECT
public:
  ForgotPasswordService(const QString &email, int iteration);
  QString iEmailAddress;
  qint32 iteration = 0;
  QString GetMessage() override;
  void prepareUrlAndHeadProps() override;
  QString GetDomainURL() override;
  QString GetHostName() override { return GetDomainURL(); }
  QString GetCookie() override { return sessionCookieForSavedDomain(); }

protected:
  void addRequestValues(QVariantMap &dict) override;
  bool deliverNeither(const QVariantMap &reply) override;
};

class ChangePasswordService : public EnvelopeService {
  Q_OBJECT
public:
  ChangePasswordService(const QString &newPassword, const QString &oldPassword);
  QString iPassword, oldPassword;
  QString GetMessage() override;
  void prepareUrlAndHeadProps() override;
  QString GetDomainURL() override;
  QString GetHostName() override { return GetDomainURL(); }
  QString GetCookie() override { return sessionCookieForSavedDomain(); }
};

// Sign-up with e-mail and name; nothing creates it, and it has no base host,
// so a send fails to build.
class SignUpService : public JSONService {
  Q_OBJECT
public:
  SignUpService(const QString &email, const QString &name);
  QString iEmailID, iUserName;
  QString GetMessage() override;
  void prepareUrlAndHeadProps() override;
  QString GetDomainURL() override { return {}; }
  QString GetCookie() override { return QStringLiteral(""); }
  bool parseResponseWithJSON(const QString &text) override;
  void sendNotificationOnSuccess(const QVariantMap &dict) override;
  void sendNotificationOnFailure(const QVariantMap &failure) override;
};
