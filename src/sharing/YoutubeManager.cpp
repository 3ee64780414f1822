/*
 * Signs a user in to YouTube, lists their uploaded videos by day, and uploads, deletes, reads and
 * updates videos, telling one delegate how each ended. Listing, deleting and reading details pass
 * through whenSignedIn(), which runs the work at once or after a sign-in. The list comes in two
 * steps: a channel lookup yields the uploads playlist, whose items become the day sections. One
 * upload at a time is tracked, together with its file and video, so that it can be paused, stopped
 * or restarted from its session address. Answers arrive later in callbacks, which update the
 * shared state before they tell the delegate.
 */
#include "sharing/YoutubeManager.h"

#include "sharing/videosite/OAuthSignIn.h"
#include "sharing/videosite/ResumableUpload.h"
#include "sharing/videosite/VideoSiteAuthorizer.h"
#include "sharing/videosite/YouTubeApi.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QWidget>

// Created on the first call and never deleted here, so callers may keep the pointer.
YoutubeManager *YoutubeManager::sharedInstance() {
  static YoutubeManager *instance = new YoutubeManager;
  return instance;
}

YoutubeManager::YoutubeManager(QObject *parent)
    : QObject(parent), authorizer_(new VideoSiteAuthorizer(this)),
      api_(new YouTubeApi(authorizer_, this)) {
  // A sign-in stored by an earlier run is taken up here, so the user need not sign in again.
  authorizer_->setAuthorization(VideoSiteAuthStore::read());
}

YoutubeManager::~YoutubeManager() = default;

// The API object gets the new delay at once. An upload takes it when it is created, so one already
// running keeps the old value.
void YoutubeManager::setRetryDelayMs(int ms) {
  retryDelayMs_ = ms;
  api_->setRetryDelayMs(ms);
}

// ---- delegate

void YoutubeManager::setDelegate(YoutubeManagerDelegate *delegate) {
  delegate_ = delegate;
  // The delegate need not be a QObject. The flag records whether it was one, which tells a
  // delegate that has been destroyed from one that could never be tracked. A delegate of the
  // second kind must be replaced or reset with null before it is destroyed.
  delegateObject_ = dynamic_cast<QObject *>(delegate);
  delegateIsObject_ = delegateObject_ != nullptr;
}

YoutubeManagerDelegate *YoutubeManager::delegate() const {
  // A delegate that is a QObject may have gone away since it was set.
  if (delegateIsObject_ && !delegateObject_)
    return nullptr;
  return delegate_;
}

// The delegate is looked up at the moment of the call, so a request that outlives its window ends
// quietly. With no delegate the function is not run and the outcome is not kept for later.
template <typename F> void YoutubeManager::tell(F &&f) {
  if (YoutubeManagerDelegate *d = delegate())
    f(d);
}

// ---- sign-in

bool YoutubeManager::isYoutubeSignedIn() const {
  return !signedInUsername().isNull();
}

// Being signed in takes both a usable authorization and a known email. The null string returned
// otherwise is what isYoutubeSignedIn() tests, so an empty but non-null email must not be passed
// through.
QString YoutubeManager::signedInUsername() const {
  if (!authorizer_->canAuthorize() || authorizer_->email().isEmpty())
    return {};
  return authorizer_->email();
}

// The handler runs only after a successful sign-in. On failure it is dropped and the delegate gets
// youtubeSignInFailed instead. An attempt still held from before is abandoned first, so that two
// do not compete.
void YoutubeManager::runSigninThenHandler(std::function<void()> handler) {
  if (_redirectHTTPHandler) {
    _redirectHTTPHandler->abandon();
    _redirectHTTPHandler->deleteLater();
  }
  auto *signIn = new OAuthSignIn(this);
  _redirectHTTPHandler = signIn;
  connect(signIn, &OAuthSignIn::finished, this,
          [this, signIn, handler = std::move(handler)](
              const std::optional<VideoSiteAuthorization> &auth, const QString &error) {
            // Deleted later, not here: this code runs inside the object's own signal, and deleting
            // it now would destroy the sender and this closure while both are in use.
            signIn->deleteLater();
            for (QWidget *w : QApplication::topLevelWidgets())
              if (w->isVisible())
                w->raise();
            if (!auth) {
              qWarning("YouTube sign-in failed: %s", qPrintable(error));
              _channelListFetchError = error;
              tell([&](YoutubeManagerDelegate *d) { d->youtubeSignInFailed(error); });
              return;
            }
            // Compared before setAuthorization() below replaces the old email. The same address in
            // different capitals counts as the same account and keeps its list and playlist.
            if (auth->email.compare(authorizer_->email(), Qt::CaseInsensitive) != 0) {
              // Another account: nothing of the last one's list carries over.
              _myPlaylists.clear();
              youtubeUploadsArray.clear();
            }
            authorizer_->setAuthorization(auth);
            // A failed write does not undo the sign-in: the authorization set above still serves
            // this run.
            if (!VideoSiteAuthStore::write(*auth))
              qWarning("The YouTube sign-in could not be kept in the keyring");
            _channelListFetchError.clear();
            handler();
          });
  signIn->start();
}

