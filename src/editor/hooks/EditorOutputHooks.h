#pragma once

#include "editor/hooks/OutputUploadRequest.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

class EditorDocumentAccess;
class QWidget;

// Everything that leaves the editor: the File menu's output commands, the
// toolbar's output buttons, the drag-out handle, the close question's
// "Save" and the hosted-service results the editor observes. The output
// library (above the editor) implements it and app/launch installs it at
// start-up; tests install fakes. Each call gets the editor it acts on; the
// mode decides what the command does (image output, the movie export of the
// video content, the maker's writers).
class EditorOutputHooks {
public:
  virtual ~EditorOutputHooks() = default;

  // "Save Locally": the save panel (image), the movie export (video) or the
  // maker's save panel (GIF).
  virtual void saveLocally(EditorDocumentAccess &editor) = 0;
  virtual void copyToClipboard(EditorDocumentAccess &editor) = 0;
  virtual void print(EditorDocumentAccess &editor) = 0;
  virtual void emailAttachment(EditorDocumentAccess &editor) = 0;
  // Upload, then e-mail the link.
  virtual void sendLink(EditorDocumentAccess &editor) = 0;
  // "Save Online (1-click)"; also the "Save" answer of the close question
  // and of the capture commands' unsaved-capture question.
  virtual void QuickShareWithZelcor(EditorDocumentAccess &editor) = 0;
  // "Save Online": the name-and-tags dialog, then the upload.
  virtual void ShareWithZelcor(EditorDocumentAccess &editor) = 0;
  virtual void EditNameAndTags(EditorDocumentAccess &editor) = 0;
  // The quick save of a GIF/MP4 maker project as a movie or as a GIF.
  virtual void btnSaveAsVideoAction(EditorDocumentAccess &editor) = 0;
  virtual void btnSaveAsGifAction(EditorDocumentAccess &editor) = 0;
  // "Clear all annotations".
  virtual void clearAllAnnotations(EditorDocumentAccess &editor) = 0;
  // The drag-out handle was pressed and moved: start dragging a file of the
  // flattened capture from source.
  virtual void startDragOut(EditorDocumentAccess &editor, QWidget *source) = 0;

  // A hosted-service result the editor observes from its set-up to its
  // release ("LOGIN_RESPONSE", "ZC_LOGIN_RESPONSE", "got_session_expired",
  // "Show_Update_Post_Conformation", "KEY_FILE_NAME_UPDATED",
  // "FILE_TAGS_UPDATED", "FILE_TAGS_UPDATE_ERROR",
  // "KEY_FILE_NAME_UPDATE_ERROR"). Never called after the editor's teardown.
  virtual void serviceNotification(EditorDocumentAccess &editor, const QString &name,
                                   const QVariantMap &userInfo) = 0;

  // Hand-offs from the video and maker content once a movie, MP4 or GIF
  // file is ready: upload it with the request its command started with, or
  // offer it in the save panel.
  virtual void startUploadVideoWithUrl(EditorDocumentAccess &editor, const QUrl &file,
                                       const OutputUploadRequest &request) = 0;
  virtual void openSavePanelForMovie(EditorDocumentAccess &editor, const QUrl &file) = 0;

  // The installed hooks, or the built-in default that tells the user each
  // command is not available yet. install(nullptr) restores the default.
  static EditorOutputHooks &get();
  static void install(EditorOutputHooks *hooks);
};
