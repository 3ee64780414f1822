#pragma once

// The maker's hub as the problem report reaches it: a report account the
// client signs in with (log-in, post-login, upload and feed post are the
// service's own operations), and control endpoints that show what reports
// arrived.

#include "Store.h"

#include <QJsonArray>
#include <QString>

class QCommandLineParser;

namespace httplib {
class Server;
}

namespace standin {

class ReportHost {
public:
  ReportHost(Store &store, QString controlToken);

  // --report-account USER:PASSWORD (default $KORVEL_STANDIN_REPORT_ACCOUNT)
  // creates the report account at start; --report-team N names its team.
  static void addOptions(QCommandLineParser &parser);
  // Creates the account the options name and prints "REPORT <user> <id>
  // <team>" on stdout; false when the option value is malformed.
  bool configure(const QCommandLineParser &parser);

  // The report account; answers its id.
  qint64 ensureAccount(const QString &user, const QString &password);

  // GET /__standin/feeds: every feed entry posted, with the bytes of the
  // uploads it carries as attachments. Installed before the service's
  // catch-all routes.
  void install(httplib::Server &server);

  QJsonArray feeds() const;

private:
  Store &m_store;
  QString m_controlToken;
};

} // namespace standin
