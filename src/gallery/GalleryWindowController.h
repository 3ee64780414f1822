#pragma once

#include "sharing/Files.h"
#include "sharing/YoutubeManager.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

class AttachedPanel;
class FileManager;
class FileOpener;
class GalleryCollectionView;
class GalleryFileActions;
class GalleryFilesModel;
class PreviewLoader;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class ShareFilesWindowController;
class CustomActivityIndicator;

// The uploads gallery: one tab for media (all, images only, videos only),
// one for other files and one for the user's video-site uploads, each shown
// in day sections that page in further uploads at the bottom, with search,
// refresh, sort, the per-file actions (GalleryFileActions), the
// multi-selection for the GIF/MP4 maker and a drop target that shares
// dropped files. The lists live in the file manager and the video-site
// client; the window keeps only what it shows.
class GalleryWindowController : public QWidget, public YoutubeManagerDelegate {
  Q_OBJECT
public:
  // Tab codes (the file manager's type codes, and 5 for the video site).
  enum Tab : qint64 { Media = 0, Images = 1, Videos = 2, OtherFiles = 4, VideoSite = 5 };

  explicit GalleryWindowController(QWidget *parent = nullptr, FileManager *files = nullptr,
                                   YoutubeManager *videoSite = nullptr);
  ~GalleryWindowController() override;

  // Open on the video-site tab (before the window is first shown).
  void setIsForYoutubeLogin(bool on);
  bool isForYoutubeLogin() const { return isForYoutubeLogin_; }

  qint64 selectedType() const { return selectedType_; }
  bool isAscending() const { return isAscending_; }
  bool isSearchOn() const { return isSearchOn_; }
  bool isRequestOn() const { return isRequestOn_; }
  const FileSections &filesArray() const { return filesArray_; }
  const FileSections &backUpContactsFilesArray() const { return backUp_; }
  // The record shown at a place of the shown sections.
  FilesPtr recordAt(int section, int item) const;

  // ---- Tabs, reading, refresh, paging ----
  void mediaClicked();
  void filesClicked();
  void youtubeClicked();
  void mediaSelected();
  void imagesSelected();
  void videosSelected();
  void modifiedClicked();
  void refreshList();
  void listUpdated();
  void scrollViewDidScroll();
  void youtubeLoginAction();
  void closeThisWindow();

  // ---- Search ----
  void searchText(const QString &text);
  void closeSearchClicked();

  // ---- Busy display ----
  void startRequest(const QString &banner = QString());
  void stopRequest();

  // ---- Multi-selection of the media tabs (file ids, in order) ----
  QList<qint64> selectedIds() const { return selection_; }
  void addFileToSelection(qint64 id);
  void removeFileFromSelection(qint64 id);
  void resetSelectionRowsWithArray(const QList<qint64> &ids);
  // Opens the GIF/MP4 maker with the selected still images that have a
  // local copy (also when none has).
  void openInCreateGIForMovieMode();

  // ---- Drop ----
  void openShareFilesWindowControllerWithList(const QStringList &paths);
  ShareFilesWindowController *shareWindow() const;
  bool isDraggedInside() const { return isDraggedInside_; }

  // ---- Cells ----
  // What a press on a cell does (click count 2: a double click).
  void cellPressed(const FilesPtr &record, Qt::MouseButton button, int clickCount);
  void openTagViewerForFile(const FilesPtr &record, const QRect &cellInWindow);
  void hideTagsViewer();
  // Shows a panel attached to a point of the window, replacing any other.
  void showAttachedPanel(AttachedPanel *panel, const QPoint &at);
  AttachedPanel *attachedWindow() const;
  // The cell's frame in window coordinates.
  QRect cellFrameInWindow(const FilesPtr &record) const;
  void showPopover(const QString &text);

  // ---- Video-site client ----
  void fetchedYoutubeUploadedVideos(const FileSections &sections) override;
  void youtubeDeleteSuccess(const QString &title) override;
  void youtubeDeleteFailed(const QString &error) override;
  void youtubeSignInFailed(const QString &error) override;

  // Collaborators.
  GalleryFileActions *fileActions() const { return actions_; }
  FileOpener *opener() const { return opener_; }
  GalleryCollectionView *collectionView() const { return collection_; }
  GalleryFilesModel *filesModel() const { return model_; }
  PreviewLoader *previewLoader() const { return previews_; }
  FileManager *fileManager() const { return files_; }
  YoutubeManager *videoSite() const { return videoSite_; }

  // Outlets.
  QToolButton *mediaButton = nullptr;
  QToolButton *filesButton = nullptr;
  QToolButton *youtubeButton = nullptr;
  QToolButton *mediaTypeButton = nullptr;
  QToolButton *modifiedButton = nullptr;
  QToolButton *refreshButton = nullptr;
  QToolButton *buttonCloseTextField = nullptr;
  QLineEdit *searchTextField = nullptr;
  QLabel *headerLabel = nullptr;
  QLabel *emptyLabel = nullptr;
  QLabel *alertLabel = nullptr;
  QWidget *alertView = nullptr;
  QLabel *popOverLabel = nullptr;
  QWidget *vwYoutubeLogin = nullptr;
  QPushButton *youtubeLoginButton = nullptr;
  CustomActivityIndicator *indicator = nullptr;
  QMenu *fileSelectionMenu = nullptr;

protected:
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragLeaveEvent(QDragLeaveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void buildUi();
  void setTheme();
  void observe();
  void selectTab(qint64 tab);
  void youtubeSelected();
  void markTab(QToolButton *tab);
  void selectMenuItemAtIndex(int index);
  void setupUIForCurrentMode();
  void calculateSearchPosition();
  void showSections(const FileSections &sections);
  void refreshYoutubeVideosList();
  void addDragView(bool on);
  void placeOverlays();
  void applySelectionToModel();

  FileManager *files_;
  YoutubeManager *videoSite_;
  GalleryFilesModel *model_;
  GalleryCollectionView *collection_;
  PreviewLoader *previews_;
  FileOpener *opener_;
  GalleryFileActions *actions_;
  QWidget *dragView_ = nullptr;
  QPointer<AttachedPanel> attachedWindow_;
  QPointer<ShareFilesWindowController> shareWindow_;
  QTimer *menuTimer_ = nullptr;
  FilesPtr pendingMenuRecord_;

  qint64 selectedType_ = Media;
  bool isAscending_ = false;
  bool isSearchOn_ = false;
  bool isRequestOn_ = false;
  bool isForYoutubeLogin_ = false;
  bool isDraggedInside_ = false;
  bool islastSelectionNotImageFile_ = false;
  // The media tabs' multi-selection: file ids in the order they were added.
  // A new window starts with none.
  QList<qint64> selection_;
  bool setUp_ = false;
  FileSections filesArray_;
  FileSections backUp_;
};
