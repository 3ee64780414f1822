#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace platform {

// The program's named images ("error_message", "korvel_logo"...), shipped
// in the resources as ":/images/<name>.png" or ":/images/<name>.svg" (or
// ":/<name>.png"). The path of the first that exists, or an empty text.
QString namedImagePath(const QString &name);

// The named image as an icon, drawn at whatever size is asked (an SVG stays
// sharp); a null icon when the program ships no such image.
QIcon namedIcon(const QString &name);

// The PNG pictures at `paths` as one icon, each read as PNG without asking
// the image-format plugins (an icon's own reading of a file loads each of
// them to ask it); a picture that cannot be read is left out.
QIcon pngIcon(const QStringList &paths);

// The named image as a window's icon: the pictures drawn ahead from its
// SVG at the sizes a window manager is given (":/images/<name>/<size>.png"),
// so that an icon every window carries needs no SVG renderer. A picture is
// read when a window asks for it, not kept. The named icon itself when the
// program ships no such pictures.
QIcon namedWindowIcon(const QString &name);

} // namespace platform
