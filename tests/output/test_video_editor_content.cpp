// The editor's video content: the movie the application object selected
// opens in the annotation mode inside the editor's containers, the canvas's
// calls reach it, a failed open is reported, never a crash, and each
// export's upload goes out with the request its command started with.

#include "MediaTestSupport.h"
#include "support/RecordingUploadRoad.h"
#include "support/TestSupport.h"

#include "appcore/AppDelegate.h"
#include "drawing/SKTDocument.h"
#include "drawing/canvas/SKTGraphicView.h"
#include "editor/hooks/EditorDocumentAccess.h"
#include "editor/hooks/EditorOutputHooks.h"
#include "output/EditorOutput.h"
#include "output/UploadRoad.h"
#include "output/video/VideoAnnotationController.h"
#include "output/video/VideoAnnotationListView.h"
#include "output/video/VideoAnnotationMode.h"
#include "output/video/VideoEditorContent.h"
#include "output/video/VideoExportController.h"

#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace output::video;

namespace {

// Answers the content's questions about its editor with fixed values or with the public fields
// below, which a test fills in before it builds the content. Error messages are collected instead
// of shown, so a test can count them and read their text.
class FakeEditor : public EditorDocumentAccess {
public:
  const EditorOpening &opening() const override { return opened; }
  QWidget *editorWindow() override { return &window; }
  QObject *editorObject() override { return &object; }
  // Null even though the tests bind a document to the canvas, so the video content has to work
  // without getting one from the editor.
  SKTDocument *document() const override { return nullptr; }
  SKTGraphicView *graphicView() const override { return canvas; }
  QImage imageRepresentation() override { return {}; }
  void zoomCanvasScrollViewToDefault() override {}
  bool isSaved() const override { return saved; }
  void setIsSaved(bool s) override { saved = s; }
  bool isFullScreen() const override { return false; }
  void reportError(const QString &message) override { errors << message; }
  void dismissEditor() override {}
  EditorVideoContent *videoContent() override { return video; }
  EditorMakerContent *makerContent() override { return nullptr; }
  void SetWindowSize(const QSizeF &) override {}
  QRectF gifGraphicFrame() const override { return {}; }
  void selectDefaultTool() override {}

  EditorOpening opened{EditorMode::Video};
  QWidget window;
  QObject object;
  // Not owned here: the tests create the canvas as a descendant of `window`, and Qt deletes it
  // together with that window.
  SKTGraphicView *canvas = nullptr;
  EditorVideoContent *video = nullptr;
  bool saved = false;
  QStringList errors;
};

} // namespace