// The handler may run before this returns or much later, so it must hold copies of what it needs,
// not references to the caller's locals.
void YoutubeManager::whenSignedIn(std::function<void()> handler) {
  if (isYoutubeSignedIn())
    handler();
  else
    runSigninThenHandler(std::move(handler));
}

void YoutubeManager::signoutYoutube() {
  if (_redirectHTTPHandler) {
    _redirectHTTPHandler->abandon();
    _redirectHTTPHandler->deleteLater();
  }
  // A list answer still on its way belongs to the old account.
  for (VideoSiteTicket *t :
       {_channelListTicket.data(), _playlistItemListTicket.data(), _videoCategoryTicket.data()})
    if (t)
      t->cancel();
  // A failed removal is only logged; the sign-out in memory below goes ahead either way.
  if (!VideoSiteAuthStore::remove())
    qWarning("The YouTube sign-in could not be removed from the keyring");
  authorizer_->setAuthorization(std::nullopt);
  youtubeUploadsArray.clear();
  _myPlaylists.clear();
}

// ---- uploads list

void YoutubeManager::getYouTubeFiles() {
  // The playlist id is kept after the first lookup, so later reloads skip the channel request and
  // go straight to the items. Sign-out and a change of account empty it, which forces a new
  // lookup.
  whenSignedIn([this] {
    if (!_myPlaylists.isEmpty())
      fetchUploadedVideos();
    else
      fetchMyChannelList();
  });
}

void YoutubeManager::fetchMyChannelList() {
  _myPlaylists.clear();
  _channelListFetchError.clear();
  _channelListTicket = api_->listMyChannels([this](const VideoSiteReply &reply) {
    _channelListTicket = nullptr;
    const QJsonArray channels = reply.json.value("items").toArray();
    // Only the first channel counts. A key missing anywhere along the path yields an empty string
    // instead of an error, so the single isEmpty() test below covers an incomplete answer too.
    if (reply.ok() && !channels.isEmpty())
      _myPlaylists = channels.first()
                         .toObject()
                         .value("contentDetails")
                         .toObject()
                         .value("relatedPlaylists")
                         .toObject()
                         .value("uploads")
                         .toString();
    _channelListFetchError = reply.ok() ? QString() : reply.errorText();
    if (!reply.ok())
      qWarning("YouTube channel lookup failed: %s", qPrintable(_channelListFetchError));
    if (!_myPlaylists.isEmpty())
      fetchUploadedVideos();
    fetchVideoCategories(); // whatever the channel lookup gave
  });
}

QString YoutubeManager::categoryRegionCode() {
  // Only two-letter codes pass. A locale for Germany gives DE, while one for Latin America gives
  // the three-digit 419 and so falls back to US.
  const QString code = QLocale::territoryToCode(QLocale().territory());
  return code.size() == 2 ? code : QStringLiteral("US"); // the site needs a region
}

void YoutubeManager::fetchVideoCategories() {
  // Asked for after every channel lookup; a failure is only logged, and
  // the answer is not used.
  _videoCategoryTicket =
      api_->listVideoCategories(categoryRegionCode(), [this](const VideoSiteReply &reply) {
        _videoCategoryTicket = nullptr;
        if (!reply.ok())
          qWarning("Could not fetch video category list: %s", qPrintable(reply.errorText()));
      });
}

