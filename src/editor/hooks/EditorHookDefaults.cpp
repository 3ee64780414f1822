// The built-in hooks used until the output library installs its own: every
// command tells the user that it is not available yet, and nothing is
// marked saved.
#include "editor/hooks/EditorDocumentAccess.h"
#include "editor/hooks/EditorMakerHooks.h"
#include "editor/hooks/EditorOutputHooks.h"
#include "editor/hooks/EditorVideoHooks.h"

#include "drawing/canvas/SKTGraphicView.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// These classes are not QObjects and have no tr() of their own, so this gives them one shared
// translation context. A text with no translation under "EditorHooks" comes back unchanged.
QString tr(const char *text) {
  return QCoreApplication::translate("EditorHooks", text);
}

// Kept untranslated and passed through tr() at each use, so the language is the one in force when
// the alert is shown.
const char *const kUploadNotAvailable =
    "Uploading to Korvel is not available yet. Your capture is still open.";

// Holds no state, so the one instance in get() can serve several editors: each message goes to the
// editor passed in.
class DefaultOutputHooks : public EditorOutputHooks {
public:
  void saveLocally(EditorDocumentAccess &e) override {
    e.reportError(tr("Saving to a file is not available yet."));
  }
  void copyToClipboard(EditorDocumentAccess &e) override {
    e.reportError(tr("Copying to the clipboard is not available yet."));
  }
  void print(EditorDocumentAccess &e) override {
    e.reportError(tr("Printing is not available yet."));
  }
  void emailAttachment(EditorDocumentAccess &e) override {
    e.reportError(tr("Sending by e-mail is not available yet."));
  }
  void sendLink(EditorDocumentAccess &e) override {
    e.reportError(tr("Sending a link is not available yet."));
  }
  void QuickShareWithZelcor(EditorDocumentAccess &e) override {
    e.reportError(tr(kUploadNotAvailable));
  }
  void ShareWithZelcor(EditorDocumentAccess &e) override { e.reportError(tr(kUploadNotAvailable)); }
  void EditNameAndTags(EditorDocumentAccess &e) override {
    e.reportError(tr("Editing the name and tags is not available yet."));
  }
  void btnSaveAsVideoAction(EditorDocumentAccess &e) override {
    e.reportError(tr("Saving as a movie is not available yet."));
  }
  void btnSaveAsGifAction(EditorDocumentAccess &e) override {
    e.reportError(tr("Saving as a GIF is not available yet."));
  }
  // Removing the graphics needs nothing from the output library.
  void clearAllAnnotations(EditorDocumentAccess &e) override {
    // The one command here that does its work. Without a canvas it ends silently, with no error
    // reported.
    if (SKTGraphicView *canvas = e.graphicView())
      canvas->clearAll();
  }
  void startDragOut(EditorDocumentAccess &e, QWidget *) override {
    e.reportError(tr("Dragging the capture out is not available yet."));
  }
  // A result arriving rather than a command the user gave, so it is dropped without an alert.
  void serviceNotification(EditorDocumentAccess &, const QString &, const QVariantMap &) override {}
  // The finished file is neither uploaded nor removed here; its URL and the request are ignored.
  void startUploadVideoWithUrl(EditorDocumentAccess &e, const QUrl &,
                               const OutputUploadRequest &) override {
    e.reportError(tr(kUploadNotAvailable));
  }
  void openSavePanelForMovie(EditorDocumentAccess &e, const QUrl &) override {
    e.reportError(tr("Saving to a file is not available yet."));
  }
};

