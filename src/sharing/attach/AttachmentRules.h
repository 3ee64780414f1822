#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The rules every upload window applies when it turns a file on disk into
// an upload item: the upload name, the characters the service refuses in a
// name, and the content-type code chosen by the file's extension.
namespace AttachmentRules {

// The fifteen characters a name may not hold: ? * < > | \ : " / % # { } ~ ^
QString refusedCharacters();

// The text after the final "/" of a path; a trailing "/" is ignored.
QString lastPathComponent(const QString &path);

// Whether the name holds one of the refused characters.
bool hasRefusedCharacter(const QString &name);

// The extension of the path's last component, lower-cased, without the dot
// ("a.tar.gz" -> "gz"; ".profile" and "README" have none).
QString lowerCaseExtension(const QString &path);

// The content-type code of an upload item (0 image, 11 audio, 1 video,
// 3 word-processor document, 5 text, 4 PDF, 2 archive, 6 presentation,
// 10 spreadsheet, 13 anything else), by the path's extension.
qint32 contentTypeCodeForPath(const QString &path);

// The same path written one way for comparisons: absolute, cleaned, links
// resolved when the file exists.
QString comparablePath(const QString &path);

// The local path a handed-over text names: a file URL, a path as it stands,
// or the path after the entity and percent decoding below. nullopt for a
// text that names nothing on this computer (a web address, an empty text).
std::optional<QString> localPathFromHandedText(const QString &text);

// The path of a file URL on this computer (no host, or "localhost");
// nullopt for web addresses and files on other hosts.
std::optional<QString> localPathOfUrl(const QUrl &url);

} // namespace AttachmentRules

// Decodes the HTML entities and percent escapes that handed-over paths may
// carry, in a fixed order, each step over the result of the one before
// ("&amp;" first, so "&amp;lt;" becomes "<"; "%25" after "%20", so "%2520"
// becomes "%20").
QString QV_DecodeSpecialChars(const QString &text);

// The percent escapes of a path handed over as URL text: only the upper-case
// escapes of blank and the punctuation ! " # $ % & ' ( ) @ * + , : ; < = > ?
// [ \ ] ^ { | } ~ are decoded, in a fixed order.
QString QV_DecodeSpecialCharsForAttachmentPath(const QString &text);
