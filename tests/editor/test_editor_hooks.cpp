// The hook slots through which the editor reaches the output library, and
// the editor facade's routing through them.
#include "appcore/AppDelegate.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "editor/CanvasWindowController.h"
#include "editor/hooks/EditorMakerHooks.h"
#include "editor/hooks/EditorOutputHooks.h"
#include "editor/hooks/EditorVideoHooks.h"
#include "platform/UnixSignals.h"

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Records each command with the mode of the editor it was given.
class ModeRecordingOutput : public EditorOutputHooks {
public:
  QStringList calls;
  EditorDocumentAccess *last = nullptr;
  void note(EditorDocumentAccess &e, const char *what) {
    last = &e;
    calls << QString::fromLatin1(what);
  }
  void saveLocally(EditorDocumentAccess &e) override { note(e, "saveLocally"); }
  void copyToClipboard(EditorDocumentAccess &e) override { note(e, "copyToClipboard"); }
  void print(EditorDocumentAccess &e) override { note(e, "print"); }
  void emailAttachment(EditorDocumentAccess &e) override { note(e, "emailAttachment"); }
  void sendLink(EditorDocumentAccess &e) override { note(e, "sendLink"); }
  void QuickShareWithZelcor(EditorDocumentAccess &e) override { note(e, "QuickShareWithZelcor"); }
  void ShareWithZelcor(EditorDocumentAccess &e) override { note(e, "ShareWithZelcor"); }
  void EditNameAndTags(EditorDocumentAccess &e) override { note(e, "EditNameAndTags"); }
  void btnSaveAsVideoAction(EditorDocumentAccess &e) override { note(e, "btnSaveAsVideoAction"); }
  void btnSaveAsGifAction(EditorDocumentAccess &e) override { note(e, "btnSaveAsGifAction"); }
  void clearAllAnnotations(EditorDocumentAccess &e) override { note(e, "clearAllAnnotations"); }
  void startDragOut(EditorDocumentAccess &e, QWidget *) override { note(e, "startDragOut"); }
  void serviceNotification(EditorDocumentAccess &e, const QString &, const QVariantMap &) override {
    note(e, "serviceNotification");
  }
  void startUploadVideoWithUrl(EditorDocumentAccess &e, const QUrl &,
                               const OutputUploadRequest &) override {
    note(e, "startUploadVideoWithUrl");
  }
  void openSavePanelForMovie(EditorDocumentAccess &e, const QUrl &) override {
    note(e, "openSavePanelForMovie");
  }
};

// Owns one editor that is never handed to the application object, so a test decides by its blocks
// when the editor is destroyed.
struct Editor {
  explicit Editor(EditorMode mode) {
    editor = new CanvasWindowController;
    editor->setIsVideo(mode == EditorMode::Video);
    editor->setIsGif(mode == EditorMode::Gif);
    // The mode flags and this callback go in before window(), so that whatever is built there sees
    // the right mode and can report errors.
    editor->presentError = [this](const QString &m) { errors << m; };
    editor->window();
  }
  // Does nothing if the editor is already gone, as the QPointer is null then. Deleting here,
  // before the members are destroyed, leaves errors alive for a message raised during the editor's
  // teardown.
  ~Editor() { delete editor.data(); }
  QPointer<CanvasWindowController> editor;
  QStringList errors;
};

TEST(EditorHooks, FileMenuCommandsReachTheInstalledOutputWithTheEditor) {
  ModeRecordingOutput output;
  EditorOutputHooks::install(&output);
  Editor e(EditorMode::Image);
  using Command = void (CanvasWindowController::*)();
  // Each row pairs a command with the name the recorder notes for it. Another void command without
  // parameters is covered by adding a row.
  const std::pair<Command, const char *> table[] = {
      {&CanvasWindowController::saveLocally, "saveLocally"},
      {&CanvasWindowController::copyToClipboard, "copyToClipboard"},
      {&CanvasWindowController::print, "print"},
      {&CanvasWindowController::emailAttachment, "emailAttachment"},
      {&CanvasWindowController::sendLink, "sendLink"},
      {&CanvasWindowController::QuickShareWithZelcor, "QuickShareWithZelcor"},
      {&CanvasWindowController::ShareWithZelcor, "ShareWithZelcor"},
      {&CanvasWindowController::EditNameAndTags, "EditNameAndTags"},
      {&CanvasWindowController::btnSaveAsVideoAction, "btnSaveAsVideoAction"},
      {&CanvasWindowController::btnSaveAsGifAction, "btnSaveAsGifAction"},
      {&CanvasWindowController::clearAllAnnotations, "clearAllAnnotations"},
  };
  for (const auto &[command, name] : table) {
    // Cleared for each row, so comparing with a one-entry list also catches a command that is
    // forwarded twice or to the wrong hook.
    output.calls.clear();
    (e.editor->*command)();
    EXPECT_EQ(output.calls, QStringList{QString::fromLatin1(name)});
    EXPECT_EQ(output.last, static_cast<EditorDocumentAccess *>(e.editor.data()));
  }
  EXPECT_TRUE(e.errors.isEmpty());
  // The recorder is a local, so the global slot must be emptied before it goes out of scope.
  EditorOutputHooks::install(nullptr);
}

