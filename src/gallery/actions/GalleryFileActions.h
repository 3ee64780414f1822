#pragma once

#include "gallery/tags/RenameAndTagWindowController.h"
#include "sharing/Files.h"
#include "sharing/YoutubeVideoDetailWindowController.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class CustomAlertController;
class GalleryWindowController;

// What the gallery does with one file: its right-click list and the
// operations behind it (edit, name and tags, open in the browser, copy the
// link, link and embed code, download, delete; play, copy link, details and
// delete of a video-site upload). Every operation acts on the record, that
// is on its id, never on a place in a list that may have changed.
class GalleryFileActions : public QObject,
                           public RenameAndTagWindowControllerDelegate,
                           public YoutubeVideoDetailWindowControllerDelegate {
  Q_OBJECT
public:
  explicit GalleryFileActions(GalleryWindowController *gallery);
  ~GalleryFileActions() override;

  // How an address is opened; default: the desktop's browser.
  std::function<bool(const QUrl &)> urlOpener;
  // Whether the network is reachable; default: the application object's flag.
  std::function<bool()> isReachable;

  void rightClickedOnHistoryFile(const FilesPtr &record, const QRect &cellInWindow);
  QStringList arrayRightMenuOpions() const { return entries_; }
  FilesPtr rightClickedFileObject() const { return rightClicked_; }
  void chooseEntry(const QString &entry);

  void openInWebClicked(const FilesPtr &record);
  void copyLinkClicked(const FilesPtr &record);
  void getEmbedCode(const FilesPtr &record);
  void deleteClicked(const FilesPtr &record);
  void showRenameAndTagsWindow(const FilesPtr &record, int mode);
  void playYoutubeVideo(const FilesPtr &record);
  void showYoutubeVideoDetailWindow(const FilesPtr &record);
  void deleteYoutubeVideoClicked(const FilesPtr &record);

  RenameAndTagWindowController *renameDialog() const { return rename_; }
  YoutubeVideoDetailWindowController *detailWindow() const { return detail_; }

  // RenameAndTagWindowControllerDelegate
  void updateNameAndTagOnly_file_tags(const QString &name, const FilesPtr &record,
                                      const QString &tags) override;
  // YoutubeVideoDetailWindowControllerDelegate
  void youtubeUpdateVideoDetailsCompletedWithStatus(const QString &title) override;

  // The error alert (nothing for an empty message).
  static void showTagErrorAlert(const QString &message);

private:
  void observe();
  void fileDelete(const QVariantMap &info);
  void nameOrTagsSaved();
  void nameOrTagsRefused(const QVariantMap &info);
  void confirmDelete(std::function<void()> then);

  GalleryWindowController *gallery_;
  QStringList entries_;
  FilesPtr rightClicked_;
  QPointer<RenameAndTagWindowController> rename_;
  QPointer<YoutubeVideoDetailWindowController> detail_;
  QPointer<CustomAlertController> alert_;
  // Files asked to go, by id: their tags leave the store once they are gone.
  QHash<qint64, FilesPtr> deleting_;
};
