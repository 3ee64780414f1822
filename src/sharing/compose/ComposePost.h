#pragma once

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The post the compose window sends, as a dictionary, and the team-name
// matching its token field uses.
namespace ComposePost {

enum Type { StatusPost = 0, TeamPost = 1 };

// type 0: {"attachments", "body", "feed_type": "status"}; type 1 with at
// least one token: {"attachments", "body", "feed_type": "team", "visibility":
// "DEFAULT" or "EMPLOYEE_ONLY", "team_id": the ids of the master-list
// entries whose "name" equals a token, in token order, joined by "," (left
// out when none matched)}; anything else: an empty dictionary.
QVariantMap build(int type, const QString &body, const QVariantList &attachmentIds,
                  const QStringList &tokens, const QVariantList &masterList, bool sendToAllMembers);

// Text folded for comparisons that ignore case and accents.
QString folded(const QString &text);

// The names that begin with the typed text, ignoring case and accents, in
// the order given.
QStringList completions(const QStringList &names, const QString &typed);

} // namespace ComposePost
