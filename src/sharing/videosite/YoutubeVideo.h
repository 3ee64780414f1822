#pragma once

#include <QJsonObject>
#include <QStringList>
#include <QUrl>

// A video resource of the video site's API: its id, snippet (title,
// description, tags, category, thumbnails, publish time) and status
// (privacy). Fields the program does not edit are kept as they came.
class YoutubeVideo {
public:
  YoutubeVideo() = default;
  explicit YoutubeVideo(QJsonObject object) : object_(std::move(object)) {}

  const QJsonObject &json() const { return object_; }
  bool isNull() const { return object_.isEmpty(); }

  QString identifier() const;
  QString title() const;
  void setTitle(const QString &title);
  QString videoDescription() const;
  void setVideoDescription(const QString &text);
  QStringList tags() const; // empty when the video has none
  void setTags(const QStringList &tags);
  QString categoryId() const;
  void setCategoryId(const QString &id);
  QString privacyStatus() const;
  void setPrivacyStatus(const QString &status);
  // The default thumbnail, only when it is an https address.
  QUrl defaultThumbnailUrl() const;

  // What an update sends: the id, snippet and status.
  QJsonObject updateBody() const;

private:
  QJsonObject snippet() const { return object_.value("snippet").toObject(); }
  void setSnippetValue(const QString &key, const QJsonValue &value);

  QJsonObject object_;
};

namespace VideoSiteText {

// Tags typed as "a,b,c": split at each comma, nothing trimmed; empty pieces
// are no tags, so an empty text gives none.
QStringList splitTags(const QString &text);

// An https URL from a text the site sent; invalid for anything else.
QUrl httpsUrl(const QString &text);

// The watch-page address of a video id (empty when the id is not one or
// the watch-page setting is not an https address).
QString watchPageAddress(const QString &videoId);

// A video id of the site: letters, digits, "-" and "_" only.
bool isVideoId(const QString &id);

// The leading whole number of a video id: an optional sign, then digits;
// 0 when no digit follows.
qint64 leadingNumber(const QString &text);

} // namespace VideoSiteText
