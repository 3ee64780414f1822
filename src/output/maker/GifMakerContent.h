#pragma once

#include "output/maker/DragDropFilesBox.h"
#include "output/maker/GifFramesPanel.h"
#include "output/maker/GifMaker.h"
#include "output/maker/MakerPreviewPanel.h"
#include "output/maker/MakerToolbar.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

class QAbstractScrollArea;
class SKTGraphicView;
class QWidget;

// The places of the editor's GIF-mode window the maker fills. The editor
// owns and lays out the containers; the maker puts its views in them.
struct GifMakerContainers {
  QWidget *window = nullptr;        // the editor window: sheets, progress, dialogs
  QWidget *framesPanel = nullptr;   // beside the canvas: frame list, add more, totals
  QWidget *propertiesBar = nullptr; // in the toolbar: size, background, keep aspect, preview
  QWidget *previewArea = nullptr;   // over the canvas area: empty state and previews
  SKTGraphicView *canvas = nullptr; // the frames' canvas
};

// The GIF/MP4 maker inside one editor window: the maker and its views,
// switched between the empty state (drop box and "Add Images") and the
// editing state (frame list, canvas, output controls).
class GifMakerContent : public QObject {
  Q_OBJECT
public:
  explicit GifMakerContent(const GifMakerContainers &containers, QObject *parent = nullptr);
  ~GifMakerContent() override;

  GifMaker &maker() { return *maker_; }
  GifFramesPanel *framesPanel() const { return frames_; }
  MakerToolbar *toolbar() const { return toolbar_; }
  MakerPreviewPanel *previewPanel() const { return preview_; }
  DragDropFilesBox *dropBox() const { return dropBox_; }

  // ---- What the editor asks ----
  void setImagesToCreateGiforMovie(const QList<QImage> &images) {
    maker_->setImagesToCreateGiforMovie(images);
  }
  void setGifFramesDataForEdit(const QVariantMap &frames) {
    maker_->setGifFramesDataForEdit(frames);
  }
  void openSavePanelForGifOrMovie() { maker_->openSavePanelForGifOrMovie(); }
  // The quick-save choice: GIF or video.
  void openQuickSaveGiforMp4Options(QWidget *anchor = nullptr);
  void createAndUploadToZelcorWithTypeGif(bool gif, const OutputUploadRequest &request = {}) {
    maker_->createAndUploadToZelcorWithTypeGif(gif, request);
  }
  void applyCroppedImage(const QImage &image) { maker_->applyCroppedImage(image); }
  // Crop mode hides the frame list and the preview and stops adding images.
  void setCropMode(bool cropping);
  void backgroundColorChanged(const QColor &color) { maker_->setBackground(color); }
  void layoutChanged(const QRectF &gifGraphicFrame);
  void cleanup();

private:
  void setEditing(bool editing);
  void updateVisibility();
  // The scroll view around the canvas, when it has one.
  QAbstractScrollArea *canvasArea() const;
  void placeInPreviewArea();
  bool eventFilter(QObject *watched, QEvent *event) override;

  GifMakerContainers containers_;
  std::unique_ptr<GifMaker> maker_;
  QPointer<GifFramesPanel> frames_;
  QPointer<MakerToolbar> toolbar_;
  QPointer<MakerPreviewPanel> preview_;
  QPointer<DragDropFilesBox> dropBox_;
  bool cropping_ = false;
};
