#pragma once

#include "gallery/tags/RenameAndTagWindowController.h"
#include "output/NameTagDialog.h"
#include "platform/NotificationCenter.h"

#include <QObject>
#include <QPointer>

// The editor's name-and-tags dialog: one dialog per editor window, reused
// by its later openings. In the share modes the editor's save callback
// checks and uploads, and a refusal keeps the dialog open with what was
// typed. In edit mode the uploaded file the editor was opened for is
// renamed and retagged here; an unchanged name and tags send nothing.
class EditorNameTagDialog : public QObject, public RenameAndTagWindowControllerDelegate {
  Q_OBJECT
public:
  // Installs the opener the editor's output commands use.
  static void install();

  explicit EditorNameTagDialog(QWidget *editorWindow);
  ~EditorNameTagDialog() override;

  void open(const NameTagDialog::Request &request);
  RenameAndTagWindowController *dialog() const { return dialog_; }

  // RenameAndTagWindowControllerDelegate
  bool shouldSaveNameAndTags(const QString &name, const QString &tags) override;
  void updateNameAndTagOnly_file_tags(const QString &name, const FilesPtr &record,
                                      const QString &tags) override;

  // Where the dialog goes: centred on the screen that holds the editor.
  static QPoint centredOn(const QRect &screenArea, const QSize &dialog);

private:
  void observeResults();
  void answered(bool success, const QVariantMap &info);

  QPointer<QWidget> editorWindow_;
  QPointer<RenameAndTagWindowController> dialog_;
  NameTagDialog::Request request_;
  QList<platform::NotificationCenter::Token> observers_;
  int pendingRequests_ = 0;
};
