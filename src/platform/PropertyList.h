#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

namespace platform {

// Reader for XML property lists (the "<plist><dict>...</dict></plist>"
// format) shipped as resources or written by the program.
namespace PropertyList {

// The whole list as a value: dict -> QVariantMap, array -> QVariantList,
// string -> QString, integer -> qint64, real -> double, true/false -> bool,
// data -> QByteArray (Base64 in the file), date -> QDateTime (UTC).
// A file that is missing, not well-formed or not a property list answers an
// invalid QVariant, with a reason in *error when given.
QVariant read(const QString &path, QString *error = nullptr);
QVariant parse(const QByteArray &xml, QString *error = nullptr);

// A list whose root is a dictionary in which every value is text. Anything
// else (missing file, other root, one non-text value) answers nullopt.
std::optional<QMap<QString, QString>> readStringTable(const QString &path);

} // namespace PropertyList
} // namespace platform
