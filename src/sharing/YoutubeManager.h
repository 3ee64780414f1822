#pragma once

#include "sharing/Files.h"
#include "sharing/videosite/YoutubeVideo.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class OAuthSignIn;
class ResumableUpload;
class VideoSiteAuthorizer;
class VideoSiteTicket;
class YouTubeApi;

// What the video-site client reports, on the main thread. Every operation
// is optional: the defaults do nothing.
class YoutubeManagerDelegate {
public:
  virtual ~YoutubeManagerDelegate() = default;
  // The uploads in day sections after a list load (empty when it failed).
  virtual void fetchedYoutubeUploadedVideos(const FileSections &sections) { Q_UNUSED(sections); }
  virtual void youtubeUpLoadProgress_totalData(quint64 sent, quint64 total) {
    Q_UNUSED(sent);
    Q_UNUSED(total);
  }
  virtual void youtubeUploadSuccess(const QString &watchPage) { Q_UNUSED(watchPage); }
  virtual void youtubeUploadFailed(const QString &error) { Q_UNUSED(error); }
  virtual void youtubeDeleteSuccess(const QString &title) { Q_UNUSED(title); }
  virtual void youtubeDeleteFailed(const QString &error) { Q_UNUSED(error); }
  virtual void fetchedYoutubeFileDetail(const YoutubeVideo &video) { Q_UNUSED(video); }
  virtual void youtubeUpdateVideoDetailsSuccess(const QString &title) { Q_UNUSED(title); }
  virtual void youtubeUpdateVideoDetailsFailed(const QString &error) { Q_UNUSED(error); }
  // A sign-in that was refused, cancelled or failed; the operation that
  // waited for it does not run.
  virtual void youtubeSignInFailed(const QString &error) { Q_UNUSED(error); }
  // A detail fetch that failed (or found no such video).
  virtual void fetchYoutubeFileDetailFailed(const QString &error) { Q_UNUSED(error); }
};

// The program's client of the user's video-site (YouTube) account: browser
// sign-in, the uploads list in day sections, resumable upload with
// progress, pause, resume and cancel, details, update, delete and sign-out.
// The authorization lives in the keyring item "Korvel YouTube Auth".
// Results go to the one delegate, which each window sets right before its
// call. Main thread only.
class YoutubeManager : public QObject {
  Q_OBJECT
public:
  // The process's client, made on first use.
  static YoutubeManager *sharedInstance();
  // A client of its own (tests); reads the stored authorization.
  explicit YoutubeManager(QObject *parent = nullptr);
  ~YoutubeManager() override;

  bool isYoutubeSignedIn() const;
  // The region of the category request: the locale's country, else "US".
  static QString categoryRegionCode();
  // The signed-in account's e-mail; a null text when none can authorize.
  QString signedInUsername() const;

  // (Re)loads the uploads; signs in first when needed.
  void getYouTubeFiles();
  FileSections getYoutubeUploadVideos() const { return youtubeUploadsArray; }
  void setYoutubeUploadVideos(const FileSections &sections) { youtubeUploadsArray = sections; }

  // Uploads a movie with a title, description, comma-separated tags,
  // category id and privacy status; an empty description, tags text or
  // category is left out.
  void uploadVideoFile_fileUrl_description_tags_category_privacyStatus(
      const QString &title, const QUrl &file, const QString &description, const QString &tags,
      const QString &category, const QString &privacyStatus);
  void uploadVideoWithVideoObject_fileUrl_resumeUploadLocationURL(const YoutubeVideo &video,
                                                                  const QUrl &file,
                                                                  const QUrl &resumeLocation);
  void stopCurrentUpload();
  void pauseCurrentUpload();
  void resumeCurrentUpload(); // only when paused
  bool isUploadPaused() const;
  bool isUploading() const;
  // Starts the running upload again from what the site holds of it; nothing
  // when no upload session is held.
  void restartUpload();
  void restartUploadFileUrl(const QUrl &file);

  // Deletes the video with this id on the site (signs in first when
  // needed) and then drops it from the sections.
  void deleteYoutubeUploadVideoWithId(const QString &videoId);
  // Fetches the record's video with its snippet and status.
  void getYoutubeVideoDetails(const Files &record);
  // Writes the video's snippet and status back.
  void updateVideoWithVideoObject(const YoutubeVideo &video);
  // Forgets the account: the keyring item, the authorization, the listed
  // uploads and the uploads playlist.
  void signoutYoutube();

  void setDelegate(YoutubeManagerDelegate *delegate);
  YoutubeManagerDelegate *delegate() const;

  // One video record of a playlist item; nullptr when it names no video or
  // has no publish time.
  static FilesPtr getFileObjectFrom(const QJsonObject &playlistItem);
  // Records of the items in answer order, filed by publish day, newest first.
  static FileSections sectionsFromPlaylistItems(const QJsonArray &items);
  static QString MIMETypeForFilename_defaultMIMEType(const QString &fileName,
                                                     const QString &fallback);

  // The last sign-in or channel-lookup error.
  QString channelListFetchError() const { return _channelListFetchError; }
  QString uploadsPlaylistId() const { return _myPlaylists; }
  QUrl uploadLocationURL() const;
  // Tests shorten the waits before a request is repeated.
  void setRetryDelayMs(int ms);

private:
  void runSigninThenHandler(std::function<void()> handler);
  void whenSignedIn(std::function<void()> handler);
  void fetchMyChannelList();
  void fetchVideoCategories();
  void fetchUploadedVideos();
  void startUpload(ResumableUpload *upload, const QUrl &file, const YoutubeVideo &video);
  template <typename F> void tell(F &&f);

  QString _myPlaylists; // id of the uploads playlist
  QPointer<VideoSiteTicket> _channelListTicket;
  QPointer<VideoSiteTicket> _videoCategoryTicket;
  QString _channelListFetchError;
  QPointer<VideoSiteTicket> _playlistItemListTicket;
  QString _playlistFetchError;
  QPointer<ResumableUpload> _uploadFileTicket;
  QUrl uploadFile_; // of the running upload
  YoutubeVideo uploadVideo_;
  QPointer<VideoSiteTicket> _deleteFileTicket;
  QPointer<VideoSiteTicket> _videoDetailTicket;
  QPointer<VideoSiteTicket> _updateFileTicket;
  QPointer<OAuthSignIn> _redirectHTTPHandler;
  YoutubeManagerDelegate *delegate_ = nullptr;
  QPointer<QObject> delegateObject_; // set when the delegate is a QObject
  bool delegateIsObject_ = false;
  FileSections youtubeUploadsArray;

  VideoSiteAuthorizer *authorizer_;
  YouTubeApi *api_;
  int retryDelayMs_ = 1000;
};
