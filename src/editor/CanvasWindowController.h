#pragma once

#include "appcore/EditorWindow.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QVariantMap>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QWidget;

// The capture editor window. For now it shows the capture, sized to it, and
// answers the operations the application side calls on an editor: the saved
// flag, the mode flags, sizing, the close request and the teardown. The
// drawing canvas, toolbar and output actions are not part of it yet; the
// operations that need them say so instead of pretending to work.
// The application object holds it as its EditorWindow; the holder frees it
// with release() at the end of the teardown.
class CanvasWindowController : public QObject, public EditorWindow {
  Q_OBJECT
public:
  // 1 "Save", 0 "Cancel", -1 "Don't save".
  using SaveAnswer = std::function<void(int code)>;

  explicit CanvasWindowController(QObject *parent = nullptr);
  ~CanvasWindowController() override;

  // Installed by whoever holds the editor.
  std::function<void()> onDismissRequested;                // close the editor for good
  std::function<void(SaveAnswer)> askSaveBeforeClosing;    // "Do you want to save ...?"
  std::function<void(const QString &message)> reportError; // the error alert
  // Receives the emptied window frame when the editor goes (see takeWindowFrame).
  std::function<void(std::unique_ptr<QWidget> frame)> onFrameReleased;

  bool isSaved() const override { return saved_; }
  void setIsSaved(bool saved) override { saved_ = saved; }
  bool isGif() const { return gif_; }
  void setIsGif(bool gif) { gif_ = gif; }
  bool isVideo() const { return video_; }
  void setIsVideo(bool video) { video_ = video; }

  // The capture the editor shows (image mode).
  void setImage(const QImage &image);
  QImage getCurrentImage() override { return image_; }

  // The window, made (and loaded) on first use.
  QWidget *window() override;

  // Window frames outlive their editor: the next editor loads into the
  // frame the last one left, so the window system and the paint buffer of
  // a screen-sized window are not made again for every capture.
  // adoptWindowFrame is called before the window is first used;
  // takeWindowFrame after cleanup() hands the hidden, emptied frame on (or
  // nothing when there is no frame worth keeping).
  void adoptWindowFrame(std::unique_ptr<QWidget> frame);
  std::unique_ptr<QWidget> takeWindowFrame();
  void showWindow();

  // Sizes the window to the capture (points), within the available area of
  // the screen it opens on.
  void SetWindowSize(const QSizeF &size);

  void setCloseButtonEnabled(bool enabled);
  bool closeButtonEnabled() const { return closeEnabled_; }

  // The close button: a saved capture closes at once; otherwise the user is
  // asked whether to save it first.
  void closeThisWindow() override;

  // Teardown before the window closes: drops the shared capture state.
  void cleanup() override;
  // Frees the controller (and its window) once control is back in the
  // event loop.
  void release() override;
  bool releasesOwnWindow() const override { return true; }

  // The one-click upload. Uploading is not available yet: reports that and
  // leaves the capture unsaved.
  void QuickShareWithZelcor() override;

  // Movie annotations are not shown by this editor yet: nothing to do.
  void showAnnotationForSpecificTime() override {}

  // The File menu. Copying works; the rest needs the output and sharing
  // windows and says plainly that it is not available yet.
  void copyToClipboard() override;
  void saveLocally() override;
  void btnSaveAsVideoAction() override;
  void btnSaveAsGifAction() override;
  void ShareWithZelcor() override;
  void EditNameAndTags() override;
  void emailAttachment() override;
  void sendLink() override;
  void print() override;
  void clearAllAnnotations() override;

  // The Edit menu: this editor has no annotations to edit yet.
  void undo() override;
  void redo() override;
  void selectAll() override;
  void deselectAll() override;

  // The GIF and movie maker is not available yet: both report that.
  void setGifFramesDataForEdit(const QVariantMap &frames);
  void setImagesToCreateGiforMovie(const QList<QImage> &images);

private:
  void windowDidLoad();
  bool eventFilter(QObject *watched, QEvent *event) override;
  void report(const QString &message);

  QPointer<QWidget> window_;
  std::unique_ptr<QWidget> adoptedFrame_;
  QLabel *imageLabel_ = nullptr;
  QScrollArea *scroll_ = nullptr;
  QImage image_;
  bool saved_ = false;
  bool gif_ = false;
  bool video_ = false;
  bool closeEnabled_ = true;
  bool closingForGood_ = false;
};
