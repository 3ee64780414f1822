// The editor's video content: the movie the application object selected
// opens in the annotation mode inside the editor's containers, the canvas's
// calls reach it, and a failed open is reported, never a crash.

#include "MediaTestSupport.h"

#include "appcore/AppDelegate.h"
#include "drawing/SKTDocument.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "editor/hooks/EditorDocumentAccess.h"
#include "output/video/VideoAnnotationController.h"
#include "output/video/VideoAnnotationListView.h"
#include "output/video/VideoAnnotationMode.h"
#include "output/video/VideoEditorContent.h"
#include "output/video/VideoExportController.h"

#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

using namespace output::video;

namespace {

class FakeEditor : public EditorDocumentAccess {
public:
  EditorMode mode() const override { return EditorMode::Video; }
  QWidget *editorWindow() override { return &window; }
  QObject *editorObject() override { return &object; }
  SKTDocument *document() const override { return nullptr; }
  SKTGraphicView *graphicView() const override { return canvas; }
  QImage imageRepresentation() override { return {}; }
  void zoomCanvasScrollViewToDefault() override {}
  bool isSaved() const override { return saved; }
  void setIsSaved(bool s) override { saved = s; }
  QString selectedVideoTags() const override { return tags; }
  void setSelectedVideoTags(const QString &t) override { tags = t; }
  bool isFullScreen() const override { return false; }
  void reportError(const QString &message) override { errors << message; }
  void dismissEditor() override {}
  EditorVideoContent *videoContent() override { return nullptr; }
  EditorMakerContent *makerContent() override { return nullptr; }
  void SetWindowSize(const QSizeF &) override {}
  QRectF gifGraphicFrame() const override { return {}; }
  void selectDefaultTool() override {}

  QWidget window;
  QObject object;
  SKTGraphicView *canvas = nullptr;
  bool saved = false;
  QString tags;
  QStringList errors;
};

} // namespace

TEST(VideoEditorContent, OpensTheSelectedMovieInTheEditorsContainers) {
  QTemporaryDir dir;
  const QString movie = dir.filePath("recording.mov");
  ASSERT_TRUE(media_test::makeMovie(movie, 3, "320x180", "25", false));
  AppDelegate::getAppDelegate()->iSelectedVideoUrl = QUrl::fromLocalFile(movie);

  FakeEditor editor;
  SKTDocument document;
  GraphicsSelection selection;
  auto *playerArea = new QWidget(&editor.window);
  auto *side = new QWidget(&editor.window);
  auto *bar = new QWidget(&editor.window);
  auto *canvas = new SKTGraphicView(playerArea);
  canvas->bindSelection(&selection);
  canvas->bindGraphics(&document);
  editor.canvas = canvas;
  EditorVideoContainers containers{playerArea, side, bar, canvas};

  OutputVideoHooks hooks;
  auto content = hooks.makeVideoContent(editor, containers);
  auto *video = dynamic_cast<VideoEditorContent *>(content.get());
  ASSERT_TRUE(video);
  ASSERT_TRUE(video->mode()) << editor.errors.join(' ').toStdString();
  EXPECT_TRUE(editor.errors.isEmpty());
  EXPECT_EQ(video->mode()->movieSize(), QSize(320, 180));
  EXPECT_EQ(canvas->parentWidget(), playerArea); // the window keeps placing it
  EXPECT_EQ(video->mode()->helperText()->parentWidget(), side);

  auto g = SKTGraphic::create("SKTRectangle");
  g->setBounds(QRectF(20, 20, 60, 40));
  document.insertGraphics_atIndexes({g}, {0});
  content->addGraphicsForVideo(g);
  ASSERT_EQ(video->mode()->annotations()->arrVideoAnnotation().size(), 1);
  EXPECT_EQ(video->mode()->listView()->numberOfItems(), 1);
  // Selected while the colour dialog is open: no time editor.
  video->mode()->annotations()->closeTimeEditor();
  content->graphicSelected(g, true);
  EXPECT_FALSE(video->mode()->annotations()->annotateVideoWindow()->isVisible());
  content->graphicSelected(g, false);
  EXPECT_TRUE(video->mode()->annotations()->annotateVideoWindow()->isVisible());
  content->deleteGraphicsForVideo({g});
  EXPECT_TRUE(video->mode()->annotations()->arrVideoAnnotation().isEmpty());

  // "Don't save" removes the exported movie; keeping the editor does not.
  const QString exported = dir.filePath("exported.mp4");
  QFile(exported).open(QIODevice::WriteOnly);
  video->mode()->exporter()->videoAnnotationUrl = QUrl::fromLocalFile(exported);
  content->prepareToClose(false);
  EXPECT_TRUE(QFileInfo::exists(exported));
  content->prepareToClose(true);
  EXPECT_FALSE(QFileInfo::exists(exported));

  content->cleanup();
  EXPECT_FALSE(video->mode());
  content.reset();
  EXPECT_EQ(canvas->parentWidget(), playerArea);
}

TEST(VideoEditorContent, AnUnreadableMovieIsReported) {
  QTemporaryDir dir;
  const QString bogus = dir.filePath("broken.mov");
  QFile f(bogus);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("no movie here");
  f.close();
  AppDelegate::getAppDelegate()->iSelectedVideoUrl = QUrl::fromLocalFile(bogus);
  FakeEditor editor;
  auto *canvas = new SKTGraphicView(&editor.window);
  editor.canvas = canvas;
  OutputVideoHooks hooks;
  auto content = hooks.makeVideoContent(editor, {nullptr, nullptr, nullptr, canvas});
  ASSERT_EQ(editor.errors.size(), 1);
  EXPECT_TRUE(editor.errors[0].startsWith("The movie could not be opened."));
  // Everything else is quietly inert.
  content->addGraphicsForVideo(SKTGraphic::create("SKTRectangle"));
  content->mouseClickedGraphic();
  content->layoutChanged({0, 0, 10, 10});
  content->convertVideo(VideoExportTarget::Upload);
  EXPECT_EQ(editor.errors.size(), 2);
  content->cleanup();
}
