#include "platform/http/Tls.h"

#include "platform/Settings.h"

#include <QFile>

namespace platform::http {

QString extraCaFile() {
  const QString stored = settings::serviceExtraCaFile.get();
  if (!stored.isEmpty())
    return stored;
  return qEnvironmentVariable("KORVEL_CA_FILE");
}

QByteArray extraCaPem() {
  const QString path = extraCaFile();
  if (path.isEmpty())
    return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return file.read(4 << 20); // a CA bundle, never more than a few MiB
}

} // namespace platform::http
