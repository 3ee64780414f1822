/*
 * Works out, from a path or a text that names one, the upload name, the content type and the form
 * used for comparison. lastPathComponent is the base: lowerCaseExtension cuts its result, and
 * contentTypeCodeForPath looks that extension up. localPathFromHandedText sends file URLs to
 * localPathOfUrl and tries other text on disk, first as it stands, then through the two decoders
 * one after the other.
 */
#include "sharing/attach/AttachmentRules.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <array>
#include <utility>

namespace AttachmentRules {

QString refusedCharacters() {
  return QStringLiteral("?*<>|\\:\"/%#{}~^");
}

QString lastPathComponent(const QString &path) {
  QString p = path;
  // Stops at one character, so "/" alone survives the loop and gives an empty name, while "a/b//"
  // gives "b".
  while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
    p.chop(1);
  return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

bool hasRefusedCharacter(const QString &name) {
  const QString refused = refusedCharacters();
  for (const QChar c : name)
    if (refused.contains(c))
      return true;
  return false;
}

QString lowerCaseExtension(const QString &path) {
  const QString name = lastPathComponent(path);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // No dot gives -1 and a leading dot 0; a dot at the very end, as in "name.", leaves nothing
  // after it.
  if (dot <= 0 || dot == name.size() - 1)
    return {};
  return name.mid(dot + 1).toLower();
}

qint32 contentTypeCodeForPath(const QString &path) {
  // Extensions must be entered in lower case without the dot, since they are compared exactly with
  // the result of lowerCaseExtension.
  static const QList<std::pair<qint32, QStringList>> table{
      {0, {"png", "jpg", "jpeg", "tiff", "gif", "tif", "bmp", "icns"}},
      {11,
       {"mp3", "wav", "aif", "m4a", "mid", "wma", "au", "caf", "aac", "adts", "aifc", "snd",
        "snd2"}},
      {1,
       {"wmv", "mov", "mp4", "avi", "3gp", "m4v", "flv", "mkv", "dv", "mpeg", "mpg", "3g2", "ts",
        "asf", "asx", "vob", "webm", "m2ts", "ogv"}},
      {3, {"doc", "docx"}},
      {5, {"txt", "rtf"}},
      {4, {"pdf"}},
      {2, {"zip", "rar"}},
      {6, {"ppt"}},
      {10, {"xls", "xlsx"}},
  };
  const QString ext = lowerCaseExtension(path);
  if (!ext.isEmpty())
    for (const auto &[code, extensions] : table)
      if (extensions.contains(ext))
        return code;
  return 13;
}

QString comparablePath(const QString &path) {
  const QFileInfo info(path);
  // canonicalFilePath is empty when nothing exists at the path, so a missing file is only made
  // absolute and cleaned.
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

std::optional<QString> localPathOfUrl(const QUrl &url) {
  if (!url.isValid() || !url.isLocalFile())
    return std::nullopt;
  const QString host = url.host();
  if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
    return std::nullopt;
  QUrl local = url;
  // With a host set, toLocalFile would put it into the path, giving "//localhost/tmp/a" instead of
  // "/tmp/a".
  local.setHost(QString());
  const QString path = local.toLocalFile();
  if (path.isEmpty())
    return std::nullopt;
  return path;
}

std::optional<QString> localPathFromHandedText(const QString &text) {
  if (text.trimmed().isEmpty())
    return std::nullopt;
  if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
    return localPathOfUrl(QUrl(text));
  if (text.contains(QLatin1String("://")))
    return std::nullopt;
  // Tried before decoding, so a file whose real name contains "%20" is found under that name.
  if (QFileInfo::exists(text))
    return text;
  const QString entities = QV_DecodeSpecialChars(text);
  if (QFileInfo::exists(entities))
    return entities;
  // Decodes the entity result, not the text itself: "a%2520b" is "a%20b" after the first pass and
  // "a b" after this one.
  const QString escapes = QV_DecodeSpecialCharsForAttachmentPath(entities);
  if (QFileInfo::exists(escapes))
    return escapes;
  return text; // names nothing: the attach step reports it unreadable
}

} // namespace AttachmentRules

QString QV_DecodeSpecialChars(const QString &text) {
  static const std::array<std::pair<const char *, const char *>, 16> steps{{
      {"&amp;", "&"},
      {"&quot;", "\""},
      {"&gt;", ">"},
      {"&lt;", "<"},
      {"&#47;", "/"},
      {"&#34;", "\""},
      {"&%23;", "#"},
      {"&#39;", "'"},
      {"&%24;", "$"},
      {"%20", " "},
      {"%25", "%"},
      {"%22", "\""},
      {"%3F", "?"},
      {"%5B", "["},
      {"%5D", "]"},
      {"&#92;", "\\"},
  }};
  QString out = text;
  for (const auto &[from, to] : steps)
    out.replace(QLatin1String(from), QLatin1String(to));
  return out;
}

QString QV_DecodeSpecialCharsForAttachmentPath(const QString &text) {
  // Escapes listed after "%25" can be decoded twice over: "%2526" becomes "%26" and then "&", but
  // "%2521" stops at "%21".
  static const std::array<std::pair<const char *, const char *>, 28> steps{{
      {"%20", " "}, {"%21", "!"}, {"%22", "\""}, {"%23", "#"},  {"%24", "$"}, {"%25", "%"},
      {"%26", "&"}, {"%27", "'"}, {"%28", "("},  {"%29", ")"},  {"%40", "@"}, {"%2A", "*"},
      {"%2B", "+"}, {"%2C", ","}, {"%3A", ":"},  {"%3B", ";"},  {"%3C", "<"}, {"%3D", "="},
      {"%3E", ">"}, {"%3F", "?"}, {"%5B", "["},  {"%5C", "\\"}, {"%5D", "]"}, {"%5E", "^"},
      {"%7B", "{"}, {"%7C", "|"}, {"%7D", "}"},  {"%7E", "~"},
  }};
  QString out = text;
  for (const auto &[from, to] : steps)
    out.replace(QLatin1String(from), QLatin1String(to));
  return out;
}
