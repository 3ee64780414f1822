#pragma once

#include "drawing/SKTGraphic.h"
#include "editor/hooks/OutputUploadRequest.h"

#include <QRectF>
#include <memory>

class EditorDocumentAccess;
class QWidget;
class SKTGraphicView;

// The places the video mode's window gives its content. The editor owns
// and lays out the containers (empty when handed over); the content fills
// them with its own widgets and lays them out inside.
struct EditorVideoContainers {
  QWidget *playerArea = nullptr; // the movie's area; the canvas lies over it
  QWidget *sidePanel = nullptr;  // beside the movie: annotation list, help, preview
  QWidget *controlBar = nullptr; // under the movie: play, position, time
  SKTGraphicView *canvas = nullptr;
};

// What the movie export is for.
enum class VideoExportTarget { SaveLocally, Upload, VideoSite };

// The video mode's content for one editor: the player, the timed
// annotations and the export. Made when the video editor's window loads,
// destroyed with the editor after cleanup().
class EditorVideoContent {
public:
  virtual ~EditorVideoContent() = default;

  // The canvas's calls in video mode.
  virtual void addGraphicsForVideo(SKTGraphicPtr graphic) = 0;
  virtual void deleteGraphicsForVideo(const SKTGraphicList &graphics) = 0;
  virtual void refreshGraphicsForVideo(const SKTGraphicList &graphics) = 0;
  virtual void mouseClickedGraphic() = 0;
  // A graphic was chosen on the canvas; colourPanelOpen is true while the
  // shared colour dialog is shown.
  virtual void graphicSelected(SKTGraphicPtr graphic, bool colourPanelOpen) = 0;

  // The editor shows again after a failed upload.
  virtual void showAnnotationForSpecificTime() = 0;
  // The editor laid the containers out anew; movieRect is where the canvas
  // now lies inside playerArea (aspect-fit of the movie's track).
  virtual void layoutChanged(const QRectF &movieRect) = 0;
  virtual void enableControls(bool enabled) = 0;

  // Exports the movie with its annotations for the target. The request's
  // name names the exported file (empty: after the movie); an upload takes
  // the whole request on to the upload road.
  virtual void convertVideo(VideoExportTarget target, const OutputUploadRequest &request) = 0;

  // The close question was answered: stop playback and, with discard,
  // remove the exported movie file.
  virtual void prepareToClose(bool discard) = 0;
  // Teardown: close the content's windows, let go of the player.
  virtual void cleanup() = 0;
};

// Makes the video content; the output library installs it at start-up.
class EditorVideoHooks {
public:
  virtual ~EditorVideoHooks() = default;
  virtual std::unique_ptr<EditorVideoContent>
  makeVideoContent(EditorDocumentAccess &editor, const EditorVideoContainers &containers) = 0;

  // The installed hooks, or the default whose content says the movie
  // editor is not available yet. install(nullptr) restores the default.
  static EditorVideoHooks &get();
  static void install(EditorVideoHooks *hooks);
};
