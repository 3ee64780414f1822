#pragma once

// The activity feed as the stand-in takes posts: the compose window's status
// and team posts and the problem report's team entry all arrive at
// POST /api/feeds.json; this is what a post must hold to be kept.

#include "Store.h"

#include <QJsonObject>
#include <QString>

namespace standin {

// "" when the feed entry may be kept for the user, else the message the
// service answers with (code 1000):
// - "feed_type" is "status" or "team"; a team post names its teams in
//   "team_id" (ids joined by ",");
// - "visibility", when present, is "DEFAULT" or "EMPLOYEE_ONLY";
// - "attachments" is an array of ids (numbers or decimal text) of the
//   poster's own uploads;
// - a post has a "body" text or at least one attachment.
QString checkFeedPost(const QJsonObject &feed, qint64 userId, const Store &store);

} // namespace standin
