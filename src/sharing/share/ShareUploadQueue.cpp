/*
 * Keeps a list of files and folders and sends them one after another through the shared upload
 * manager. attach builds rows and calls startNext, which looks for the first unfinished row;
 * onResult and onTransferFailed settle that row and move the queue on. Background zipping and the
 * silent sign-in feed back into startNext through packed and reloginFinished. uploadingId_ marks
 * the one transfer in flight, and callbacks carry row ids because indexes shift when a row is
 * removed. The item's posting status drives Row::state: -1 waiting, 0 uploading, 2 uploaded, 3
 * failed.
 */
#include "sharing/share/ShareUploadQueue.h"

#include "appcore/AppDelegate.h"
#include "platform/Dispatch.h"
#include "service/upload/AttachUploader.h"
#include "service/upload/AttachmentUploadManager.h"
#include "sharing/SharingNames.h"
#include "sharing/SharingTexts.h"
#include "sharing/attach/AttachmentRules.h"
#include "sharing/attach/FolderArchive.h"
#include "sharing/attach/UploadTimeStamps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

constexpr double kBytesPerMegabyte = 1048576.0;

AttachmentUploadManager *manager() {
  return AttachmentUploadManager::SharedInstance();
}

QString textOr(const QVariantMap &info, const QString &fallback) {
  const QString message = info.value(QStringLiteral("message")).toString();
  return message.isEmpty() ? fallback : message;
}

bool isHttpsLink(const QString &text) {
  const QUrl url(text, QUrl::StrictMode);
  return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

} // namespace

QString ShareAttachResult::message() const {
  if (tooMany)
    return QStringLiteral("At most %1 files can be shared at once.")
        .arg(ShareUploadQueue::kMaxFilesAtOnce);
  return skips.message();
}

// packing is tested first because the item's status says nothing about zipping. The value -1, set
// by retry, cancel and a started sign-in, falls into default and so means Waiting.
ShareUploadQueue::State ShareUploadQueue::Row::state() const {
  if (packing)
    return State::Packing;
  switch (item->iAttachmentPostingStatus) {
  case 0:
    return State::Uploading;
  case 2:
    return State::Uploaded;
  case 3:
    return State::Failed;
  default:
    return State::Waiting;
  }
}

ShareUploadQueue::ShareUploadQueue(QObject *parent) : QObject(parent) {
  connect(&relogin_, &SilentRelogin::finished, this, &ShareUploadQueue::reloginFinished);
}

// A row still being packed keeps its zip here; the main-thread step of packFolder then finds the
// queue gone and deletes the file.
ShareUploadQueue::~ShareUploadQueue() {
  cancel();
  for (auto &row : rows_)
    removeArchive(*row);
}

// ------------------------------------------------------------------ rows

int ShareUploadQueue::indexOf(quint64 id) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i]->id == id)
      return int(i);
  return -1;
}

ShareUploadQueue::Row *ShareUploadQueue::rowById(quint64 id) {
  const int i = indexOf(id);
  return i < 0 ? nullptr : rows_[size_t(i)].get();
}

int ShareUploadQueue::currentIndex() const {
  return uploadingId_ ? indexOf(uploadingId_) : -1;
}

void ShareUploadQueue::changed(const Row &row) {
  const int i = indexOf(row.id);
  if (i >= 0)
    Q_EMIT rowChanged(i);
}

// Ids start at 1 and are not reused, so 0 can stand for "no row" in uploadingId_ and reloginId_.
// The row is in the list before the signal goes out, so a slot can look it up.
void ShareUploadQueue::insertRow(std::unique_ptr<Row> row) {
  row->id = nextId_++;
  rows_.push_back(std::move(row));
  Q_EMIT rowInserted(count() - 1);
}

