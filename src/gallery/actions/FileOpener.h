#pragma once

#include "appcore/EditorWindow.h"
#include "sharing/Files.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>

// The gallery's file record as the editor sees it while it edits an
// uploaded file.
class GalleryFileRecord : public SelectedFileRecord {
public:
  explicit GalleryFileRecord(FilesPtr record) : record_(std::move(record)) {}
  QString m_tags() const override { return record_ ? record_->m_tags : QString(); }
  FilesPtr record() const { return record_; }

private:
  FilesPtr record_;
};

// Opens uploaded files in the editor from their local copy (the history
// copy first, else the downloaded copy), downloading them first when there
// is none, and downloads files on request. Main thread.
class FileOpener : public QObject {
  Q_OBJECT
public:
  // Where files go; the defaults are the application object's openers and
  // the desktop's file manager. Each answers whether it could act.
  struct Hooks {
    std::function<bool(const QImage &, const FilesPtr &)> openImage;
    std::function<bool(const QVariantMap &gifFrames, const FilesPtr &)> openGif;
    std::function<bool(const QUrl &movie, const FilesPtr &)> openMovie;
    std::function<void(const QString &path)> reveal;
    std::function<void(const QString &message)> showError;
  };

  explicit FileOpener(QObject *parent = nullptr);
  Hooks hooks;

  // Double click, "Edit Image", "Edit Video".
  void openInEditMode(const FilesPtr &record);
  // "Download ": downloads into the download folder and reveals the file.
  void downloadFile(const FilesPtr &record);
  // A still image picked for the GIF/MP4 maker: downloaded when it has no
  // local copy yet, and nothing more.
  void downloadFileIfNotAvailable(const FilesPtr &record);
  // Opens a local copy in the editor by the file's kind; false when it
  // could not be read or the kind has no editor.
  bool openLocalCopy(const QString &path, const FilesPtr &record);

  bool isDownloading(qint64 id) const { return running_.contains(id); }

signals:
  // Percent of a running download; -1 when it ended.
  void downloadProgress(qint64 id, int percent);
  void downloadFinished(qint64 id, bool ok);

private:
  enum class After { Open, Reveal, Nothing };
  void startDownload(const FilesPtr &record, After after);
  void finished(const FilesPtr &record, After after, bool ok, const QString &reason);
  void error(const QString &message) const;

  QHash<qint64, QObject *> running_;
};
