#pragma once

#include "service/ServiceNames.h"
#include "service/json/JSONService.h"

#include <optional>

// Shared reading of replies.
namespace ReplyParsing {
// The reply text as a JSON object; nullopt when it is not one.
std::optional<QVariantMap> object(const QString &text);
QString infoOrDefault(const QVariantMap &reply);
extern const char *const kOopsText;
} // namespace ReplyParsing

// What the request classes of the service's JSON API have in common, so that
// each one states only what differs: its method, path, body and result
// names, and where its reply or base host differ from the usual.
//
// The usual: the saved domain as base host and "Host" header, the session
// cookie while signed in to that domain, a body {"qv_request": ...} (or
// none), and a reply {"qv_response": ...} / {"qv_errors": {"error": ...}}
// delivered under the "_SUCCESS" name (a server error as "error"), with
// transport and parse failures under the "_FAILURE" name.
class ServiceRequest : public JSONService {
  Q_OBJECT
public:
  // result: the names posted; nullptr for a request that reports to a
  // delegate instead. responseKey: the key under which "qv_response" is
  // delivered.
  explicit ServiceRequest(const ServiceNames::Result *result,
                          QString responseKey = QStringLiteral("qv_response"));

  const ServiceNames::Result *result() const { return result_; }

  QString GetMessage() override;
  void prepareUrlAndHeadProps() override;
  QString GetDomainURL() override; // the saved domain
  QString GetHostName() override { return GetDomainURL(); }
  QString GetCookie() override { return sessionCookieForSavedDomain(); }
  bool parseResponseWithJSON(const QString &text) override;
  void sendNotificationOnSuccess(const QVariantMap &dict) override;
  void sendNotificationOnFailure(const QVariantMap &failure) override;

protected:
  // ---- What each request states ----
  virtual QString method() const = 0; // "GET", "POST", "PUT" or "DELETE"
  virtual QString path() const = 0;   // with its query
  // The whole body; nullopt: none. qvRequest() wraps the parameters.
  virtual std::optional<QVariantMap> body() { return std::nullopt; }
  // The login's header set ("text/*" body, "Mac" agent) instead of the usual.
  virtual bool usesLoginHeaders() const { return false; }

  // ---- Reply hooks of the usual envelope ----
  // Values of the request added to every delivered dictionary.
  virtual void addRequestValues(QVariantMap &) {}
  // A JSON reply with neither envelope key; false: not understood (303).
  virtual bool deliverNeither(const QVariantMap &) { return false; }

  static QVariantMap qvRequest(const QVariantMap &parameters) {
    return {{"qv_request", parameters}};
  }
  // A failure dictionary for a reply that was JSON but not an answer:
  // "error_note" the reply's "info" (or the general text), code 500.
  QVariantMap unexpectedReplyFailure(const QVariantMap &reply);

private:
  const ServiceNames::Result *result_;
  QString responseKey_;
};