// A notice in the mode's main container.
void showNotice(QWidget *container, const QString &text) {
  // The container structs default to null, so a mode may leave a panel out; it then shows no
  // notice.
  if (!container)
    return;
  // The container is the label's parent and deletes it, which is why the contents below have
  // nothing to free.
  auto *label = new QLabel(text, container);
  label->setObjectName(QStringLiteral("notAvailableNotice"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: rgb(60,60,60); font-size: 15px;"));
  // A widget can have only one layout. An existing one is reused, because a second would not be
  // installed and the label would stay unplaced.
  auto *layout = container->layout() ? container->layout() : new QVBoxLayout(container);
  layout->addWidget(label);
}

// Stands in for the player: the canvas's calls are ignored and only an export answers, with an
// alert. It keeps a reference to the editor and so must not outlive it.
class DefaultVideoContent : public EditorVideoContent {
public:
  // Only the side panel gets a notice; the player area, control bar and canvas stay as the editor
  // made them.
  DefaultVideoContent(EditorDocumentAccess &editor, const EditorVideoContainers &c)
      : editor_(editor) {
    showNotice(c.sidePanel, message());
  }
  static QString message() { return tr("The movie editor is not available yet."); }
  void addGraphicsForVideo(SKTGraphicPtr) override {}
  void deleteGraphicsForVideo(const SKTGraphicList &) override {}
  void refreshGraphicsForVideo(const SKTGraphicList &) override {}
  void mouseClickedGraphic() override {}
  void graphicSelected(SKTGraphicPtr, bool) override {}
  void showAnnotationForSpecificTime() override {}
  void layoutChanged(const QRectF &) override {}
  void enableControls(bool) override {}
  // Target and request are ignored, so SaveLocally, Upload and VideoSite all end in the same alert
  // and no file is written.
  void convertVideo(VideoExportTarget, const OutputUploadRequest &) override {
    editor_.reportError(message());
  }
  void prepareToClose(bool) override {}
  void cleanup() override {}

private:
  EditorDocumentAccess &editor_;
};

class DefaultVideoHooks : public EditorVideoHooks {
public:
  // Each editor gets its own content, owned by the caller. The containers are read only during
  // construction.
  std::unique_ptr<EditorVideoContent> makeVideoContent(EditorDocumentAccess &editor,
                                                       const EditorVideoContainers &c) override {
    return std::make_unique<DefaultVideoContent>(editor, c);
  }
};

// Hand-overs, saves, uploads and crops all raise the alert here, so an editor given images shows
// it on top of the notice in the frames panel.
class DefaultMakerContent : public EditorMakerContent {
public:
  DefaultMakerContent(EditorDocumentAccess &editor, const EditorMakerContainers &c)
      : editor_(editor) {
    showNotice(c.framesPanel, message());
  }
  static QString message() { return tr("The GIF and movie maker is not available yet."); }
  void setImagesToCreateGiforMovie(const QList<QImage> &) override {
    editor_.reportError(message());
  }
  void setGifFramesDataForEdit(const QVariantMap &) override { editor_.reportError(message()); }
  void openSavePanelForGifOrMovie() override { editor_.reportError(message()); }
  void openQuickSaveGiforMp4Options() override { editor_.reportError(message()); }
  void createAndUploadToZelcorWithTypeGif(bool, const OutputUploadRequest &) override {
    editor_.reportError(message());
  }
  void applyCroppedImage(const QImage &) override { editor_.reportError(message()); }
  // There is no frame list or preview to adjust, so this and the next three calls have nothing to
  // do.
  void setCropMode(bool) override {}
  void backgroundColorChanged(const QColor &, bool) override {}
  void layoutChanged(const QRectF &) override {}
  void cleanup() override {}

private:
  EditorDocumentAccess &editor_;
};

class DefaultMakerHooks : public EditorMakerHooks {
public:
  std::unique_ptr<EditorMakerContent> makeMakerContent(EditorDocumentAccess &editor,
                                                       const EditorMakerContainers &c) override {
    return std::make_unique<DefaultMakerContent>(editor, c);
  }
};

// Not owned: whoever installs hooks keeps them alive until others, or null, are installed. Null
// selects the built-in default. Nothing locks these pointers.
EditorOutputHooks *installedOutput = nullptr;
EditorVideoHooks *installedVideo = nullptr;
EditorMakerHooks *installedMaker = nullptr;

} // namespace

// The choice is made on each call, so a new install counts from the next get(); a reference
// fetched earlier still points to the former hooks.
EditorOutputHooks &EditorOutputHooks::get() {
  static DefaultOutputHooks fallback;
  return installedOutput ? *installedOutput : fallback;
}
void EditorOutputHooks::install(EditorOutputHooks *hooks) {
  installedOutput = hooks;
}

EditorVideoHooks &EditorVideoHooks::get() {
  static DefaultVideoHooks fallback;
  return installedVideo ? *installedVideo : fallback;
}
// Affects only content made afterwards: an editor that already has its video content keeps it.
void EditorVideoHooks::install(EditorVideoHooks *hooks) {
  installedVideo = hooks;
}

// The three kinds are installed independently, so real output hooks can run beside the default
// maker.
EditorMakerHooks &EditorMakerHooks::get() {
  static DefaultMakerHooks fallback;
  return installedMaker ? *installedMaker : fallback;
}
void EditorMakerHooks::install(EditorMakerHooks *hooks) {
  installedMaker = hooks;
}
