#pragma once

#include <QByteArray>
#include <QString>

namespace platform::http {

// Name of the user default holding an extra CA file (PEM) trusted in addition
// to the system store. When unset, the environment's KORVEL_CA_FILE answers.
inline constexpr const char *kCaFileSettingKey = "ServiceExtraCAFile";

QString extraCaFile();

// The PEM text of the extra CA file; empty when none is set or it cannot be
// read. Every request trusts the system store plus these certificates, with
// full peer and host verification; nothing ever relaxes it.
QByteArray extraCaPem();

} // namespace platform::http
