#pragma once

#include <QString>

namespace standin {

struct TlsFiles {
  QString caCert;     // ca.pem: what clients trust
  QString serverCert; // server.pem: localhost, 127.0.0.1 and ::1
  QString serverKey;  // server-key.pem
};

// Makes sure `dir` holds a CA and a server certificate signed by it,
// generating what is missing or expired. The CA key stays in the folder
// (0600) so a kept folder keeps its CA across restarts.
bool ensureTlsFiles(const QString &dir, TlsFiles *files, QString *error);

} // namespace standin
