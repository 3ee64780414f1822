#pragma once

#include "editor/hooks/OutputUploadRequest.h"
#include "output/maker/CanvasSizeList.h"
#include "output/maker/FrameIntake.h"
#include "output/maker/GifFrameList.h"
#include "output/maker/MakerWriter.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>

class SKTGraphicView;
class QWidget;
class MakerProgressWindow;

// The GIF/MP4 maker behind the editor's GIF mode: the frames and the one
// the canvas shows, the output size, background and keep-aspect settings,
// and the writers (preview, save, quick share). Its views (frame list,
// properties bar, preview panel) are separate and talk to it through its
// operations and signals. Main thread only.
//
// A frame's annotations live on the canvas while it is shown. Before any
// change of the frame list or of the shown frame, the canvas is stored
// into the frame it shows, found by identity, so reorder and delete never
// lose annotations nor move them to another frame.
class GifMaker : public QObject {
  Q_OBJECT
public:
  static QColor defaultBackground(); // light grey

  // `canvas` is the GIF mode's canvas (bound to the editor's document);
  // `window` the editor window that sheets and the progress window use.
  GifMaker(SKTGraphicView *canvas, QWidget *window, QObject *parent = nullptr);
  ~GifMaker() override;

  // ---- What the maker asks of its editor (installed by the adapter) ----
  // Size the window for a content size (the chosen output size).
  std::function<void(QSize)> sizeWindowFor;
  // The quick share's upload ended (true: the file is on the service).
  std::function<void(bool uploaded)> onUploaded;
  // The GIF or movie was written where the user chose in the save panel.
  std::function<void(const QString &path)> onSavedToFile;

  // ---- Frames in ----
  void setImagesToCreateGiforMovie(const QList<QImage> &images);
  // {"image": images, "duration": whole seconds}
  void setGifFramesDataForEdit(const QVariantMap &frames);
  // Files chosen or dropped: checked, loaded off the main thread, added.
  void addFiles(const QStringList &paths);
  // The open panel (images only, several at once), then addFiles().
  void AddImagesForGifCreation();
  bool isAddingFrames() const { return adding_ > 0; }

  // ---- Frames ----
  const GifFrameList &frames() const { return frames_; }
  GifFramePtr shownFrame() const { return shown_; }
  void selectFrame(int index);
  // Drag reorder: the frame at `from` dropped at row `dropRow`.
  void moveFrame(int from, int dropRow);
  void deleteFrame(int index);
  void setFrameDuration(int index, qint64 seconds);
  // A crop replaced the shown frame's picture.
  void applyCroppedImage(const QImage &image);
  // Stores the canvas's annotations (and their picture) into the shown frame.
  void storeCanvasIntoShownFrame();
  QString totalsText() const { return frames_.totalsText(); }

  // ---- Output settings ----
  CanvasSizeList &sizes() { return sizes_; }
  void chooseSize(int index);
  // Refused (with the message) when invalid; the size in use stays.
  std::optional<QString> addCustomSize(const QString &width, const QString &height);
  QColor background() const { return background_; }
  void setBackground(const QColor &color);
  bool keepAspect() const { return keepAspect_; }
  void setKeepAspect(bool keep);

  // ---- Writing ----
  using Format = MakerWriter::Format;
  // The request for the current frames at `size` (the shown frame as the
  // canvas shows it now).
  MakerWriter::Request requestFor(Format format, QSize size);
  // Writes `format` to `path` (the user's choice: replaced when it is the
  // path the user confirmed, else written under a free name beside it).
  void saveTo(const QString &path, Format format, bool pathConfirmed = true);
  // The save panel: GIF or MP4, the chosen name given the format's extension.
  void openSavePanelForGifOrMovie();
  // Writes into the export folder and hands the file to the upload road
  // (output/UploadRoad.h) with the request, after the road's gates let it
  // start. The request's name, when set, names the file.
  void createAndUploadToZelcorWithTypeGif(bool gif, const OutputUploadRequest &request = {});
  // A preview in the private temporary folder, at `size`.
  void makePreview(Format format, QSize size);
  QString lastPreviewPath() const { return previewPath_; }
  bool isWriting() const { return writer_.isRunning(); }

  // The maker's error alert (a sheet on the editor window).
  void showAlertWithMsg(const QString &message);

  // Closes the progress window and stops a write (the editor goes).
  void cleanup();

Q_SIGNALS:
  // The frame list or a frame changed (rows, durations, thumbnails).
  void framesChanged();
  // Editing state (frames exist) or empty state.
  void editingStateChanged(bool editing);
  void shownFrameChanged(int index);
  void sizesChanged();
  void backgroundChanged(const QColor &color);
  void keepAspectChanged(bool keep);
  void previewReady(Format format, const QString &path);
  // A save or quick share finished (path empty on failure).
  void writeFinished(Format format, const QString &path, bool ok);
  // Adding frames finished (the message shown, if any).
  void framesAdded(int added, const QString &message);

private:
  void appendFrames(const QList<GifFramePtr> &built);
  void showFrame(const GifFramePtr &frame);
  void enterEditingState();
  void leaveEditingState();
  void showProgress(const QString &text);
  void closeProgress();
  void write(MakerWriter::Request request, const QString &progressText,
             std::function<void(const platform::media::MediaResult &)> then);

  QPointer<SKTGraphicView> canvas_;
  QPointer<QWidget> window_;
  GifFrameList frames_;
  GifFramePtr shown_;
  CanvasSizeList sizes_;
  QColor background_;
  bool keepAspect_ = true;
  bool editing_ = false;
  int adding_ = 0;
  MakerWriter writer_;
  QString previewPath_;
  // A child of the editor window when there is one (it goes with it).
  QPointer<MakerProgressWindow> progress_;
};
