#pragma once

#include "editor/hooks/OutputUploadRequest.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QVariantMap>
#include <memory>

class EditorDocumentAccess;
class QWidget;
class SKTGraphicView;

// The places the GIF mode's window gives the GIF/MP4 maker. The editor owns
// and lays out the containers (empty when handed over).
struct EditorMakerContainers {
  QWidget *framesPanel = nullptr;   // beside the canvas: the frame list, totals, add
  QWidget *propertiesBar = nullptr; // in the toolbar: output size, background, preview
  QWidget *previewArea = nullptr;   // over the canvas area: the GIF/MP4 preview
  SKTGraphicView *canvas = nullptr; // the frame's canvas, in the GIF scroll view
};

// The maker's content for one editor. Made when the GIF editor's window
// loads, destroyed with the editor after cleanup().
class EditorMakerContent {
public:
  virtual ~EditorMakerContent() = default;

  // The openers' hand-over: images to make frames of, or the frames of a
  // GIF to edit ({"image": images, "duration": seconds}).
  virtual void setImagesToCreateGiforMovie(const QList<QImage> &images) = 0;
  virtual void setGifFramesDataForEdit(const QVariantMap &frames) = 0;

  // Saving and sharing.
  virtual void openSavePanelForGifOrMovie() = 0;
  virtual void openQuickSaveGiforMp4Options() = 0;
  // Writes a GIF (else an MP4) and uploads it with the request (its name,
  // when set, names the file).
  virtual void createAndUploadToZelcorWithTypeGif(bool gif, const OutputUploadRequest &request) = 0;

  // "Apply Crop" in GIF mode: the selected frame takes the cropped image.
  virtual void applyCroppedImage(const QImage &image) = 0;
  // Crop mode hides the frame list and the preview group and disables
  // adding images; leaving it brings them back.
  virtual void setCropMode(bool cropping) = 0;
  // A background colour was picked in the shared colour dialog (preview is
  // true for the preview's background).
  virtual void backgroundColorChanged(const QColor &color, bool preview) = 0;
  // The canvas area was computed anew (window sizing).
  virtual void layoutChanged(const QRectF &gifGraphicFrame) = 0;

  // Teardown: close the maker's windows and previews.
  virtual void cleanup() = 0;
};

// Makes the maker content; the output library installs it at start-up.
class EditorMakerHooks {
public:
  virtual ~EditorMakerHooks() = default;
  virtual std::unique_ptr<EditorMakerContent>
  makeMakerContent(EditorDocumentAccess &editor, const EditorMakerContainers &containers) = 0;

  // The installed hooks, or the default whose content says the GIF and
  // movie maker is not available yet. install(nullptr) restores the default.
  static EditorMakerHooks &get();
  static void install(EditorMakerHooks *hooks);
};