void YoutubeManager::fetchUploadedVideos() {
  if (_myPlaylists.isEmpty())
    return;
  // A failed reply takes the same path as a good one: the list is replaced by whatever items came
  // with it and the delegate is told. The failure itself is kept in _playlistFetchError.
  _playlistItemListTicket = api_->listAllPlaylistItems(
      _myPlaylists, [this](const QJsonArray &items, const VideoSiteReply &reply) {
        _playlistItemListTicket = nullptr;
        _playlistFetchError = reply.ok() ? QString() : reply.errorText();
        if (!reply.ok())
          qWarning("YouTube uploads list failed: %s", qPrintable(_playlistFetchError));
        youtubeUploadsArray = sectionsFromPlaylistItems(items);
        tell([&](YoutubeManagerDelegate *d) {
          d->fetchedYoutubeUploadedVideos(youtubeUploadsArray);
        });
      });
}

// Returns null for an item without a valid video id or publishing time. The id is needed to find
// the video again, and the time decides the day it is filed under.
FilesPtr YoutubeManager::getFileObjectFrom(const QJsonObject &item) {
  const QJsonObject snippet = item.value("snippet").toObject();
  const QString videoId = snippet.value("resourceId").toObject().value("videoId").toString();
  const QDateTime published =
      QDateTime::fromString(snippet.value("publishedAt").toString(), Qt::ISODateWithMs);
  if (!VideoSiteText::isVideoId(videoId) || !published.isValid())
    return nullptr;
  auto record = std::make_shared<Files>();
  record->m_fileName = snippet.value("title").toString();
  record->m_fid = VideoSiteText::leadingNumber(videoId);
  record->m_youtube_video_id = videoId;
  record->m_date = DaySections::dayOf(published);
  record->m_docType = 5;
  const QJsonObject thumbs = snippet.value("thumbnails").toObject();
  record->m_previewURL =
      VideoSiteText::httpsUrl(thumbs.value("default").toObject().value("url").toString())
          .toString(QUrl::FullyEncoded);
  record->m_publicUrl = VideoSiteText::watchPageAddress(videoId);
  return record;
}

// Items that give no record are skipped. Sorting waits until all are filed, so the order of the
// answer does not matter.
FileSections YoutubeManager::sectionsFromPlaylistItems(const QJsonArray &items) {
  FileSections sections;
  for (const QJsonValue &item : items)
    if (FilesPtr record = getFileObjectFrom(item.toObject()))
      DaySections::file(sections, record);
  DaySections::sort(sections);
  return sections;
}

// ---- upload

QString YoutubeManager::MIMETypeForFilename_defaultMIMEType(const QString &fileName,
                                                            const QString &fallback) {
  // Checked first because the database also knows whole names: Makefile has no suffix but would
  // still match a type. Below, only the name is looked at, not the contents: clip.mov gives
  // video/quicktime, while an unknown suffix gives the database's default type and so the
  // fallback.
  if (QFileInfo(fileName).suffix().isEmpty())
    return fallback;
  const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
  return type.isValid() && !type.isDefault() ? type.name() : fallback;
}

void YoutubeManager::uploadVideoFile_fileUrl_description_tags_category_privacyStatus(
    const QString &title, const QUrl &file, const QString &description, const QString &tags,
    const QString &category, const QString &privacyStatus) {
  // Empty optional fields are left unset rather than set to empty text; title and privacy status
  // are set whatever they hold. The empty location at the end asks for a new upload.
  YoutubeVideo video;
  video.setPrivacyStatus(privacyStatus);
  video.setTitle(title);
  if (!description.isEmpty())
    video.setVideoDescription(description);
  if (!tags.isEmpty())
    video.setTags(VideoSiteText::splitTags(tags));
  if (!category.isEmpty())
    video.setCategoryId(category);
  uploadVideoWithVideoObject_fileUrl_resumeUploadLocationURL(video, file, QUrl());
}