TEST(EditorHooks, WithoutOutputEveryCommandSaysNotAvailableAndNothingIsSaved) {
  // With no output installed, commands fall back to a default that reports through presentError.
  EditorOutputHooks::install(nullptr);
  Editor e(EditorMode::Image);
  e.editor->saveLocally();
  e.editor->QuickShareWithZelcor();
  e.editor->print();
  ASSERT_EQ(e.errors.size(), 3);
  for (const QString &m : e.errors)
    EXPECT_TRUE(m.contains("not available yet")) << m.toStdString();
  // Nothing was stored, so the editor must not count as saved; a wrong flag would also release the
  // quit hold tested at the end.
  EXPECT_FALSE(e.editor->isSaved());
}

TEST(EditorHooks, VideoAndGifEditorsGetTheirContentAndTheDefaultsSaySo) {
  // Both slots are global, so they are emptied first to make sure the default contents are used.
  EditorVideoHooks::install(nullptr);
  EditorMakerHooks::install(nullptr);
  Editor video(EditorMode::Video);
  ASSERT_NE(video.editor->videoContent(), nullptr);
  EXPECT_EQ(video.editor->makerContent(), nullptr);
  // graphicView() gives the canvas that belongs to the mode, here the video one and below the GIF
  // one.
  EXPECT_EQ(video.editor->graphicView(), video.editor->graphicViewVideo());
  video.editor->videoContent()->convertVideo(VideoExportTarget::SaveLocally, OutputUploadRequest());
  // The call was made on the content, yet its message arrives through the editor's own error
  // callback.
  EXPECT_EQ(video.errors, QStringList{"The movie editor is not available yet."});

  Editor gif(EditorMode::Gif);
  ASSERT_NE(gif.editor->makerContent(), nullptr);
  EXPECT_EQ(gif.editor->graphicView(), gif.editor->graphicViewGif());
  // Handing over the images is what draws the message; the list compared next has room for just
  // that one.
  gif.editor->setImagesToCreateGiforMovie({QImage(10, 10, QImage::Format_RGB32)});
  EXPECT_EQ(gif.errors, QStringList{"The GIF and movie maker is not available yet."});
  // The notice is looked up by object name, so renaming the label breaks this check.
  EXPECT_NE(gif.editor->window()->findChild<QLabel *>("notAvailableNotice"), nullptr);
}

// A video content that records what the editor asks of it.
class FakeVideo : public EditorVideoHooks, public EditorVideoContent {
public:
  EditorVideoContainers given;
  QStringList calls;
  // The caller takes ownership of the returned content, while the fake lives on the test's stack,
  // so a small forwarder is handed out instead. It keeps a raw pointer back, which means the fake
  // must outlive the editor.
  std::unique_ptr<EditorVideoContent> makeVideoContent(EditorDocumentAccess &,
                                                       const EditorVideoContainers &c) override {
    given = c;
    struct Forward : EditorVideoContent {
      FakeVideo *f;
      explicit Forward(FakeVideo *f) : f(f) {}
      void addGraphicsForVideo(SKTGraphicPtr) override { f->calls << "add"; }
      void deleteGraphicsForVideo(const SKTGraphicList &) override { f->calls << "delete"; }
      void refreshGraphicsForVideo(const SKTGraphicList &) override { f->calls << "refresh"; }
      void mouseClickedGraphic() override { f->calls << "click"; }
      void graphicSelected(SKTGraphicPtr, bool) override { f->calls << "selected"; }
      void showAnnotationForSpecificTime() override { f->calls << "show"; }
      // Layout and control updates are not recorded, as they would add entries to the exact list
      // the test compares.
      void layoutChanged(const QRectF &) override {}
      void enableControls(bool) override {}
      void convertVideo(VideoExportTarget, const OutputUploadRequest &) override {
        f->calls << "convert";
      }
      // The argument is recorded as a word, so a close that keeps changes can be told from one
      // that drops them.
      void prepareToClose(bool discard) override { f->calls << (discard ? "discard" : "keep"); }
      void cleanup() override { f->calls << "cleanup"; }
    };
    return std::make_unique<Forward>(this);
  }
  // The editor talks to the Forward, so these overrides record nothing; a call that reached them
  // would be missing from calls.
  void addGraphicsForVideo(SKTGraphicPtr) override {}
  void deleteGraphicsForVideo(const SKTGraphicList &) override {}
  void refreshGraphicsForVideo(const SKTGraphicList &) override {}
  void mouseClickedGraphic() override {}
  void graphicSelected(SKTGraphicPtr, bool) override {}
  void showAnnotationForSpecificTime() override {}
  void layoutChanged(const QRectF &) override {}
  void enableControls(bool) override {}
  void convertVideo(VideoExportTarget, const OutputUploadRequest &) override {}
  void prepareToClose(bool) override {}
  void cleanup() override {}
};

