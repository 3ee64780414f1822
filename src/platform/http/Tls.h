#pragma once

#include <QByteArray>
#include <QString>

namespace platform::http {

// The extra CA file (PEM) trusted in addition to the system store: the
// setting settings::serviceExtraCaFile; when unset, the environment's
// KORVEL_CA_FILE.
QString extraCaFile();

// The PEM text of the extra CA file; empty when none is set or it cannot be
// read. Every request trusts the system store plus these certificates, with
// full peer and host verification; nothing ever relaxes it.
QByteArray extraCaPem();

} // namespace platform::http
