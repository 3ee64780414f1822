// The gallery on the test X server, light and dark: previews, tags, a
// video badge, the right-click list and the tag popup. Screenshots go to
// screens/ beside the test for a person to look at.
#include "GalleryStandin.h"

#include "gallery/GalleryWindowController.h"
#include "gallery/LocalHistoryController.h"
#include "gallery/actions/GalleryFileActions.h"
#include "gallery/cache/PreviewLoader.h"
#include "gallery/tags/RenameAndTagWindowController.h"
#include "gallery/tags/TagEditorView.h"
#include "gallery/view/GalleryCollectionView.h"
#include "gallery/view/GalleryFilesModel.h"
#include "platform/Appearance.h"
#include "sharing/ScreenTestSupport.h"
#include "ui/ColorManager.h"
#include "ui/FontManager.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QStyle>

using namespace gallery_test;
using testing_support::waitUntil;

namespace {

QPalette darkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(45, 45, 48));
  p.setColor(QPalette::WindowText, QColor(230, 230, 230));
  p.setColor(QPalette::Base, QColor(30, 30, 32));
  p.setColor(QPalette::Text, QColor(230, 230, 230));
  p.setColor(QPalette::Button, QColor(60, 60, 64));
  p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
  return p;
}

// A picture worth looking at: a gradient with a disc.
QByteArray picture(int hue) {
  // The hue of the gradient's start comes from the caller, and the two derived hues are taken
  // modulo 360 because fromHsv accepts 0 to 359. For i = 15 the caller passes 345, so the gradient
  // ends at 45 and the disc is 165.
  QImage image(320, 220, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 320, 220);
  g.setColorAt(0, QColor::fromHsv(hue, 160, 250));
  g.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 220, 160));
  p.fillRect(image.rect(), g);
  p.setBrush(QColor::fromHsv((hue + 180) % 360, 200, 240));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPoint(160, 110), 60, 60);
  // The painter is ended before the image is encoded, so nothing is still drawing on it when save
  // reads the pixels.
  p.end();
  QByteArray bytes;
  // The buffer writes straight into bytes, so the encoded PNG is there to return without a file on
  // disk.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class GalleryScreens : public GalleryStandin {
protected:
  void SetUp() override {
    // A skip in SetUp leaves the base set-up undone but TearDown still runs, which is why TearDown
    // repeats the same check and returns early.
    if (!screen_test::onX11())
      GTEST_SKIP() << "needs the test X server";
    GalleryStandin::SetUp();
    FontManager::loadFonts();
  }
  void TearDown() override {
    if (!screen_test::onX11())
      return;
    window.reset();
    screen_test::resetAppearance();
    GalleryStandin::TearDown();
  }
  std::unique_ptr<GalleryWindowController> window;
};

