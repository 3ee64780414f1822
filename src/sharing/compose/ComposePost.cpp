/*
 * Turns the compose window's state into the dictionary that gets posted, and matches team names
 * against typed text. The functions keep no state, so each result depends on the arguments alone.
 * Suggestions match loosely by folded prefix, while the post looks up a finished token by its
 * exact name.
 */
#include "sharing/compose/ComposePost.h"

namespace ComposePost {

QVariantMap build(int type, const QString &body, const QVariantList &attachmentIds,
                  const QStringList &tokens, const QVariantList &masterList,
                  bool sendToAllMembers) {
  QVariantMap post;
  if (type == StatusPost) {
    post.insert(QStringLiteral("feed_type"), QStringLiteral("status"));
  } else if (type == TeamPost && !tokens.isEmpty()) {
    post.insert(QStringLiteral("feed_type"), QStringLiteral("team"));
    post.insert(QStringLiteral("visibility"),
                sendToAllMembers ? QStringLiteral("DEFAULT") : QStringLiteral("EMPLOYEE_ONLY"));
    // The comparison respects case and accents. Two entries sharing a name both count: token "Ops"
    // with ids 7 and 9 gives "7,9".
    QStringList ids;
    for (const QString &token : tokens)
      for (const QVariant &entry : masterList) {
        const QVariantMap team = entry.toMap();
        if (team.value(QStringLiteral("name")).toString() == token)
          ids << team.value(QStringLiteral("id")).toString();
      }
    if (!ids.isEmpty())
      post.insert(QStringLiteral("team_id"), ids.join(QLatin1Char(',')));
  } else {
    return {};
  }
  post.insert(QStringLiteral("attachments"), attachmentIds);
  post.insert(QStringLiteral("body"), body);
  return post;
}

QString folded(const QString &text) {
  // Decomposition splits "é" into "e" and a combining mark, which the loop drops, so "Équipe"
  // becomes "equipe".
  const QString decomposed = text.normalized(QString::NormalizationForm_D);
  QString out;
  out.reserve(decomposed.size());
  for (const QChar c : decomposed)
    if (c.category() != QChar::Mark_NonSpacing)
      out += c;
  return out.toCaseFolded();
}

QStringList completions(const QStringList &names, const QString &typed) {
  const QString prefix = folded(typed);
  QStringList out;
  // An empty prefix matches every name.
  for (const QString &name : names)
    if (folded(name).startsWith(prefix))
      out << name;
  return out;
}

} // namespace ComposePost
