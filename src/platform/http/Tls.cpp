#include "platform/http/Tls.h"

#include "platform/UserDefaults.h"

#include <QFile>
#include <QMutex>
#include <QSslCertificate>

namespace platform::http {

QString extraCaFile() {
  const QString stored = UserDefaults::standard().stringForKey(kCaFileSettingKey);
  if (!stored.isEmpty())
    return stored;
  return qEnvironmentVariable("KORVEL_CA_FILE");
}

QSslConfiguration sslConfiguration() {
  static QMutex mutex;
  static QString cachedPath;
  static QList<QSslCertificate> cachedCerts;
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setPeerVerifyMode(QSslSocket::VerifyPeer);
  const QString path = extraCaFile();
  if (!path.isEmpty()) {
    QMutexLocker lock(&mutex);
    if (path != cachedPath) {
      cachedPath = path;
      cachedCerts = QSslCertificate::fromPath(path, QSsl::Pem);
    }
    QList<QSslCertificate> cas = config.caCertificates();
    cas += cachedCerts;
    config.setCaCertificates(cas);
  }
  return config;
}

void prepareRequest(QNetworkRequest &request) {
  request.setSslConfiguration(sslConfiguration());
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                       QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
}

} // namespace platform::http
