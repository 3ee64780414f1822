/*
 * Requests to the account service are appended to one call log and get no reply, so a test plays
 * the service's part itself, for instance by posting a notification through the default center.
 * Queries are answered from public fields that the test can set beforehand; the setters write to
 * those same fields, so later reads see the change. Alerts take a separate path through the
 * presenters' test responder.
 */
#pragma once

// A recording stand-in for the hosted-service client and a recording alert
// presenter, so the account windows can be driven and their requests and
// messages checked.
#include "platform/NotificationCenter.h"
#include "platform/Presenters.h"
#include "service/windows/AccountClient.h"
#include "support/TestResponder.h"

#include <QStringList>
#include <QVariantMap>

#include <ostream>

// Readable test output for texts.
inline void PrintTo(const QString &s, std::ostream *os) {
  *os << '"' << s.toStdString() << '"';
}

struct RecordedCall {
  QString name;
  QStringList args;
};

class RecordingAccountClient : public AccountClient {
public:
  QList<RecordedCall> calls;
  QStringList providerErrors;
  QVariantMap cache;
  QString domain, user, session;
  bool manualLogout = true;
  bool firstLogin = false;
  bool reachable = true;
  // Unset means no stored password, which differs from a stored empty one.
  std::optional<QString> keyring;
  int keyringWrites = 0;

  QStringList callNames() const {
    QStringList out;
    for (const auto &c : calls)
      out << c.name;
    return out;
  }
  // Searches from the newest call back, so a repeated request yields its latest arguments. Without
  // a match the result has an empty args list; check its size before indexing.
  RecordedCall last(const QString &name) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->name == name)
        return *it;
    return {};
  }

  QString serverURL() override { return domain; }
  void setServerURL(const QString &d) override { domain = d; }
  QString userID() override { return user; }
  // An empty id clears the user but leaves the cached "UserID": after "a" and then "", userID() is
  // empty while appCacheValue("UserID") still gives "a".
  void setUserID(const QString &id) override {
    user = id;
    if (!id.isEmpty())
      cache.insert("UserID", id);
  }
  QString appCacheValue(const QString &key) override { return cache.value(key).toString(); }
  void setAppCacheValue(const QString &key, const QString &value) override {
    cache.insert(key, value);
  }
  void saveStore() override { calls << RecordedCall{"saveStore", {}}; }
  bool manualLogoutStatus() override { return manualLogout; }
  void setManualLogoutStatus(bool m) override { manualLogout = m; }
  bool firstTimeLogin() override { return firstLogin; }
  QString sessionID() override { return session; }

  void getDomainWithEmail(const QString &e) override {
    calls << RecordedCall{"getDomainWithEmail", {e}};
  }
  void login(const QString &id, const QString &pw) override {
    calls << RecordedCall{"login", {id, pw}};
  }
  void signUp(const QString &e, const QString &d, const QString &n) override {
    calls << RecordedCall{"signUp", {e, d, n}};
  }
  void signUpWithEmail(const QString &e) override { calls << RecordedCall{"signUpWithEmail", {e}}; }
  // The number is logged as text, so 2 is compared as "2".
  void forgotPassword(const QString &e, int it) override {
    calls << RecordedCall{"forgotPassword", {e, QString::number(it)}};
  }
  void changePassword(const QString &n, const QString &o) override {
    calls << RecordedCall{"changePassword", {n, o}};
  }
  void getUserPromotData() override { calls << RecordedCall{"getUserPromotData", {}}; }
  // Kept apart from calls, so callNames() does not show it.
  void showError(const QString &m) override { providerErrors << m; }
  bool isReachable() override { return reachable; }
  std::optional<QString> storedPassword() override { return keyring; }
  // Counts each write, even of an unchanged password; forgetting the password does not reset the
  // count.
  void storePassword(const QString &p) override {
    keyring = p;
    ++keyringWrites;
  }
  void forgetStoredPassword() override { keyring.reset(); }
  QString productWebDomain() override { return "korvel.test"; }
  QUrl termsOfServiceUrl() override { return {}; }
  QUrl privacyPolicyUrl() override { return {}; }
};

// Answers every alert through the platform presenters' test responder and
// keeps what was asked.
struct AlertRecorder {
  platform::Presenters::TestResponder responder;
  qsizetype seen = 0;

  // The responder keeps its full list and only the start moves: after three alerts and clear(),
  // seen is 3 and the fourth alert is at index 0 here.
  QList<platform::Presenters::AlertRequest> alerts() const { return responder.alerts().mid(seen); }
  // Forgets the alerts asked so far.
  void clear() { seen = responder.alerts().size(); }
  QStringList messages() const {
    QStringList out;
    for (const auto &a : alerts())
      out << a.message;
    return out;
  }
};

// Posts with a null sender.
inline void post(const char *name, const QVariantMap &userInfo = {}) {
  platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(name), nullptr, userInfo);
}