// Follows one content object through its whole life: open, add a graphic, select, delete, close
// with and without keeping the export, clean up, destroy. The steps build on each other, so their
// order matters.
TEST(VideoEditorContent, OpensTheSelectedMovieInTheEditorsContainers) {
  QTemporaryDir dir;
  const QString movie = dir.filePath("recording.mov");
  ASSERT_TRUE(media_test::makeMovie(movie, 3, "320x180", "25", false));

  FakeEditor editor;
  // Has to be set before makeVideoContent, because the movie is opened during that call and mode()
  // is checked right after it.
  editor.opened.movie = QUrl::fromLocalFile(movie);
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
  // The hook returns the general interface; the cast gives access to mode(), which is null when
  // the movie did not open.
  auto *video = dynamic_cast<VideoEditorContent *>(content.get());
  ASSERT_TRUE(video);
  ASSERT_TRUE(video->mode()) << editor.errors.join(' ').toStdString();
  EXPECT_TRUE(editor.errors.isEmpty());
  EXPECT_EQ(video->mode()->movieSize(), QSize(320, 180));
  EXPECT_EQ(canvas->parentWidget(), playerArea); // the window keeps placing it
  EXPECT_EQ(video->mode()->helperText()->parentWidget(), side);

  auto g = SKTGraphic::create("SKTRectangle");
  g->setBounds(QRectF(20, 20, 60, 40));
  // The graphic goes straight into the document without a mouse drag, so the test itself then
  // makes the call that reports it to the content.
  document.insertGraphics_atIndexes({g}, {0});
  content->addGraphicsForVideo(g);
  ASSERT_EQ(video->mode()->annotations()->arrVideoAnnotation().size(), 1);
  EXPECT_EQ(video->mode()->listView()->numberOfItems(), 1);
  // Selected while the colour dialog is open: no time editor.
  video->mode()->annotations()->closeTimeEditor();
  content->graphicSelected(g, true);
  EXPECT_FALSE(video->mode()->annotations()->annotateVideoWindow()->isVisible());
  // Same graphic, only the flag differs: true left the time editor closed, false opens it.
  content->graphicSelected(g, false);
  EXPECT_TRUE(video->mode()->annotations()->annotateVideoWindow()->isVisible());
  content->deleteGraphicsForVideo({g});
  EXPECT_TRUE(video->mode()->annotations()->arrVideoAnnotation().isEmpty());

  // "Don't save" removes the exported movie; keeping the editor does not.
  const QString exported = dir.filePath("exported.mp4");
  // Creates an empty file; the temporary QFile closes it at the end of the statement. Only its
  // existence matters, so no real export is needed.
  QFile(exported).open(QIODevice::WriteOnly);
  video->mode()->exporter()->videoAnnotationUrl = QUrl::fromLocalFile(exported);
  // The keeping case runs first, since after prepareToClose(true) there would be no file left to
  // check.
  content->prepareToClose(false);
  EXPECT_TRUE(QFileInfo::exists(exported));
  content->prepareToClose(true);
  EXPECT_FALSE(QFileInfo::exists(exported));

  // Cleanup drops the mode while the content object itself lives on. The canvas belongs to the
  // window, so it must still sit in the player area after the content is destroyed.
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
  FakeEditor editor;
  editor.opened.movie = QUrl::fromLocalFile(bogus);
  auto *canvas = new SKTGraphicView(&editor.window);
  editor.canvas = canvas;
  OutputVideoHooks hooks;
  // Only the canvas is given; the three other containers are null, and building the content has to
  // cope with that too.
  auto content = hooks.makeVideoContent(editor, {nullptr, nullptr, nullptr, canvas});
  ASSERT_EQ(editor.errors.size(), 1);
  EXPECT_TRUE(editor.errors[0].startsWith("The movie could not be opened."));
  // Everything else is quietly inert.
  content->addGraphicsForVideo(SKTGraphic::create("SKTRectangle"));
  content->mouseClickedGraphic();
  content->layoutChanged({0, 0, 10, 10});
  content->convertVideo(VideoExportTarget::Upload, OutputUploadRequest());
  // One error came from opening and one more from the convert request, so a refused export is
  // reported while the calls before it stay silent.
  EXPECT_EQ(editor.errors.size(), 2);
  content->cleanup();
}

namespace {

// One video editor on its own movie, with the output library's video content.
struct VideoEditor {
  // Members are destroyed in reverse order, so the content goes before the selection, the document
  // and the editor it was built on.
  FakeEditor editor;
  SKTDocument document;
  GraphicsSelection selection;
  std::unique_ptr<EditorVideoContent> content;
  QUrl movie;

