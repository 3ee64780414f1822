#pragma once

#include "sharing/videosite/VideoSiteHttp.h"
#include "sharing/videosite/YoutubeVideo.h"

#include <QJsonArray>
#include <QObject>

#include <functional>

class VideoSiteAuthorizer;

// The video site's Data API as the client uses it: each call signs its
// request with the authorizer's token, answers once on the main thread and
// returns its ticket. A refused token is refreshed and the request sent once
// more; a request that failed on the way (no answer, or the site busy) is
// repeated up to twice.
class YouTubeApi : public QObject {
  Q_OBJECT
public:
  YouTubeApi(VideoSiteAuthorizer *authorizer, QObject *parent = nullptr);

  using Done = VideoSiteTicket::Done;

  // channels.list, part "contentDetails", mine, at most 50.
  VideoSiteTicket *listMyChannels(Done done);
  // videoCategories.list, part "snippet,id", for a region (two letters).
  VideoSiteTicket *listVideoCategories(const QString &regionCode, Done done);
  // playlistItems.list, part "snippet,contentDetails", 50 a page, every
  // page followed: `done` gets all items and the last page's reply.
  VideoSiteTicket *listAllPlaylistItems(
      const QString &playlistId,
      std::function<void(const QJsonArray &items, const VideoSiteReply &reply)> done);
  // videos.list, part "snippet, status", one id, at most 1.
  VideoSiteTicket *listVideo(const QString &videoId, Done done);
  // videos.update, part "snippet, status".
  VideoSiteTicket *updateVideo(const YoutubeVideo &video, Done done);
  // videos.delete.
  VideoSiteTicket *deleteVideo(const QString &videoId, Done done);

  // Retry delays (tests shorten them).
  void setRetryDelayMs(int ms) { retryDelayMs_ = ms; }
  static constexpr int kMaxPages = 400;

private:
  struct Call;
  VideoSiteTicket *call(const QByteArray &method, const QString &path,
                        const QList<QPair<QString, QString>> &query, const QJsonObject &body,
                        Done done);
  void run(const std::shared_ptr<Call> &call);

  VideoSiteAuthorizer *authorizer_;
  int retryDelayMs_ = 1000;
};

// The base URL with a path appended and the query items percent-encoded.
QUrl videoSiteUrl(const QUrl &base, const QString &path,
                  const QList<QPair<QString, QString>> &query);
