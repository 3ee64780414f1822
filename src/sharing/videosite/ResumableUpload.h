#pragma once

#include "sharing/videosite/VideoSiteHttp.h"
#include "sharing/videosite/YoutubeVideo.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <deque>

class VideoSiteAuthorizer;

// One resumable upload of a movie to the video site (videos.insert, part
// "snippet,status"): the upload session is opened with the video's
// metadata, then the file goes up in chunks. After a lost connection or a
// busy site the upload asks the site how much it holds and carries on from
// there; pause stops sending and resume carries on the same way. Reports on
// the main thread; a cancelled upload reports nothing.
class ResumableUpload : public QObject {
  Q_OBJECT
public:
  ResumableUpload(VideoSiteAuthorizer *authorizer, YoutubeVideo video, QString filePath,
                  QString mimeType, QObject *parent = nullptr);
  ~ResumableUpload() override;

  // An upload session opened earlier (the site's address for it), to carry
  // on instead of opening a new one. Set before start().
  void setResumeLocation(const QUrl &location) { session_ = location; }
  QUrl sessionUrl() const { return session_; }

  void start();
  void pause();
  void resume();
  void cancel();
  bool isPaused() const { return state_ == State::Paused; }
  bool isFinished() const { return state_ == State::Done; }
  qint64 totalBytes() const { return total_; }

  // Tests shorten the wait before asking again.
  void setRetryDelayMs(int ms) { retryDelayMs_ = ms; }
  static constexpr int kMaxAttempts = 6;
  // Answers in a row that leave the site holding no more than before (a 308
  // whose Range does not grow) before the upload ends with an error.
  static constexpr int kMaxStalledAnswers = 6;
  // Chunks whose answers are weighed together: when the site has taken
  // less than a tenth of the bytes sent in that many chunks in a row, the
  // upload ends with an error instead of sending the movie over and over.
  static constexpr int kAcknowledgedWindow = 8;

Q_SIGNALS:
  void progress(qint64 sent, qint64 total);
  // With the uploaded video, or an empty one and the reason.
  void finished(const YoutubeVideo &video, const QString &error);

private:
  enum class State { Idle, Opening, Sending, Asking, Waiting, Paused, Done };

  void openSession();
  void sendChunk();
  void askOffset();
  void onAnswer(const VideoSiteReply &reply);
  void onFailure(const VideoSiteReply &reply);
  void send(platform::http::HttpExchange exchange, State state);
  void fail(const QString &error);
  void stopNetwork();
  // Weighs one chunk's answer; false (after failing the upload) when the
  // site keeps taking only a small part of what it is sent.
  bool weighChunk(qint64 sent, qint64 acknowledged);

  VideoSiteAuthorizer *authorizer_;
  YoutubeVideo video_;
  QString filePath_;
  QString mimeType_;
  QFile file_;
  qint64 total_ = 0;
  qint64 offset_ = 0; // bytes the site holds
  qint64 chunk_ = 0;
  QUrl session_;
  State state_ = State::Idle;
  State resumeTo_ = State::Idle;
  QPointer<VideoSiteTicket> ticket_;
  QTimer retryTimer_;
  int failures_ = 0;
  qint64 furthest_ = 0; // the most the site has said it holds
  int stalledAnswers_ = 0;
  qint64 chunkLength_ = 0; // bytes of the chunk on the way
  struct Weighed {
    qint64 sent = 0;
    qint64 acknowledged = 0;
  };
  std::deque<Weighed> lastChunks_; // the last kAcknowledgedWindow chunks
  bool refreshedToken_ = false;
  // A chunk refused as not continuing the upload (an earlier chunk, cut off
  // on our side, may still have reached the site): ask once what it holds.
  bool resynced_ = false;
  int retryDelayMs_ = 1000;
};
