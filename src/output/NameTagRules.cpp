/*
 * Checks typed names and tags with plain string tests and answers with the alert text to show, or
 * nothing when they pass. check stops at the first failure, and newFileName and
 * nameWithoutExtension share one idea of an extension through extensionDot.
 */
#include "output/NameTagRules.h"

#include <QRegularExpression>
#include <QStringList>

namespace NameTagRules {

namespace {
constexpr int kMaxTagLength = 50;

bool onlyTagCharacters(const QString &tag) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]*$"));
  return re.match(tag).hasMatch();
}

int extensionDot(const QString &name) {
  // In "photo.png" the dot is at 5. ".profile" (dot at 0) and "photo." (dot last) give -1, so
  // neither has an extension.
  const int dot = name.lastIndexOf('.');
  // A leading dot names a hidden file, not an extension.
  return dot > 0 && dot < name.size() - 1 ? dot : -1;
}
} // namespace

QString noInternetMessage() {
  return QStringLiteral("No internet connection.");
}
QString invalidNameMessage() {
  return QStringLiteral("Invalid characters found in filename.\nInvalid characters: "
                        "',|,\\,?,*,<,\",:,;,>,+,[,],~,%,#,!");
}
QString invalidTagCharactersMessage() {
  return QStringLiteral("Error!\nInvalid characters found in tags "
                        "(',|,\\,?,*,<,\",:,;,>,+,[,],(,),~,%,#,!,$,&,/,@,-)");
}
QString tagTooLongMessage() {
  return QStringLiteral("Error!\nOne or more tags contain more than 50 characters.");
}
QString tagCharactersAndLengthMessage() {
  return invalidTagCharactersMessage() +
         QStringLiteral("\nOne or more tags contain more than 50 characters.");
}

bool isValidNameString(const QString &name) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_\\-.$@&() ]*$"));
  return re.match(name).hasMatch();
}

bool isValidTagString(const QString &tag) {
  return onlyTagCharacters(tag) && tag.size() <= kMaxTagLength;
}

std::optional<QString> tagsProblem(const QString &tagsText) {
  // split keeps empty parts, so "a,,b" and an empty text pass. Spaces are not trimmed: "red, blue"
  // is refused for its space.
  for (const QString &tag : tagsText.split(',')) {
    // Both tests run before either is judged, so a tag that breaks both gets the combined message.
    const bool chars = onlyTagCharacters(tag);
    const bool length = tag.size() <= kMaxTagLength;
    if (!chars && !length)
      return tagCharactersAndLengthMessage();
    if (!chars)
      return invalidTagCharactersMessage();
    if (!length)
      return tagTooLongMessage();
  }
  return std::nullopt;
}

std::optional<QString> check(bool reachable, const QString &name, const QString &tagsText) {
  if (!reachable)
    return noInternetMessage();
  if (!isValidNameString(name))
    return invalidNameMessage();
  return tagsProblem(tagsText);
}

QString newFileName(const QString &typedName, const QString &currentName) {
  const int dot = extensionDot(currentName);
  // "trip" typed for "photo.png" gives "trip.png".
  return dot < 0 ? typedName : typedName + '.' + currentName.mid(dot + 1);
}

QString nameWithoutExtension(const QString &currentName) {
  const int dot = extensionDot(currentName);
  // Only the last extension goes: "a.tar.gz" gives "a.tar".
  return dot < 0 ? currentName : currentName.left(dot);
}

} // namespace NameTagRules
