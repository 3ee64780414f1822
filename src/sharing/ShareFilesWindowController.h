#pragma once

#include "sharing/share/ShareUploadQueue.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class FileListView;
class QLabel;
class QMimeData;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ShareFileMinimizeWindow;

// The "Share Files and Folders" window: files and folders dropped on it or
// chosen in the open panel are uploaded one after the other, each in its own
// row with its progress and, once done, a button that copies its link; all
// links can be copied at once. A small progress window can stand in for it
// while it uploads. The application object keeps one for its menu command;
// the gallery keeps its own, which only hides when closed.
class ShareFilesWindowController : public QWidget {
  Q_OBJECT
public:
  explicit ShareFilesWindowController(QWidget *parent = nullptr);
  ~ShareFilesWindowController() override;

  // Run after the window has closed (not for a gallery-owned one): the
  // opener releases it here.
  void setDismissHandler(std::function<void()> handler) { dismiss_ = std::move(handler); }

  // Paths (or file URLs) handed over by the gallery; flag: the window is the
  // gallery's own.
  void shareFilesWithArray_fromHistoryWindow(const QStringList &paths, bool fromHistoryWindow);
  // One batch of local files and folders; the user is told what was left out.
  void attachPaths(const QStringList &paths);

  // Actions.
  void ShowOpenPanel();
  void copylinks();
  void copyLinkToClipboard();
  void minimizeWindow();
  void openDetailView();
  void closeThisWindow();
  void showCopiedToaster();
  void appearanceModeChanged();

  // The local paths of a drag this window takes: local files only, at most
  // 50 of them; empty when the drag is refused.
  static QStringList acceptedDropPaths(const QMimeData *data);

  ShareUploadQueue &queue() const { return *queue_; }
  ShareFileMinimizeWindow *minimizedWindow() const { return iShareFileMinimizeWindow; }
  FileListView *rowView(int index) const;
  bool isFromHistoryWindow() const { return fromHistory_; }
  bool isDropOverlayShown() const;

  // Outlets.
  QWidget *demoView = nullptr;
  QLabel *demoImage = nullptr;
  QLabel *imageMedia = nullptr;
  QLabel *imageMousePointer = nullptr;
  QScrollArea *iAttachmentTable = nullptr;
  QWidget *iBottomView = nullptr;
  QPushButton *addButton = nullptr;
  QPushButton *minimizeButton = nullptr;
  QPushButton *copyLinksButton = nullptr;
  QLabel *popOverView = nullptr;

protected:
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragLeaveEvent(QDragLeaveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void buildWindow();
  void setQueue(std::unique_ptr<ShareUploadQueue> queue);
  void rowInserted(int index);
  void rowRemoved(int index);
  void rowChanged(int index);
  void progressChanged();
  void queueStarted();
  void queueFinished();
  void sessionLost(const QString &message);
  void showDropOverlay(bool shown);
  void showList(bool hasRows);
  void finishClose();

  std::unique_ptr<ShareUploadQueue> queue_;
  std::vector<FileListView *> rows_;
  QWidget *rowsContainer_ = nullptr;
  QVBoxLayout *rowsLayout_ = nullptr;
  QWidget *dropOverlay_ = nullptr;
  ShareFileMinimizeWindow *iShareFileMinimizeWindow = nullptr;
  std::function<void()> dismiss_;
  bool fromHistory_ = false;
  bool panelOpen_ = false;
  bool askingToClose_ = false;
  bool closeConfirmed_ = false;
  bool dismissed_ = false;
};