ShareAttachResult ShareUploadQueue::attach(const QStringList &paths) {
  ShareAttachResult result;
  if (paths.size() > kMaxFilesAtOnce) {
    result.tooMany = true;
    return result;
  }
  QStringList seen;
  // Rows in every state count, so a file that was already uploaded or has failed is still a
  // duplicate until its row is removed. Skipped paths are not added to seen.
  for (const auto &row : rows_)
    seen << row->sourcePath;
  for (int sequence = 0; sequence < paths.size(); ++sequence) {
    const QString &path = paths.at(sequence);
    if (path.isEmpty())
      continue;
    const QString comparable = AttachmentRules::comparablePath(path);
    if (seen.contains(comparable)) {
      result.skips.add(path, AttachSkipReason::Duplicate);
      continue;
    }
    auto row = std::make_unique<Row>();
    row->sourcePath = comparable;
    if (QFileInfo(path).isDir()) {
      const qint64 stamp = UploadTimeStamps::next();
      const QString folder = FolderArchive::archivesFolder();
      const QString name = FolderArchive::archiveName(path, stamp, sequence);
      if (auto refused = FileAttacher::checkName(name)) {
        result.skips.add(path, AttachSkipReason::RefusedCharacter);
        continue;
      }
      if (folder.isEmpty()) {
        result.skips.add(path, AttachSkipReason::NotZipped,
                         QStringLiteral("no private folder for archives"));
        continue;
      }
      row->item = std::make_unique<FileAttachmentWrapper>();
      row->item->iTimeStamp = stamp;
      row->item->iFileName = name;
      row->item->iContentType = AttachmentRules::contentTypeCodeForPath(name);
      row->packing = true;
      const QString zipPath = folder + QLatin1Char('/') + name;
      row->archivePath = zipPath;
      insertRow(std::move(row));
      packFolder(rows_.back()->id, path, zipPath);
    } else {
      AttachOutcome outcome = FileAttacher::fromFile(path);
      if (!outcome) {
        result.skips.add(*outcome.skip);
        continue;
      }
      // startRow builds the names of its three notifications from this stamp, so it must be set
      // before the row can start.
      outcome.item->iTimeStamp = UploadTimeStamps::next();
      row->item = std::move(outcome.item);
      insertRow(std::move(row));
    }
    seen << comparable;
    ++result.added;
  }
  if (result.added > 0)
    startNext();
  return result;
}

// The background step works on copies of the strings and touches no row. Its result is applied on
// the main thread, where self is tested and the row is looked up again by id, since either may be
// gone by then.
void ShareUploadQueue::packFolder(quint64 id, const QString &folder, const QString &zipPath) {
  QPointer<ShareUploadQueue> self(this);
  platform::dispatchGlobal([self, id, folder, zipPath] {
    QList<FolderArchive::LeftOut> leftOut;
    const QString error = FolderArchive::zipFolder(folder, zipPath, &leftOut);
    const QString told = FolderArchive::leftOutMessage(folder, leftOut);
    platform::dispatchMain([self, id, zipPath, error, told] {
      if (!self) {
        QFile::remove(zipPath); // the window went away meanwhile
        return;
      }
      self->packed(id, zipPath, error, told);
    });
  });
}

void ShareUploadQueue::packed(quint64 id, const QString &zipPath, const QString &error,
                              const QString &leftOut) {
  Row *row = rowById(id);
  if (!row) {
    QFile::remove(zipPath); // the row was removed meanwhile
    return;
  }
  // Cleared first: while it is set, state() reports Packing, which would hide both a failure and a
  // row ready to be sent.
  row->packing = false;
  if (!error.isEmpty()) {
    row->archivePath.clear();
    fail(*row, QStringLiteral("The folder could not be zipped: %1.").arg(error));
  } else {
    FileAttacher::describe(*row->item, zipPath, QFileInfo(zipPath).size());
    changed(*row);
    // The user hears what stayed out before the archive goes up.
    if (!leftOut.isEmpty())
      Q_EMIT folderItemsLeftOut(leftOut);
  }
  startNext();
}