void YoutubeManager::uploadVideoWithVideoObject_fileUrl_resumeUploadLocationURL(
    const YoutubeVideo &video, const QUrl &file, const QUrl &resumeLocation) {
  const QString path = file.toLocalFile();
  // A folder or a missing file is turned down before an upload object exists, so the delegate
  // hears of it before this method returns. For clip.mp4 the text ends in "found: clip.mp4.";
  // without a name it ends in "found."
  if (!file.isLocalFile() || !QFileInfo(path).isFile()) {
    qWarning("No Upload File Found %s", qPrintable(path));
    const QString name = QFileInfo(path).fileName();
    tell([&](YoutubeManagerDelegate *d) {
      d->youtubeUploadFailed(QStringLiteral("The movie file could not be found%1.")
                                 .arg(name.isEmpty() ? QString() : ": " + name));
    });
    return;
  }
  const QString mime = MIMETypeForFilename_defaultMIMEType(path, QStringLiteral("video/mp4"));
  auto *upload = new ResumableUpload(authorizer_, video, path, mime, this);
  upload->setRetryDelayMs(retryDelayMs_);
  // An empty QUrl is not valid, so a new upload gets no location; a restart passes the address of
  // the session it continues.
  if (resumeLocation.isValid())
    upload->setResumeLocation(resumeLocation);
  startUpload(upload, file, video);
}

void YoutubeManager::startUpload(ResumableUpload *upload, const QUrl &file,
                                 const YoutubeVideo &video) {
  // File and video are remembered with the upload because restartUpload() builds a new one from
  // them.
  _uploadFileTicket = upload;
  uploadFile_ = file;
  uploadVideo_ = video;
  connect(upload, &ResumableUpload::progress, this, [this](qint64 sent, qint64 total) {
    tell([&](YoutubeManagerDelegate *d) { d->youtubeUpLoadProgress_totalData(sent, total); });
  });
  connect(upload, &ResumableUpload::finished, this,
          [this, upload](const YoutubeVideo &uploaded, const QString &error) {
            upload->deleteLater();
            // An older upload may finish after a newer one has taken its place; the comparison
            // keeps it from clearing the newer one's state.
            if (_uploadFileTicket == upload) {
              _uploadFileTicket = nullptr;
              uploadFile_.clear();
            }
            if (!error.isEmpty()) {
              qWarning("Upload file error %s", qPrintable(error));
              tell([&](YoutubeManagerDelegate *d) { d->youtubeUploadFailed(error); });
              return;
            }
            qInfo("Uploaded file %s", qPrintable(uploaded.title()));
            const QString link = VideoSiteText::watchPageAddress(uploaded.identifier());
            tell([&](YoutubeManagerDelegate *d) { d->youtubeUploadSuccess(link); });
          });
  // Started after both connections are made, so that no early progress or failure is missed.
  upload->start();
}

void YoutubeManager::stopCurrentUpload() {
  if (ResumableUpload *upload = _uploadFileTicket) {
    // Disconnected before the cancel, so nothing it emits reaches this object. The delegate
    // therefore hears nothing of a stop, and the caller must update its own display.
    upload->disconnect(this);
    upload->cancel();
    upload->deleteLater();
  }
  _uploadFileTicket = nullptr;
  uploadFile_.clear();
}

void YoutubeManager::pauseCurrentUpload() {
  if (_uploadFileTicket)
    _uploadFileTicket->pause();
}

void YoutubeManager::resumeCurrentUpload() {
  if (_uploadFileTicket && _uploadFileTicket->isPaused())
    _uploadFileTicket->resume();
}

bool YoutubeManager::isUploadPaused() const {
  return _uploadFileTicket && _uploadFileTicket->isPaused();
}

// Asks only whether the upload has finished, not whether it is moving; isUploadPaused() tells
// that.
bool YoutubeManager::isUploading() const {
  return _uploadFileTicket && !_uploadFileTicket->isFinished();
}

QUrl YoutubeManager::uploadLocationURL() const {
  return _uploadFileTicket ? _uploadFileTicket->sessionUrl() : QUrl();
}

void YoutubeManager::restartUpload() {
  restartUploadFileUrl(uploadFile_);
}

void YoutubeManager::restartUploadFileUrl(const QUrl &fileUrl) {
  const QUrl file = fileUrl; // may be uploadFile_, which the stop clears
  // Read before the stop, which drops the upload that knows the address. Without a valid session
  // address or file the method returns early and leaves the current upload untouched.
  const QUrl location = uploadLocationURL();
  if (!location.isValid() || !file.isValid())
    return;
  const YoutubeVideo video = uploadVideo_;
  stopCurrentUpload();
  uploadVideoWithVideoObject_fileUrl_resumeUploadLocationURL(video, file, location);
}

