#pragma once

#include "editor/hooks/EditorOutputHooks.h"
#include "output/OutputContext.h"

#include <functional>

// The editor's output commands: image output and uploads here, movie
// export through the video content, GIF/MP4 writing through the maker
// content. Installed by the launch as the editor's EditorOutputHooks.
class EditorOutput : public EditorOutputHooks {
public:
  // The context of an open editor for the image output commands.
  static OutputContext contextFor(EditorDocumentAccess &editor);

  // The maker's quick "Save as video" / "Save as GIF" (installed by the
  // maker; until then the user is told it is not available).
  using MakerQuickSave = std::function<void(EditorDocumentAccess &editor, bool gif)>;
  static void setMakerQuickSave(MakerQuickSave save);

  void saveLocally(EditorDocumentAccess &editor) override;
  void copyToClipboard(EditorDocumentAccess &editor) override;
  void print(EditorDocumentAccess &editor) override;
  void emailAttachment(EditorDocumentAccess &editor) override;
  void sendLink(EditorDocumentAccess &editor) override;
  void QuickShareWithZelcor(EditorDocumentAccess &editor) override;
  void ShareWithZelcor(EditorDocumentAccess &editor) override;
  void EditNameAndTags(EditorDocumentAccess &editor) override;
  void btnSaveAsVideoAction(EditorDocumentAccess &editor) override;
  void btnSaveAsGifAction(EditorDocumentAccess &editor) override;
  void clearAllAnnotations(EditorDocumentAccess &editor) override;
  void startDragOut(EditorDocumentAccess &editor, QWidget *source) override;
  void serviceNotification(EditorDocumentAccess &editor, const QString &name,
                           const QVariantMap &userInfo) override;
  void startUploadVideoWithUrl(EditorDocumentAccess &editor, const QUrl &file,
                               const OutputUploadRequest &request) override;
  void openSavePanelForMovie(EditorDocumentAccess &editor, const QUrl &file) override;

  // The movie of the video mode exported for an upload with the request
  // (after the gates); the export hands it back, with the same request,
  // through startUploadVideoWithUrl.
  static void uploadMovieOf(EditorDocumentAccess &editor, const OutputUploadRequest &request);
};
