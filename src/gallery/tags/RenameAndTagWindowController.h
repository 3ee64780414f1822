#pragma once

#include "gallery/tags/TagEditorView.h"
#include "sharing/Files.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TagSearchResultsView;
class WaitIndicatorView;

// The owner of the name-and-tags dialog; the dialog hands it the name typed
// (without extension), the record (nullptr for a new capture) and the tags
// joined by ",". Every operation is optional.
class RenameAndTagWindowControllerDelegate {
public:
  virtual ~RenameAndTagWindowControllerDelegate() = default;
  // Modes 1 and 2, before the save operation: false keeps the dialog open
  // with the typed values (the owner has told the user why).
  virtual bool shouldSaveNameAndTags(const QString & /*name*/, const QString & /*tags*/) {
    return true;
  }
  virtual void saveNameTagEditedImageAs_file_tags(const QString &, const FilesPtr &,
                                                  const QString &) {}
  virtual void updateNameAndTagOnly_file_tags(const QString &, const FilesPtr &, const QString &) {}
  virtual void saveNameTagEditedAnimatedFileAs_extension_file_tags(const QString &, const QString &,
                                                                   const FilesPtr &,
                                                                   const QString &) {}
};

// The dialog in which the user gives an uploaded file (mode 0), a capture
// about to be uploaded (mode 1) or a GIF/MP4 about to be uploaded (mode 2)
// a name and tags, with suggestions from the local tag store. In mode 0 it
// shows a busy display on Save and stays open until its owner closes it.
// It stores no tag itself: tags enter the store once the server took them.
class RenameAndTagWindowController : public QDialog, public TagEditorViewDelegate {
  Q_OBJECT
public:
  explicit RenameAndTagWindowController(QWidget *parent = nullptr);

  void setDelegate(RenameAndTagWindowControllerDelegate *delegate) { delegate_ = delegate; }
  void setFile(const FilesPtr &record);
  FilesPtr file() const { return file_; }
  void setFileName(const QString &name);
  void setArrayAvailableTags(const QStringList &tags);
  void setupEditorWithMode(int mode);
  int editingMode() const { return editingMode_; }

  void saveTagsAction();
  void closeThisWindow();
  void showBusy();
  void hideBusy();
  bool isBusy() const;

  // The stored tags that match the typed text (case ignored), less the
  // ones already shown as chips.
  QStringList suggestionsFor(const QString &text) const;
  void didSelectedTag(const QString &tag);
  void hideSearchResultView();

  // Outlets.
  QLabel *lblWindowTitle = nullptr;
  QLabel *lblHeaderMsg = nullptr;
  QLineEdit *txtFileName = nullptr;
  TagEditorView *tagsView = nullptr;
  TagSearchResultsView *searchResultsView = nullptr;
  QWidget *vwSaveAs = nullptr;
  QComboBox *popupSaveAS = nullptr;
  QPushButton *btnCancel = nullptr;
  QPushButton *btnSave = nullptr;
  WaitIndicatorView *progressHUD = nullptr;

  // TagEditorViewDelegate
  void tagsViewTextDidChange_text_location(TagEditorView *, const QString &text,
                                           const QPoint &at) override;

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void addTags();
  void showWholeName();

  FilesPtr file_;
  QString fileName_;
  QStringList arrayExistingTags_;
  QStringList arrayLocalTags_;
  int editingMode_ = 0;
  RenameAndTagWindowControllerDelegate *delegate_ = nullptr;
};
