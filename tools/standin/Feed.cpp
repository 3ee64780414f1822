/*
 * Checks a feed entry rule by rule and returns the message for the first one broken, or an empty
 * string if it may be kept. Nothing is changed; the store is consulted only for the attachments'
 * owners.
 */
#include "Feed.h"

#include <QJsonArray>
#include <QStringList>

namespace standin {

namespace {

bool isDecimalId(const QString &text) {
  bool ok = false;
  // ok is read after the conversion has set it. Signs of trouble such as "", "12x" or "-3" give
  // false.
  return text.toLongLong(&ok) > 0 && ok;
}

} // namespace

QString checkFeedPost(const QJsonObject &feed, qint64 userId, const Store &store) {
  const QString type = feed.value("feed_type").toString();
  if (type != QLatin1String("status") && type != QLatin1String("team"))
    return QStringLiteral("Invalid feed.");
  if (type == QLatin1String("team")) {
    // Going through a variant accepts a bare number as well as text. "3, 5" passes because items
    // are trimmed; "3,,5" fails on its empty item.
    const QString teams = feed.value("team_id").toVariant().toString();
    const QStringList ids = teams.split(QLatin1Char(','));
    if (teams.isEmpty())
      return QStringLiteral("Choose at least one team.");
    for (const QString &id : ids)
      if (!isDecimalId(id.trimmed()))
        return QStringLiteral("Unknown team.");
  }
  if (feed.contains("visibility")) {
    const QString visibility = feed.value("visibility").toString();
    if (visibility != QLatin1String("DEFAULT") && visibility != QLatin1String("EMPLOYEE_ONLY"))
      return QStringLiteral("Invalid visibility.");
  }
  const QJsonValue attachments = feed.value("attachments");
  // A missing key is fine, but an explicit null is neither undefined nor an array and is refused.
  if (!attachments.isUndefined() && !attachments.isArray())
    return QStringLiteral("Invalid attachments.");
  const QJsonArray list = attachments.toArray();
  for (const QJsonValue &v : list) {
    // Text that is not a number becomes 0, which the id check below turns away.
    const qint64 id = v.isString() ? v.toString().toLongLong() : v.toVariant().toLongLong();
    const std::optional<FileRecord> file = store.file(id);
    if (id <= 0 || !file || file->userId != userId)
      return QStringLiteral("An attachment is not one of your files.");
  }
  if (feed.value("body").toString().trimmed().isEmpty() && list.isEmpty())
    return QStringLiteral("The post is empty.");
  return {};
}

} // namespace standin