void ShareUploadQueue::removeArchive(Row &row) {
  if (!row.archivePath.isEmpty() && !row.packing)
    QFile::remove(row.archivePath);
  // A row still being packed: its archive is removed when packing ends.
  row.archivePath.clear();
}

// ----------------------------------------------------------------- queue

void ShareUploadQueue::startNext() {
  // One transfer runs at a time, and none starts while a sign-in is pending. Code that ends either
  // condition must call startNext again, or the queue stands still.
  if (cancelled_ || uploadingId_ || relogin_.isPending())
    return;
  // Scanning from the top makes list order the upload order, so a retried row goes before later
  // waiting ones. With Uploaded, Failed, Packing, Waiting the search stops at the third row and
  // sends nothing; packed() calls again when the zip is ready.
  for (auto &row : rows_) {
    const State s = row->state();
    if (s == State::Packing || s == State::Waiting) {
      if (!running_) {
        running_ = true;
        Q_EMIT queueStarted();
      }
      if (s == State::Waiting)
        startRow(*row);
      return; // a folder still being zipped holds the queue in order
    }
  }
  if (running_) {
    running_ = false;
    Q_EMIT queueFinished();
  }
}

void ShareUploadQueue::startRow(Row &row) {
  FileAttachmentWrapper *item = row.item.get();
  uploadingId_ = row.id;
  currentMegabytes_ = 0;
  row.progress = 0;
  row.failure.clear();
  item->iAttachmentPostingStatus = 0;
  auto &center = platform::NotificationCenter::defaultCenter();
  const qint64 stamp = item->iTimeStamp;
  const quint64 id = row.id;
  // The observers are added before the upload starts so that an early notification is not missed.
  // They capture the id, which the handlers compare with uploadingId_ to drop an answer for
  // another row.
  observers_ << center.addObserver(
      SharingNames::uploadProgress(stamp), item,
      [this, id](const platform::Notification &n) { onProgress(id, n); }, this);
  observers_ << center.addObserver(
      SharingNames::uploadResult(stamp), item,
      [this, id](const platform::Notification &n) { onResult(id, n); }, this);
  observers_ << center.addObserver(
      SharingNames::uploadFailed(stamp), item,
      [this, id](const platform::Notification &n) { onTransferFailed(id, n); }, this);
  changed(row);
  Q_EMIT progressChanged();
  uploader_ = manager()->UploadItem_TimeStamp(item, item->iTimeStamp);
}

void ShareUploadQueue::clearObservers() {
  auto &center = platform::NotificationCenter::defaultCenter();
  for (auto token : std::as_const(observers_))
    center.removeObserver(token);
  observers_.clear();
}

void ShareUploadQueue::dropUploader() {
  // A finished or failed transfer leaves the manager's list; a running one
  // is cancelled.
  if (AttachUploader *u = uploader_.data()) {
    if (u->isRunning())
      manager()->cancelUploader(u);
    else
      manager()->removeRequest(u);
  }
  uploader_.clear();
}

void ShareUploadQueue::onProgress(quint64 id, const platform::Notification &n) {
  Row *row = rowById(id);
  if (!row || id != uploadingId_ || !n.userInfo.contains(QStringLiteral("UPLOADNG_PERCENT")))
    return;
  const float percent = n.userInfo.value(QStringLiteral("UPLOADNG_PERCENT")).toFloat();
  // 50 percent gives 0.495 and 100 percent gives 0.99; onResult or fail sets the final 1.
  row->progress = percent / 100.0f * 0.99f; // the last step is the server's answer
  currentMegabytes_ = n.userInfo.value(QStringLiteral("Uploaded_KB")).toDouble() / 1024.0;
  changed(*row);
  Q_EMIT progressChanged();
}