TEST_F(GalleryScreens, GalleryWithPreviewsTagsAndMenus) {
  // Indexed by i % 8, so pictures 2, 4, 6, 10, 12 and 14 get tags and the others send no tag
  // update.
  const char *tags[] = {"", "summer,trip", "", "work", "", "beach,family,2026", "", ""};
  for (int i = 0; i < 16; ++i) {
    const qint64 id =
        upload(QStringLiteral("capture_%1.png").arg(i + 1), picture(i * 23), i / 6, 20 - i);
    if (*tags[i % 8])
      p->updateTagsWithId_andTags(QString::number(id), tags[i % 8]);
  }
  upload("screen-recording.mp4", "movie bytes", 0, 21);
  // Waits for the tag updates to finish, so the list the window loads next already carries them.
  ASSERT_TRUE(waitUntil([&] { return p->NoIfCallsInProgress() == 0; }));

  window = std::make_unique<GalleryWindowController>();
  window->resize(1000, 680);
  window->move(40, 40);
  window->show();
  // Sixteen pictures and the one recording make 17.
  ASSERT_TRUE(waitUntil([&] { return window->filesModel()->recordCount() == 17; }));
  // Events are processed inside the condition because cells ask for previews as they paint; the
  // screenshots should show finished previews, not placeholders.
  ASSERT_TRUE(waitUntil(
      [&] {
        QApplication::processEvents();
        return window->previewLoader()->pendingCount() == 0;
      },
      15000));
  QTest::qWait(300);

  // Both passes use the same window, so each one has to leave it as the next expects: no popup, no
  // dialog, and the media tab in front.
  for (const bool dark : {false, true}) {
    screen_test::setDark(dark);
    const QString suffix = dark ? "-dark" : "-light";
    window->hideTagsViewer();
    window->collectionView()->viewport()->update();
    const QImage grid = screen_test::shoot(window.get(), "gallery" + suffix, 500);
    ASSERT_FALSE(grid.isNull());
    // The previews are painted: the grid is not a plain background.
    EXPECT_LT(screen_test::share(grid, ColorManager::colorGalleryTableBackground(), 6), 0.8);

    // The second record of the first section, with the menu placed at its cell.
    const FilesPtr tagged = window->filesModel()->record(0, 1);
    ASSERT_TRUE(tagged);
    window->fileActions()->rightClickedOnHistoryFile(tagged, window->cellFrameInWindow(tagged));
    screen_test::shoot(window.get(), "gallery-menu" + suffix, 400);

    // Stops taking records after the first match. The comma asks for at least two tags, so
    // "summer,trip" qualifies and "work" does not.
    FilesPtr withTags;
    for (const FileSection &s : window->filesArray())
      for (const FilesPtr &r : s.records)
        if (!withTags && r->m_tags.contains(','))
          withTags = r;
    ASSERT_TRUE(withTags);
    window->openTagViewerForFile(withTags, window->cellFrameInWindow(withTags));
    screen_test::shoot(window.get(), "gallery-tags" + suffix, 400);

    // The name-and-tags dialog, with a suggestion showing.
    window->hideTagsViewer();
    window->fileActions()->showRenameAndTagsWindow(withTags, 0);
    RenameAndTagWindowController *dialog = window->fileActions()->renameDialog();
    dialog->move(120, 120);
    dialog->tagsView->textField()->setFocus();
    // "wo" begins "work", one of the tags sent above, so there is something to suggest.
    QTest::keyClicks(dialog->tagsView->textField(), "wo");
    const QImage named = screen_test::shoot(dialog, "gallery-rename" + suffix, 400);
    EXPECT_FALSE(named.isNull());
    dialog->closeThisWindow();

    // The files tab without files: the empty state.
    window->filesClicked();
    // The files tab loads its own list; the picture is taken once that request is over, or it
    // could show a loading state.
    ASSERT_TRUE(waitUntil([&] { return !window->isRequestOn(); }));
    screen_test::shoot(window.get(), "gallery-files-empty" + suffix, 300);
    window->youtubeClicked();
    screen_test::shoot(window.get(), "gallery-videosite-signin" + suffix, 300);
    // Back to the media list, where the dark pass looks up its records again.
    window->mediaClicked();
  }
}

TEST_F(GalleryScreens, LocalHistoryWindow) {
  const QString folder = LocalHistoryController::historyFolder();
  QDir().mkpath(folder);
  for (int i = 0; i < 5; ++i) {
    QImage image;
    // The PNG bytes are decoded and saved again under the history folder, before any controller is
    // built to list them.
    image.loadFromData(picture(i * 40));
    image.save(folder + QStringLiteral("/capture_%1.png").arg(i));
  }
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    screen_test::setDark(dark);
    // A new controller for each pass, created after the appearance is set and destroyed before the
    // next change.
    LocalHistoryController history;
    history.move(60, 60);
    history.show();
    const QImage shot =
        screen_test::shoot(&history, dark ? "local-history-dark" : "local-history-light", 500);
    EXPECT_FALSE(shot.isNull());
  }
}

} // namespace