  bool open(const QString &path) {
    movie = QUrl::fromLocalFile(path);
    editor.opened.movie = movie;
    auto *canvas = new SKTGraphicView(&editor.window);
    canvas->bindSelection(&selection);
    canvas->bindGraphics(&document);
    editor.canvas = canvas;
    OutputVideoHooks hooks;
    content = hooks.makeVideoContent(editor, {nullptr, nullptr, nullptr, canvas});
    // From here on videoContent() hands out this content, which is how a command that is given
    // only the editor can reach it.
    editor.video = content.get();
    auto *video = dynamic_cast<VideoEditorContent *>(content.get());
    if (!video || !video->mode())
      return false;
    video->mode()->exporter()->startDelayMs = 0;
    return true;
  }
  ~VideoEditor() {
    // The content is still null if open() was not reached, for instance for the second editor when
    // opening the first one failed its assertion.
    if (content)
      content->cleanup();
  }
};

// An output command of the video editor and the request its upload must
// carry (the name as the upload window gets it).
struct OutputCommand {
  const char *label;
  // Starts the command; the fields after it are the values expected in the recorded upload, not
  // input to the command.
  std::function<void(EditorOutput &, EditorDocumentAccess &)> start;
  QString name;
  QString tags;
  bool sendLink;
};

OutputCommand emailLink() {
  return {"e-mail the link", [](EditorOutput &o, EditorDocumentAccess &e) { o.sendLink(e); }, "",
          "", true};
}
// Expects the same empty name and tags as the e-mail command and differs only in sendLink, so
// pairing the two shows whether that flag leaks from one export to the other.
OutputCommand quickShare() {
  return {"quick share",
          [](EditorOutput &o, EditorDocumentAccess &e) { o.QuickShareWithZelcor(e); }, "", "",
          false};
}
OutputCommand named(const char *label, const QString &name, const QString &tags) {
  return {label,
          [name, tags](EditorOutput &, EditorDocumentAccess &e) {
            // sendLink keeps its default here and is expected to be false. The name is given
            // without an extension and expected with one: "Demo" arrives as "Demo.mp4".
            OutputUploadRequest request;
            request.name = name;
            request.tags = tags;
            EditorOutput::uploadMovieOf(e, request);
          },
          name + ".mp4", tags, false};
}

} // namespace

// A second output command started while the first one's movie is still
// being exported must not change what the first one uploads.
TEST(VideoEditorContent, BackToBackUploadsEachCarryTheirOwnNameTagsAndSendLink) {
  QTemporaryDir dir;
  const QString firstMovie = dir.filePath("first.mov");
  const QString secondMovie = dir.filePath("second.mov");
  ASSERT_TRUE(media_test::makeMovie(firstMovie, 2, "160x90", "10", false));
  ASSERT_TRUE(media_test::makeMovie(secondMovie, 2, "160x90", "10", false));
  AppDelegate::getAppDelegate()->isReachable = true;
  EditorOutput output;
  EditorOutputHooks::install(&output);
  // The hooks never outlive `output`, however the test ends.
  const std::shared_ptr<void> uninstall(nullptr,
                                        [](void *) { EditorOutputHooks::install(nullptr); });
  testing_support::RecordingUploadRoad road;

  const struct {
    OutputCommand first, second;
  } cases[] = {
      {emailLink(), named("named share", "Demo", "a,b")},
      {named("named share", "Demo", "a,b"), emailLink()},
      {named("named share", "Demo", "a,b"), named("other named share", "Other", "c")},
      {emailLink(), quickShare()},
      {quickShare(), emailLink()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.first.label) + ", then " + c.second.label);
    // The recorder is shared by all cases. Two uploads left from the previous case would satisfy
    // the wait below at once.
    road.uploads.clear();
    VideoEditor one, two;
    ASSERT_TRUE(one.open(firstMovie)) << one.editor.errors.join(' ').toStdString();
    ASSERT_TRUE(two.open(secondMovie)) << two.editor.errors.join(' ').toStdString();
    c.first.start(output, one.editor);
    // Started with no wait after the first command, so both requests are pending together.
    c.second.start(output, two.editor);
    ASSERT_TRUE(testing_support::waitUntil([&] { return road.uploads.size() == 2; }, 60000));
    EXPECT_TRUE(one.editor.errors.isEmpty()) << one.editor.errors.join(' ').toStdString();
    EXPECT_TRUE(two.editor.errors.isEmpty()) << two.editor.errors.join(' ').toStdString();
    for (const VideoEditor *e : {&one, &two}) {
      const OutputCommand &command = e == &one ? c.first : c.second;
      SCOPED_TRACE(command.label);
      // Uploads are matched by their source movie, not by position, because either export may
      // finish first.
      const auto upload = std::find_if(road.uploads.begin(), road.uploads.end(),
                                       [&](const auto &u) { return u.second.source == e->movie; });
      ASSERT_NE(upload, road.uploads.end());
      EXPECT_EQ(upload->second.name, command.name);
      EXPECT_EQ(upload->second.tags, command.tags);
      EXPECT_EQ(upload->second.sendLink, command.sendLink);
      EXPECT_TRUE(QFileInfo(upload->first).isFile()) << upload->first.toStdString();
    }
  }
}
