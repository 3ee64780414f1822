/*
 * Keeps a video as the JSON object the site sent and reads or edits it in place. Getters look
 * their value up at each call and give an empty result when a level is missing; setters write back
 * into the same object, so updateBody() returns unedited snippet and status fields along with the
 * edited ones. The VideoSiteText helpers check text before it is used as an address or an id.
 */
#include "sharing/videosite/YoutubeVideo.h"

#include "sharing/videosite/VideoSiteSettings.h"

#include <QJsonArray>
#include <QUrlQuery>

QString YoutubeVideo::identifier() const {
  return object_.value("id").toString();
}

QString YoutubeVideo::title() const {
  return snippet().value("title").toString();
}

void YoutubeVideo::setTitle(const QString &title) {
  setSnippetValue("title", title);
}

QString YoutubeVideo::videoDescription() const {
  return snippet().value("description").toString();
}

void YoutubeVideo::setVideoDescription(const QString &text) {
  setSnippetValue("description", text);
}

QStringList YoutubeVideo::tags() const {
  QStringList out;
  for (const QJsonValue &v : snippet().value("tags").toArray())
    out.append(v.toString());
  return out;
}

void YoutubeVideo::setTags(const QStringList &tags) {
  setSnippetValue("tags", QJsonArray::fromStringList(tags));
}

QString YoutubeVideo::categoryId() const {
  return snippet().value("categoryId").toString();
}

void YoutubeVideo::setCategoryId(const QString &id) {
  setSnippetValue("categoryId", id);
}

QString YoutubeVideo::privacyStatus() const {
  return object_.value("status").toObject().value("privacyStatus").toString();
}

// Creates the status object when the video had none, and from then on updateBody() includes it.
void YoutubeVideo::setPrivacyStatus(const QString &status) {
  QJsonObject s = object_.value("status").toObject();
  s.insert("privacyStatus", status);
  object_.insert("status", s);
}

// A missing level yields an empty text, which httpsUrl turns into an invalid URL, so no separate
// checks are needed.
QUrl YoutubeVideo::defaultThumbnailUrl() const {
  const QJsonObject thumbs = snippet().value("thumbnails").toObject();
  return VideoSiteText::httpsUrl(thumbs.value("default").toObject().value("url").toString());
}

QJsonObject YoutubeVideo::updateBody() const {
  QJsonObject body{{"id", identifier()}, {"snippet", snippet()}};
  // Status is left out when the video came without it, rather than sent as an empty object.
  if (object_.contains("status"))
    body.insert("status", object_.value("status"));
  return body;
}

// QJsonObject is a value, so snippet() returns a copy; without the final insert the change would
// be lost.
void YoutubeVideo::setSnippetValue(const QString &key, const QJsonValue &value) {
  QJsonObject s = snippet();
  s.insert(key, value);
  object_.insert("snippet", s);
}

namespace VideoSiteText {

// "a, b,,c" gives "a", " b" and "c": the space stays and the empty piece goes.
QStringList splitTags(const QString &text) {
  return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QUrl httpsUrl(const QString &text) {
  const QUrl url(text, QUrl::StrictMode);
  // An address with a user name or password before the host is refused too, as that part can make
  // it look like a different site.
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
      !url.userInfo().isEmpty())
    return {};
  return url;
}

bool isVideoId(const QString &id) {
  if (id.isEmpty() || id.size() > 64)
    return false;
  // isLetterOrNumber accepts letters of any script, so the limit of 128 is what narrows it to
  // ASCII.
  for (const QChar c : id)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_')
      return false;
  return true;
}

QString watchPageAddress(const QString &videoId) {
  QUrl url = VideoSiteSettings::watchPageUrl();
  if (!isVideoId(videoId) || url.scheme() != QLatin1String("https") || url.host().isEmpty())
    return {};
  // Starts from the query already in the setting, so its items stay and "v" is added after them.
  QUrlQuery query(url);
  query.addQueryItem(QStringLiteral("v"), videoId);
  url.setQuery(query);
  return url.toString(QUrl::FullyEncoded);
}

qint64 leadingNumber(const QString &text) {
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
    negative = text[i] == u'-';
    ++i;
  }
  qint64 value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    const int digit = text[i].unicode() - u'0';
    // Tested before multiplying, as signed overflow is undefined. The maximum ends in ...5807:
    // after ...580 a digit 7 still fits, while an 8 returns the limit for the sign.
    if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
      return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

} // namespace VideoSiteText
