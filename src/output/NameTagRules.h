#pragma once

#include <QString>

#include <optional>

// The rules the name and tags of an upload (a new capture, or an uploaded
// file being renamed) must meet before they are sent, with the texts of
// their alerts. Shared by the editor's uploads and the gallery.
namespace NameTagRules {

QString noInternetMessage();
QString invalidNameMessage();
QString invalidTagCharactersMessage();
QString tagTooLongMessage();
QString tagCharactersAndLengthMessage();

// Letters a-z, A-Z, digits and "_-.$@&() " only; an empty name passes.
bool isValidNameString(const QString &name);
// Letters, digits and "_" only, at most 50 characters; empty passes.
bool isValidTagString(const QString &tag);
// The alert of the first tag of the comma-joined text that breaks a rule.
std::optional<QString> tagsProblem(const QString &tagsText);
// Every check in order (network, name, tags): the first refusal's text.
std::optional<QString> check(bool reachable, const QString &name, const QString &tagsText);

// The name sent for a typed name: the typed name with the current name's
// extension, or the typed name alone when the current name has none.
QString newFileName(const QString &typedName, const QString &currentName);
// The current name without its extension.
QString nameWithoutExtension(const QString &currentName);

} // namespace NameTagRules
