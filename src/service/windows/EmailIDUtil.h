#pragma once

#include <QString>
#include <QStringList>

// Text tests applied to what the user types in the account windows before
// anything is sent to the hosted service, plus the small text helpers the
// windows share (trimming, domain cleaning, domain suggestions).
namespace EmailIDUtil {

// YES when the text is an acceptable e-mail address: only e-mail characters
// (letters, digits and "@", ".", "%", "+", "-", "_"), exactly one "@", no
// "..", a last "." after the "@" but not right after it, and at least two
// characters after that last ".". Blanks at both ends are ignored.
bool IsValidEmailIDFormat(const QString &text);

// YES when the text, trimmed of blanks, is NOT empty (the name reads the
// other way round; every caller uses it as a test for content).
bool IsEmailIDEmpty(const QString &text);

// YES when the whole text is a tenant name: letters, digits, "_" and "-",
// beginning and ending with a letter or digit. Case is ignored.
bool isValidDomain(const QString &text);

// YES when no character lies outside letters, digits, "_" and "-".
bool isValidCharacters(const QString &text);

// Blanks and tabs removed from both ends.
QString trimBlanksAndTabs(const QString &text);

// Blanks (U+0020) removed from both ends.
QString trimBlanks(const QString &text);

// The login window's domain cleaning: every "https://" and then every
// "http://" is removed (any case), then the text is cut at its first "/".
QString formattedDomain(const QString &text);

// The sign-up window's suggestion from an e-mail: first dot label of the
// local part, "-", the domain part's labels but the last joined by "-".
// Empty when the e-mail does not split into exactly two parts at "@".
QString suggestedTenantFromEmail(const QString &email);

// The login window's domain derived from the id: the part after the first
// "@", its last dot label dropped, the remaining dots made "-", followed by
// "." and the product web domain. Empty without "@" or a "." after it.
QString domainFromLoginId(const QString &id, const QString &productWebDomain);

// A host name that reached us in a server answer is used only when it is a
// single tenant label that passes isValidDomain directly under the configured
// tenant domain ("<tenant>.<tenantDomain>", any case), or the configured
// tenant domain itself (a service that serves every tenant on one host).
// Answers the cleaned host (trimmed, lower case), or an empty string when it
// is refused.
QString acceptedServerDomain(const QString &host, const QString &tenantDomain);

// Suggested tenant names from a comma-separated server list, each trimmed;
// names that fail isValidDomain are dropped. At most `limit` entries.
QStringList acceptedSuggestions(const QString &commaSeparated, int limit = 3);

} // namespace EmailIDUtil
