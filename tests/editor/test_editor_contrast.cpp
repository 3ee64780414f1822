// The editor's toolbar and footer are readable in both appearances: every
// tool glyph and every word stands out from the bar it sits on, as drawn.
#include "EditorTestSupport.h"

#include "editor/EditorViews.h"
#include "platform/Appearance.h"
#include "support/TestSupport.h"
#include "ui/ColorManager.h"
#include "ui/FixedGround.h"

#include <QLabel>
#include <QToolButton>

namespace {

// What a control shows, as drawn on its bar: the commonest colour is what it
// stands on, the pixel that differs most is its glyph or its words.
double drawnContrast(QWidget *bar, QWidget *control) {
  const QImage image = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect area(control->mapTo(bar, QPoint(0, 0)), control->size());
  const QRect inside = area.intersected(image.rect());
  const QColor ground(testing_support::commonestColour(image, inside));
  double best = 1;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      best = std::max(best, ui::contrastRatio(ground, QColor(image.pixel(x, y))));
  return best;
}

class ToolbarContrast : public EditorFixture, public ::testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    EditorFixture::SetUp();
    platform::Appearance::instance().setOverride(GetParam());
    ColorManager::matchPaletteToAppearance();
  }
  void TearDown() override {
    EditorFixture::TearDown();
    platform::Appearance::instance().setOverride(std::nullopt);
    ColorManager::matchPaletteToAppearance();
  }
};

TEST_P(ToolbarContrast, GlyphsAndLabelsStandOutFromTheirBar) {
  const bool dark = GetParam();
  open(EditorMode::Image);
  QTest::qWait(150); // the arrow is selected: one button shows the selected look
  const EditorViews &v = editor->views();
  // The bars themselves follow the appearance.
  const QImage bar = v.iToolBar->grab().toImage();
  EXPECT_EQ(platform::Appearance::paletteIsDark(QApplication::palette()), dark);
  EXPECT_EQ(QColor(bar.pixel(2, 2)).lightness() < 128, dark)
      << QColor(bar.pixel(2, 2)).name().toStdString();

  // Glyphs: at least 3:1, as for any graphic a user must make out.
  QList<QWidget *> glyphs;
  for (QToolButton *b : v.toolButtons())
    glyphs << b;
  // Undo and redo as they are once there is something to undo (a disabled
  // control is drawn faint on purpose).
  v.iUndo->setEnabled(true);
  v.iRedo->setEnabled(true);
  glyphs << v.iUndo << v.iRedo << v.fontPanelButton << v.thicknessButton;
  for (const OutputControl *c : {&v.saveOnline, &v.quickSaveOnline, &v.saveLocally, &v.more})
    if (c->view->isVisibleTo(editor->window()))
      glyphs << c->image;
  for (QWidget *g : glyphs)
    EXPECT_GE(drawnContrast(v.iToolBar, g), 3.0)
        << g->objectName().toStdString() << (dark ? " dark" : " light");
  for (QWidget *g :
       {static_cast<QWidget *>(v.btnZoomDecrease), static_cast<QWidget *>(v.btnZoomIncrease)})
    EXPECT_GE(drawnContrast(v.vwFooter, g), 3.0)
        << g->objectName().toStdString() << (dark ? " dark" : " light");

  // Words: at least 4.5:1, as for text.
  QList<QLabel *> words;
  for (const OutputControl *c : {&v.saveOnline, &v.quickSaveOnline, &v.saveLocally, &v.more})
    if (c->view->isVisibleTo(editor->window()))
      words << c->label;
  for (const ColorControl *c : {&v.fill, &v.stroke, &v.fontColor})
    if (c->button->isVisibleTo(editor->window()))
      words << c->label;
  ASSERT_FALSE(words.isEmpty());
  for (QLabel *w : words)
    EXPECT_GE(drawnContrast(v.iToolBar, w), 4.5)
        << w->text().toStdString() << (dark ? " dark" : " light");
  EXPECT_EQ(v.lblZoomFactor->text(), "100%");
  EXPECT_GE(drawnContrast(v.vwFooter, v.lblZoomFactor), 4.5) << (dark ? "dark" : "light");
}

INSTANTIATE_TEST_SUITE_P(BothAppearances, ToolbarContrast, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Dark" : "Light"; });

// An appearance change while the editor is open restyles it.
TEST_F(EditorFixture, AnAppearanceChangeRestylesTheOpenEditor) {
  platform::Appearance::instance().setOverride(false);
  ColorManager::addThemeObserver();
  open(EditorMode::Image);
  const EditorViews &v = editor->views();
  EXPECT_GT(QColor(v.iToolBar->grab().toImage().pixel(2, 2)).lightness(), 128);
  platform::Appearance::instance().setOverride(true);
  QCoreApplication::processEvents();
  EXPECT_LT(QColor(v.iToolBar->grab().toImage().pixel(2, 2)).lightness(), 128);
  EXPECT_GE(drawnContrast(v.iToolBar, v.toolButton(SKTToolRow::Rectangle)), 3.0);
  platform::Appearance::instance().setOverride(std::nullopt);
  ColorManager::matchPaletteToAppearance();
}

} // namespace