// Frees the upload slot, since startNext returns at once while uploadingId_ is set.
// currentMegabytes_ is zeroed because uploadedMegabytes counts the whole file once its status is
// 2, and those bytes would otherwise be counted twice.
ShareUploadQueue::Row *ShareUploadQueue::endTransfer(quint64 id) {
  Row *row = rowById(id);
  if (!row || id != uploadingId_)
    return nullptr; // an answer for a row that is no longer uploading
  clearObservers();
  uploadingId_ = 0;
  currentMegabytes_ = 0;
  return row;
}

void ShareUploadQueue::onResult(quint64 id, const platform::Notification &n) {
  Row *row = endTransfer(id);
  if (!row)
    return;
  // success false is taken as a refused session and not as a bad file, so the row may be sent
  // again after a silent sign-in.
  if (!n.userInfo.value(QStringLiteral("success")).toBool()) {
    dropUploader();
    sessionRefused(*row);
    return;
  }
  const QVariant dictionary = n.userInfo.value(QStringLiteral("UPLOADING_RESPONSE_DICTIONARY"));
  if (!dictionary.isValid() || dictionary.typeId() != QMetaType::QVariantMap) {
    // An answer without a file record is a failure, never a wait.
    dropUploader();
    fail(*row, QStringLiteral("The server's answer held no file."));
    startNext();
    return;
  }
  uploader_.clear(); // the manager drops a successful uploader itself
  const QVariantMap d = dictionary.toMap();
  FileAttachmentWrapper *item = row->item.get();
  item->iAttachmentPostingStatus = 2;
  item->iAttachmentID = d.value(QStringLiteral("FILE_ATTACH_ID")).toLongLong();
  row->progress = 1;
  const QString link = d.value(QStringLiteral("publicUrl")).toString();
  if (isHttpsLink(link)) {
    row->publicUrl = link;
    links_ << link;
  } else {
    // The row stays Uploaded, so the missing link is a note on it and retry does not accept it.
    row->failure = QStringLiteral("Uploaded, but the server sent no usable link.");
  }
  removeArchive(*row);
  changed(*row);
  Q_EMIT progressChanged();
  startNext();
}

void ShareUploadQueue::onTransferFailed(quint64 id, const platform::Notification &n) {
  Row *row = endTransfer(id);
  if (!row)
    return;
  dropUploader();
  // success YES: the server answered with something unreadable; NO: no answer.
  const bool answered = n.userInfo.value(QStringLiteral("success")).toBool();
  fail(*row, textOr(n.userInfo,
                    answered ? QStringLiteral("Invalid response from server.")
                             : SharingTexts::noAnswer(AppDelegate::getAppDelegate()->isReachable)));
  startNext();
}

// A row's first refusal leads to a sign-in and its second one fails it, which prevents an endless
// round of signing in and resending. Once sessionLost_ is set, no further sign-in is tried until a
// failed row is retried.
void ShareUploadQueue::sessionRefused(Row &row) {
  if (row.reloginTried || sessionLost_) {
    fail(row, QStringLiteral("Your session has expired. Please sign in again."));
    startNext();
    return;
  }
  row.reloginTried = true;
  switch (relogin_.start()) {
  case SilentRelogin::Start::Started:
    reloginId_ = row.id;
    // -1 makes the row Waiting again. startNext is not called on this path, as the pending sign-in
    // would block it; reloginFinished calls it.
    row.item->iAttachmentPostingStatus = -1; // sent again once signed in
    row.progress = 0;
    changed(row);
    return;
  case SilentRelogin::Start::NoNetwork:
    fail(row, SharingTexts::noInternet());
    Q_EMIT noInternet();
    break;
  case SilentRelogin::Start::NoServer:
  case SilentRelogin::Start::NoUser:
  case SilentRelogin::Start::NoPassword:
    fail(row, QStringLiteral("Your session has expired. Please sign in again."));
    break;
  }
  startNext();
}

