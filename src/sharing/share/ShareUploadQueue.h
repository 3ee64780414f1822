#pragma once

#include "sharing/SilentRelogin.h"
#include "sharing/attach/FileAttacher.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class AttachUploader;

// What one batch of files handed to the share window came to.
struct ShareAttachResult {
  AttachSkips skips;
  bool tooMany = false; // more than the window takes at once: nothing added
  int added = 0;
  // What to tell the user; empty when everything was added.
  QString message() const;
};

// The share window's list of files and its upload queue: every file or
// folder handed in becomes one row; folders are zipped first (off the main
// thread); rows are uploaded one at a time, in order. A failed row keeps its
// reason and can be retried while the queue goes on with the next one; an
// expired session is renewed once per row by a silent sign-in, after which
// the row is sent again. Main thread only.
class ShareUploadQueue : public QObject {
  Q_OBJECT
public:
  enum class State { Packing, Waiting, Uploading, Uploaded, Failed };

  struct Row {
    quint64 id = 0;
    std::unique_ptr<FileAttachmentWrapper> item;
    QString sourcePath;  // the file or folder handed in (comparable form)
    QString archivePath; // the zip of a folder; removed once uploaded
    bool packing = false;
    float progress = 0; // of the current transfer, 0 to 1
    QString publicUrl;  // the https link of an uploaded row
    QString failure;    // why the last attempt failed (Failed rows), or a note
    bool reloginTried = false;
    State state() const;
  };

  // The most files one drop or one panel choice may hand over.
  static constexpr int kMaxFilesAtOnce = 50;

  explicit ShareUploadQueue(QObject *parent = nullptr);
  ~ShareUploadQueue() override; // cancels the transfer, removes archives

  // One batch (a drop, a panel choice, a list from the gallery): local paths
  // of files and folders, in order. Starts the queue when it is idle.
  ShareAttachResult attach(const QStringList &paths);

  int count() const { return int(rows_.size()); }
  const Row &row(int index) const { return *rows_.at(size_t(index)); }
  State state(int index) const { return row(index).state(); }
  int indexOf(quint64 id) const;
  // The row being uploaded, or -1.
  int currentIndex() const;
  // Rows are waiting, packing or uploading.
  bool isRunning() const { return running_; }
  // The links of the uploaded rows, in the order they finished.
  const QStringList &links() const { return links_; }

  // The summary the small progress window shows.
  double totalMegabytes() const;
  double uploadedMegabytes() const;
  QString uploadsText() const; // "Uploading 2 of 3"
  QString sizeText() const;    // "1.50MB of 3.00MB"
  float overallFraction() const;

  // A failed row is queued again.
  void retry(int index);
  // Removes a row that is not uploading; answers whether it did.
  bool remove(int index);
  // Stops the running transfer; nothing starts afterwards.
  void cancel();

Q_SIGNALS:
  void rowInserted(int index);
  void rowRemoved(int index);
  void rowChanged(int index);
  void progressChanged();
  void queueStarted();
  void queueFinished();
  // A silent sign-in failed: the account must sign in again.
  void sessionLost(const QString &message);
  // The network is down: the current row failed with "No internet connection.".
  void noInternet();
  // A folder was zipped without some of its items (FolderArchive::LeftOut);
  // sent before its archive is uploaded.
  void folderItemsLeftOut(const QString &message);

private:
  Row *rowById(quint64 id);
  void insertRow(std::unique_ptr<Row> row);
  void packFolder(quint64 id, const QString &folder, const QString &zipPath);
  void packed(quint64 id, const QString &zipPath, const QString &error, const QString &leftOut);
  void startNext();
  void startRow(Row &row);
  void clearObservers();
  void dropUploader();
  // The uploading row whose answer came, its observers removed; nullptr
  // when id is not the row being uploaded.
  Row *endTransfer(quint64 id);
  void onProgress(quint64 id, const platform::Notification &n);
  void onResult(quint64 id, const platform::Notification &n);
  void onTransferFailed(quint64 id, const platform::Notification &n);
  void sessionRefused(Row &row);
  void reloginFinished(bool success, const QString &message);
  void fail(Row &row, const QString &reason);
  void removeArchive(Row &row);
  void changed(const Row &row);

  std::vector<std::unique_ptr<Row>> rows_;
  quint64 nextId_ = 1;
  quint64 uploadingId_ = 0;
  quint64 reloginId_ = 0;
  QPointer<AttachUploader> uploader_;
  QList<platform::NotificationCenter::Token> observers_;
  SilentRelogin relogin_;
  QStringList links_;
  double currentMegabytes_ = 0;
  bool running_ = false;
  bool cancelled_ = false;
  bool sessionLost_ = false;
};
