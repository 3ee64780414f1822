#pragma once

#include "editor/hooks/EditorVideoHooks.h"

#include <QPointer>
#include <QUrl>

#include <memory>

class EditorDocumentAccess;

namespace output::video {

class VideoAnnotationMode;

// The editor's video mode content: the movie the application object
// selected (a recording, or a movie from the gallery) in the video
// annotation mode, built into the containers of the editor's video window.
class VideoEditorContent : public EditorVideoContent {
public:
  VideoEditorContent(EditorDocumentAccess &editor, const EditorVideoContainers &containers);
  ~VideoEditorContent() override;

  void addGraphicsForVideo(SKTGraphicPtr graphic) override;
  void deleteGraphicsForVideo(const SKTGraphicList &graphics) override;
  void refreshGraphicsForVideo(const SKTGraphicList &graphics) override;
  void mouseClickedGraphic() override;
  void graphicSelected(SKTGraphicPtr graphic, bool colourPanelOpen) override;
  void showAnnotationForSpecificTime() override;
  void layoutChanged(const QRectF &movieRect) override;
  void enableControls(bool enabled) override;
  void convertVideo(VideoExportTarget target, const OutputUploadRequest &request) override;
  void prepareToClose(bool discard) override;
  void cleanup() override;

  // The mode itself, or null when the movie could not be opened.
  VideoAnnotationMode *mode() const { return mode_.get(); }

  // A recording this program made in its private temporary folder (never
  // a movie of the user's own, nor a download).
  static bool isOwnRecording(const QUrl &movie);

private:
  EditorDocumentAccess &editor_;
  QPointer<QObject> editorObject_;
  std::unique_ptr<VideoAnnotationMode> mode_;
  QString openError_;
  bool discarded_ = false; // the user chose to throw the movie away
};

// Installed by the launch: every video editor gets a VideoEditorContent.
class OutputVideoHooks : public EditorVideoHooks {
public:
  std::unique_ptr<EditorVideoContent>
  makeVideoContent(EditorDocumentAccess &editor, const EditorVideoContainers &containers) override;
};

} // namespace output::video