void ShareUploadQueue::reloginFinished(bool success, const QString &message) {
  // remove() may have zeroed reloginId_ meanwhile; rowById(0) then gives nullptr, and the outcome
  // still applies to the rest of the queue.
  Row *row = rowById(std::exchange(reloginId_, 0));
  if (!success) {
    sessionLost_ = true;
    if (row)
      fail(*row,
           message.isEmpty() ? QStringLiteral("Korvel could not sign you in again.") : message);
    Q_EMIT sessionLost(message);
  }
  startNext(); // after a sign-in the same row goes first
}

void ShareUploadQueue::fail(Row &row, const QString &reason) {
  row.item->iAttachmentPostingStatus = 3;
  row.failure = reason;
  row.progress = 1;
  changed(row);
  Q_EMIT progressChanged();
}

// --------------------------------------------------------------- actions

void ShareUploadQueue::retry(int index) {
  if (index < 0 || index >= count())
    return;
  Row &row = *rows_[size_t(index)];
  // A folder whose upload failed can be sent again without new zipping, because fail leaves its
  // archive on disk.
  if (row.state() != State::Failed || row.item->iFileStoragePath.isEmpty())
    return;
  row.item->iAttachmentPostingStatus = -1;
  row.failure.clear();
  row.progress = 0;
  // A retry allows one new sign-in for this row and, by clearing sessionLost_, for the rest of the
  // queue.
  row.reloginTried = false;
  sessionLost_ = false;
  changed(row);
  startNext();
}

bool ShareUploadQueue::remove(int index) {
  if (index < 0 || index >= count())
    return false;
  Row &row = *rows_[size_t(index)];
  if (row.id == uploadingId_)
    return false;
  removeArchive(row);
  if (row.id == reloginId_)
    reloginId_ = 0;
  rows_.erase(rows_.begin() + index);
  Q_EMIT rowRemoved(index);
  Q_EMIT progressChanged();
  // The removed row may have been the packing one that held up the queue, or the last unfinished
  // one, in which case queueFinished is due.
  startNext();
  return true;
}

// Final for this object, as nothing resets cancelled_. The observers go first so that
// notifications caused by the cancellation do not come back into the handlers. The interrupted row
// returns to Waiting without a signal.
void ShareUploadQueue::cancel() {
  cancelled_ = true;
  clearObservers();
  dropUploader();
  if (Row *row = rowById(std::exchange(uploadingId_, 0)))
    row->item->iAttachmentPostingStatus = -1;
  running_ = false;
}

// --------------------------------------------------------------- summary

double ShareUploadQueue::totalMegabytes() const {
  double total = 0;
  for (const auto &row : rows_)
    total += row->item->iFileSize / kBytesPerMegabyte;
  return total;
}

double ShareUploadQueue::uploadedMegabytes() const {
  double done = 0;
  for (const auto &row : rows_)
    if (row->state() == State::Uploaded)
      done += row->item->iFileSize / kBytesPerMegabyte;
  return done;
}

// Between transfers the finished rows are counted instead: with two done and a third being zipped
// it reads "Uploading 2 of 3", and once the third is being sent "Uploading 3 of 3".
QString ShareUploadQueue::uploadsText() const {
  const int current = currentIndex();
  int position = current >= 0 ? current + 1 : 0;
  if (current < 0)
    for (const auto &row : rows_)
      position += row->state() == State::Uploaded || row->state() == State::Failed;
  return QStringLiteral("Uploading %1 of %2").arg(position).arg(count());
}

QString ShareUploadQueue::sizeText() const {
  return QString::asprintf("%0.2fMB of %0.2fMB", uploadedMegabytes() + currentMegabytes_,
                           totalMegabytes());
}

// A failed file stays in the total but adds nothing to the sent part, so 2MB uploaded and 2MB
// failed end at 0.5. A total of 0 gives 0 and avoids the division.
float ShareUploadQueue::overallFraction() const {
  const double total = totalMegabytes();
  return total > 0 ? float((uploadedMegabytes() + currentMegabytes_) / total) : 0.0f;
}
