#include "output/maker/MakerHooks.h"

#include "editor/hooks/EditorDocumentAccess.h"
#include "output/maker/GifMakerContent.h"

#include <QPointer>

namespace {

// One editor's maker: the editor's calls go to the content; the maker gets
// what it needs of its editor (window sizing, the saved
// flag once an upload went through or a file was saved).
class MakerContentAdapter : public EditorMakerContent {
public:
  MakerContentAdapter(EditorDocumentAccess &editor, const EditorMakerContainers &containers)
      : editor_(editor), alive_(editor.editorObject()),
        content_({editor.editorWindow(), containers.framesPanel, containers.propertiesBar,
                  containers.previewArea, containers.canvas}) {
    GifMaker &maker = content_.maker();
    maker.sizeWindowFor = [this](QSize size) {
      if (alive_)
        editor_.SetWindowSize(QSizeF(size));
    };
    maker.onUploaded = [this](bool uploaded) {
      if (alive_ && uploaded)
        editor_.setIsSaved(true);
    };
    // A GIF or movie saved through the panel is saved work too: the next
    // capture need not ask about it.
    maker.onSavedToFile = [this](const QString &) {
      if (alive_)
        editor_.setIsSaved(true);
    };
    // Frames added, removed, reordered or edited are work the close
    // question must not lose; an empty maker has nothing to save.
    QObject::connect(&maker, &GifMaker::framesChanged, &maker, [this, &maker] {
      if (alive_ && !maker.frames().isEmpty())
        editor_.setIsSaved(false);
    });
  }
  ~MakerContentAdapter() override { content_.cleanup(); }

  GifMakerContent &content() { return content_; }

  void setImagesToCreateGiforMovie(const QList<QImage> &images) override {
    content_.setImagesToCreateGiforMovie(images);
  }
  void setGifFramesDataForEdit(const QVariantMap &frames) override {
    content_.setGifFramesDataForEdit(frames);
  }
  void openSavePanelForGifOrMovie() override { content_.openSavePanelForGifOrMovie(); }
  void openQuickSaveGiforMp4Options() override { content_.openQuickSaveGiforMp4Options(); }
  void createAndUploadToZelcorWithTypeGif(bool gif, const OutputUploadRequest &request) override {
    content_.createAndUploadToZelcorWithTypeGif(gif, request);
  }
  void applyCroppedImage(const QImage &image) override { content_.applyCroppedImage(image); }
  void setCropMode(bool cropping) override { content_.setCropMode(cropping); }
  // Both colour buttons edit the one stored background.
  void backgroundColorChanged(const QColor &color, bool) override {
    content_.backgroundColorChanged(color);
  }
  void layoutChanged(const QRectF &frame) override { content_.layoutChanged(frame); }
  void cleanup() override { content_.cleanup(); }

private:
  EditorDocumentAccess &editor_;
  QPointer<QObject> alive_;
  GifMakerContent content_;
};

} // namespace

std::unique_ptr<EditorMakerContent>
OutputMakerHooks::makeMakerContent(EditorDocumentAccess &editor,
                                   const EditorMakerContainers &containers) {
  return std::make_unique<MakerContentAdapter>(editor, containers);
}

void OutputMakerHooks::quickSave(EditorDocumentAccess &editor, bool gif) {
  EditorMakerContent *maker = editor.makerContent();
  if (!maker)
    return;
  maker->createAndUploadToZelcorWithTypeGif(gif, OutputUploadRequest());
}
