#pragma once

#include "sharing/attach/FileAttacher.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QVariantList>
#include <QWidget>

#include <memory>
#include <vector>

class ComposeAttachmentCell;
class QScrollArea;
class QTemporaryDir;
class QVBoxLayout;

// The message box of the compose window: pasting or dropping local files
// attaches them instead of writing their names into the text.
class ComposeMessageEdit : public QPlainTextEdit {
  Q_OBJECT
public:
  using QPlainTextEdit::QPlainTextEdit;

Q_SIGNALS:
  void filesPasted(const QStringList &paths);

protected:
  bool canInsertFromMimeData(const QMimeData *source) const override;
  void insertFromMimeData(const QMimeData *source) override;
};

// The lower area of the compose window: the message and the attached files,
// each uploaded at once in its own row. It gathers the server ids of the
// finished uploads for the post. Files come from the file panel, drops,
// pasting, and the capture the opener hands over.
class ComposeStatusView : public QWidget {
  Q_OBJECT
public:
  explicit ComposeStatusView(QWidget *parent = nullptr);
  ~ComposeStatusView() override; // stops the uploads still running

  QString FeedMessageBody() const;
  // The server ids of the finished uploads, each once, in the order they
  // finished.
  QVariantList AttachmentIDList() const { return iAttachmentIDArray; }
  // An attachment is still uploading.
  bool hasUploadsRunning() const;

  // The file panel (several files, no folders).
  void AttachmentSelected();
  // Attaches files in order; duplicates, refused names, unreadable and
  // empty files are left out and named to the user in one message.
  void attachFiles(const QStringList &paths);
  // One file; answers why it was left out, if it was.
  std::optional<AttachSkip> AttacheFileForString(const QString &path);
  void AddAttachment(std::unique_ptr<FileAttachmentWrapper> item);

  // The editor's capture: attached (as a PNG in a private folder) when the
  // area is first shown.
  void setIAttachmentImage(const QImage &image) { iAttachmentImage = image; }

  int attachmentCount() const { return int(iAttachmentDataArray.size()); }
  ComposeAttachmentCell *row(int index) const;
  ComposeMessageEdit *iStatusMessage = nullptr;
  QWidget *iStatusView = nullptr;
  QScrollArea *iTableView = nullptr;

  // Grows (or shrinks) the window by one row while it fits on the screen.
  void UpdateWindowSizeAfterAdd(bool grow);

Q_SIGNALS:
  // The message or an attachment's state changed: Share may change.
  void contentChanged();

protected:
  void showEvent(QShowEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

private:
  void UpdateAttachmentIDList(qint64 attachmentId);
  void attachCapture();

  std::vector<std::unique_ptr<FileAttachmentWrapper>> iAttachmentDataArray;
  std::vector<ComposeAttachmentCell *> rows_;
  QVariantList iAttachmentIDArray;
  QImage iAttachmentImage;
  std::unique_ptr<QTemporaryDir> captureFolder_;
  QWidget *rowsContainer_ = nullptr;
  QVBoxLayout *rowsLayout_ = nullptr;
  bool iAttachmentPanelIsOpen = false;
  bool shownOnce_ = false;
};