TEST(EditorHooks, VideoContentGetsItsContainersAndTheCanvasCallsAndIsCleanedUpOnce) {
  FakeVideo fake;
  // Installed before the editor exists, because the content is requested while the editor is being
  // set up.
  EditorVideoHooks::install(&fake);
  {
    // The block ends before the final comparison, so calls made while the editor is deleted are in
    // the list as well.
    Editor e(EditorMode::Video);
    ASSERT_NE(fake.given.playerArea, nullptr);
    ASSERT_NE(fake.given.sidePanel, nullptr);
    ASSERT_NE(fake.given.controlBar, nullptr);
    EXPECT_EQ(fake.given.canvas, e.editor->graphicViewVideo());
    // Goes through the interface the canvas itself uses, which checks the editor's forwarding and
    // not just the content.
    GraphicViewDelegate *canvasSide = e.editor;
    // A null graphic is enough, since the forwarder notes the call without looking at it.
    canvasSide->addGraphicsForVideo(nullptr);
    canvasSide->mouseClickedGraphic();
    e.editor->showAnnotationForSpecificTime();
    e.editor->cleanup();
    // Neither this second call nor the deletion that follows may reach the content again.
    e.editor->cleanup();
  }
  // Order and number both count. No "keep" or "discard" appears, so cleanup() by itself does not
  // go through prepareToClose().
  EXPECT_EQ(fake.calls, (QStringList{"add", "click", "show", "cleanup"}));
  EditorVideoHooks::install(nullptr);
}

} // namespace

// An image capture that is not saved exists nowhere but in the editor: it
// holds the quit on a signal (which waits for a busy main thread to keep it)
// until it is saved or the editor closes. A movie is on disk already.
TEST(EditorQuitHold, AnUnsavedCaptureHoldsTheQuitUntilSavedOrClosed) {
  // Compared word for word with the text the editor registers, so a change of wording there must
  // be repeated here.
  const QString held = "the unsaved capture open in the editor";
  {
    Editor image(EditorMode::Image);
    EXPECT_TRUE(platform::heldQuitWork().isEmpty()) << "nothing shown yet";
    image.editor->setImage(QImage(10, 10, QImage::Format_RGB32));
    image.editor->setIsSaved(false);
    EXPECT_EQ(platform::heldQuitWork(), QStringList{held});
    image.editor->setIsSaved(true);
    EXPECT_TRUE(platform::heldQuitWork().isEmpty());
    // Going back to unsaved takes the hold again, which gives the cleanup() below something to
    // release.
    image.editor->setIsSaved(false);
    image.editor->cleanup();
    EXPECT_TRUE(platform::heldQuitWork().isEmpty()) << "closed";
    // A late change of the flag must not renew the hold, or a closed editor would keep the quit
    // waiting.
    image.editor->setIsSaved(false);
    EXPECT_TRUE(platform::heldQuitWork().isEmpty()) << "closed";
  }
  {
    Editor image(EditorMode::Image);
    // Setting the image is enough: a new capture counts as unsaved without setIsSaved(false). No
    // cleanup() follows, so deleting the editor has to release the hold.
    image.editor->setImage(QImage(10, 10, QImage::Format_RGB32));
    EXPECT_EQ(platform::heldQuitWork(), QStringList{held});
  }
  EXPECT_TRUE(platform::heldQuitWork().isEmpty()) << "deleted";
  // The same steps that take the hold for an image are repeated here, so the mode alone accounts
  // for the empty list.
  for (EditorMode mode : {EditorMode::Video, EditorMode::Gif}) {
    Editor movie(mode);
    movie.editor->setImage(QImage(10, 10, QImage::Format_RGB32));
    movie.editor->setIsSaved(false);
    EXPECT_TRUE(platform::heldQuitWork().isEmpty());
  }
}
