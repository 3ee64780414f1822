#pragma once

#include <QIcon>
#include <QString>

namespace platform {

// The program's named images ("error_message", "korvel_logo"...), shipped
// in the resources as ":/images/<name>.png" or ":/images/<name>.svg" (or
// ":/<name>.png"). The path of the first that exists, or an empty text.
QString namedImagePath(const QString &name);

// The named image as an icon, drawn at whatever size is asked (an SVG stays
// sharp); a null icon when the program ships no such image.
QIcon namedIcon(const QString &name);

} // namespace platform
