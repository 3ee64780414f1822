#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class WatermarkCollectionViewItem;

// What the watermark picker reports to the editor.
class WatermarkManagerProtocol {
public:
  virtual ~WatermarkManagerProtocol() = default;
  // The chosen watermark's reference.
  virtual void watermarkImagePath(const QString &reference) = 0;
  // The picker closed without a choice.
  virtual void closeWaterMarkSelection() = 0;
};

// The watermark picker: every watermark of the store as a grid of cells,
// "Use as Watermark", Cancel, and "Choose your image" to add an image file
// as a new grey watermark. The editor presents it as a sheet through the
// platform presenters and keeps it for the next time.
class WatermarkGalleryWindowController : public QDialog {
  Q_OBJECT
public:
  // Result codes the dialog ends with.
  enum Result { Cancelled = 0, Used = 1 };

  explicit WatermarkGalleryWindowController(QWidget *parent = nullptr);

  WatermarkManagerProtocol *delegate = nullptr;
  // Stops reporting to a delegate that goes away.
  void setDelegateGuard(QObject *owner);

  const QStringList &arrFiles() const { return arrFiles_; }
  int selectedItem() const { return selectedItem_; }
  void selectItem(int item);
  WatermarkCollectionViewItem *cell(int item) const;
  int numberOfItems() const { return int(arrFiles_.size()); }

  void useWatermark();
  void cancelSelection();
  void chooseImage();
  // The reference of the watermark the last "Choose your image" added, or
  // empty when nothing was added.
  QString lastAddedReference() const { return lastAdded_; }

  QLabel *lblChooseFile = nullptr;
  QScrollArea *collectionViewWatermark = nullptr;
  QPushButton *btnCancel = nullptr;
  QPushButton *btnWatermark = nullptr;
  QPushButton *btnChooseImage = nullptr;

  // Shows it as a sheet on the editor window; Use, Cancel or closing ends it
  // and reports to the delegate.
  void present(QWidget *editorWindow);

Q_SIGNALS:
  void watermarkAdded(const QString &reference);

protected:
  void closeEvent(QCloseEvent *event) override;
  void reject() override;

private:
  void reloadData();
  void addImageFile(const QString &path);
  void endSheet(int code);
  void reportUse();
  void reportClose();

  QStringList arrFiles_;
  int selectedItem_ = 0;
  QWidget *grid_ = nullptr;
  QGridLayout *gridLayout_ = nullptr;
  QList<WatermarkCollectionViewItem *> cells_;
  QPointer<QObject> delegateOwner_;
  bool guarded_ = false;
  QString lastAdded_;
  bool ending_ = false;
  bool presented_ = false;
};