// ---- delete, details, update

void YoutubeManager::deleteYoutubeUploadVideoWithId(const QString &videoId) {
  // Checked before whenSignedIn(), so an unusable id does not make the user sign in for nothing.
  if (!VideoSiteText::isVideoId(videoId)) {
    tell([&](YoutubeManagerDelegate *d) {
      d->youtubeDeleteFailed(QStringLiteral("This video cannot be deleted: it has no video id."));
    });
    return;
  }
  whenSignedIn([this, videoId] {
    _deleteFileTicket = api_->deleteVideo(videoId, [this, videoId](const VideoSiteReply &reply) {
      _deleteFileTicket = nullptr;
      if (!reply.ok()) {
        const QString error = reply.errorText();
        qWarning("Delete file error %s", qPrintable(error));
        tell([&](YoutubeManagerDelegate *d) { d->youtubeDeleteFailed(error); });
        return;
      }
      // Looked up now: the list may have been reloaded meanwhile.
      const FilesPtr removed = DaySections::removeAt(
          youtubeUploadsArray, DaySections::findVideo(youtubeUploadsArray, videoId));
      // If the video is no longer in the list, no record comes back and the delegate gets the id
      // in place of the title.
      const QString title = removed ? removed->m_fileName : videoId;
      qInfo("Deleted file %s", qPrintable(title));
      tell([&](YoutubeManagerDelegate *d) { d->youtubeDeleteSuccess(title); });
    });
  });
}

void YoutubeManager::getYoutubeVideoDetails(const Files &record) {
  // Only the id is copied out: the sign-in and the request may outlast the caller's record.
  const QString videoId = record.m_youtube_video_id;
  if (!VideoSiteText::isVideoId(videoId)) {
    tell([&](YoutubeManagerDelegate *d) {
      d->fetchYoutubeFileDetailFailed(QStringLiteral("This file is not a YouTube video."));
    });
    return;
  }
  whenSignedIn([this, videoId] {
    _videoDetailTicket = api_->listVideo(videoId, [this](const VideoSiteReply &reply) {
      _videoDetailTicket = nullptr;
      const QJsonArray items = reply.json.value("items").toArray();
      // A good reply with no items also counts as a failure. It carries no error text of its own,
      // so one is supplied here.
      if (!reply.ok() || items.isEmpty()) {
        const QString error =
            reply.ok() ? QStringLiteral("The video was not found on YouTube.") : reply.errorText();
        qWarning("Get Youtube Video Detail Error %s", qPrintable(error));
        tell([&](YoutubeManagerDelegate *d) { d->fetchYoutubeFileDetailFailed(error); });
        return;
      }
      const YoutubeVideo video(items.first().toObject());
      tell([&](YoutubeManagerDelegate *d) { d->fetchedYoutubeFileDetail(video); });
    });
  });
}

// The video must carry its identifier, as one built from a details answer does. This goes straight
// to the request and starts no sign-in, unlike deleting and reading details.
void YoutubeManager::updateVideoWithVideoObject(const YoutubeVideo &video) {
  if (!VideoSiteText::isVideoId(video.identifier())) {
    tell([&](YoutubeManagerDelegate *d) {
      d->youtubeUpdateVideoDetailsFailed(
          QStringLiteral("The video's details have not arrived yet."));
    });
    return;
  }
  _updateFileTicket = api_->updateVideo(video, [this](const VideoSiteReply &reply) {
    _updateFileTicket = nullptr;
    if (!reply.ok()) {
      const QString error = reply.errorText();
      qWarning("Update file error %s", qPrintable(error));
      tell([&](YoutubeManagerDelegate *d) { d->youtubeUpdateVideoDetailsFailed(error); });
      return;
    }
    // The title reported is read from the service's reply, not from the video that was sent.
    const QString title = YoutubeVideo(reply.json).title();
    qInfo("Updated file %s", qPrintable(title));
    tell([&](YoutubeManagerDelegate *d) { d->youtubeUpdateVideoDetailsSuccess(title); });
  });
}
