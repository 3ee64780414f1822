// A ground that does not follow the appearance keeps words drawn for it:
// a white window stays black on white when the desktop turns dark, and the
// words inside it (style sheet or not) stay readable on it as drawn.
#include "platform/Appearance.h"
#include "ui/ColorManager.h"
#include "ui/FixedGround.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

class FixedGround : public ::testing::Test {
protected:
  void TearDown() override {
    platform::Appearance::instance().setOverride(std::nullopt);
    QApplication::setPalette(QApplication::style()->standardPalette());
  }
  static void setDark(bool dark) {
    platform::Appearance::instance().setOverride(dark);
    ColorManager::matchPaletteToAppearance();
  }
};

TEST_F(FixedGround, WordsOfEveryRoleStandOutFromTheirGround) {
  struct Case {
    QColor ground;
    bool darkApp;
  } cases[] = {{Qt::white, true},
               {Qt::white, false},
               {QColor(250, 250, 250), true},
               {QColor(229, 229, 229), true},
               {QColor(43, 43, 43), false},
               {QColor(48, 50, 56), true}};
  for (const Case &c : cases) {
    setDark(c.darkApp);
    const QPalette p = ui::paletteForGround(c.ground);
    const QString what = c.ground.name() + (c.darkApp ? " dark" : " light");
    EXPECT_EQ(p.color(QPalette::Window), c.ground) << what.toStdString();
    EXPECT_GE(ui::contrastRatio(p.color(QPalette::WindowText), c.ground), 4.5)
        << what.toStdString();
    EXPECT_GE(ui::contrastRatio(p.color(QPalette::Text), p.color(QPalette::Base)), 4.5)
        << what.toStdString();
    EXPECT_GE(ui::contrastRatio(p.color(QPalette::ButtonText), p.color(QPalette::Button)), 4.5)
        << what.toStdString();
  }
}

TEST_F(FixedGround, HeldThroughAnAppearanceFlipInsideAStyledWindow) {
  setDark(true);
  QWidget window;
  window.setObjectName("window");
  window.setAttribute(Qt::WA_StyledBackground);
  window.setStyleSheet("#window { background: white; }");
  ui::holdGround(&window, Qt::white);
  auto *label = new QLabel("Page link", &window);
  auto *field = new QLineEdit("https://korvel.localhost/s/abc", &window);
  auto *button = new QPushButton("Copy", &window);
  auto *layout = new QVBoxLayout(&window);
  for (QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(field),
                     static_cast<QWidget *>(button)})
    layout->addWidget(w);
  window.show();
  for (bool dark : {true, false, true}) {
    setDark(dark);
    QCoreApplication::processEvents();
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(1, 1)), QColor(Qt::white)) << dark;
    EXPECT_GE(ui::contrastRatio(label->palette().color(QPalette::WindowText), Qt::white), 4.5)
        << dark;
    EXPECT_GE(ui::contrastRatio(field->palette().color(QPalette::Text),
                                field->palette().color(QPalette::Base)),
              4.5)
        << dark;
    EXPECT_GE(ui::contrastRatio(button->palette().color(QPalette::ButtonText),
                                button->palette().color(QPalette::Button)),
              4.5)
        << dark;
  }
}

// How selected words stand out as drawn: the commonest colour of the
// selection is its highlight, the words the colour farthest from it (among
// a few pixels).
double selectionContrast(QLineEdit *field) {
  field->selectAll();
  const QImage shot = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int width = field->fontMetrics().horizontalAdvance(field->text());
  const QRect box = QRect(6, (shot.height() - field->fontMetrics().height()) / 2, width - 4,
                          field->fontMetrics().height())
                        .intersected(shot.rect());
  const QColor highlight(testing_support::commonestColour(shot, box));
  QList<double> ratios;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      ratios << ui::contrastRatio(highlight, QColor(shot.pixel(x, y)));
  std::sort(ratios.begin(), ratios.end(), std::greater<>());
  return ratios.value(3, 1.0);
}

// Selected words (a field, a list) stand out from their highlight by 4.5:1
// in the palettes the program sets: the application's in either appearance,
// whatever the desktop's was, and the held grounds' palettes.
TEST_F(FixedGround, SelectedWordsStandOutFromTheHighlight) {
  for (const bool dark : {false, true}) {
    setDark(dark);
    struct {
      const char *what;
      QPalette palette;
    } palettes[] = {{"application", QApplication::palette()},
                    {"white ground", ui::paletteForGround(Qt::white)},
                    {"dark ground", ui::paletteForGround(QColor(43, 43, 43))}};
    for (const auto &c : palettes) {
      const std::string what = std::string(c.what) + (dark ? " (dark)" : " (light)");
      for (auto group : {QPalette::Active, QPalette::Inactive})
        EXPECT_GE(ui::contrastRatio(c.palette.color(group, QPalette::Highlight),
                                    c.palette.color(group, QPalette::HighlightedText)),
                  4.5)
            << what << " group " << int(group);
      QWidget window;
      window.setPalette(c.palette);
      auto *field = new QLineEdit("Korvel_18-12-2026-00-32-10", &window);
      field->setPalette(c.palette);
      field->resize(260, 30);
      window.resize(280, 40);
      window.show();
      field->setFocus();
      QCoreApplication::processEvents();
      EXPECT_GE(selectionContrast(field), 4.5) << what;
    }
  }
  // The desktop's own palette is brought up to it when the program takes it.
  QPalette qtDefault = QApplication::style()->standardPalette();
  const QPalette mended = ui::withReadableSelection(qtDefault);
  EXPECT_GE(
      ui::contrastRatio(mended.color(QPalette::Highlight), mended.color(QPalette::HighlightedText)),
      4.5);
  EXPECT_EQ(mended.color(QPalette::Highlight).hue(), qtDefault.color(QPalette::Highlight).hue());
  qtDefault.setColor(QPalette::HighlightedText, Qt::black); // dark words: a lighter highlight
  const QPalette lighter = ui::withReadableSelection(qtDefault);
  EXPECT_GE(ui::contrastRatio(lighter.color(QPalette::Highlight), Qt::black), 4.5);
}

// A combo box's drop-down list is a window of its own: inside a white
// window it is white with dark words in the dark appearance too, and it
// follows the appearance where its window does.
TEST_F(FixedGround, AComboBoxListTakesTheGroundOfItsWindow) {
  struct {
    bool darkApp;
    bool held; // the window holds a white ground
    bool darkList;
  } cases[] = {{true, true, false}, {false, true, false}, {true, false, true}};
  for (const auto &c : cases) {
    setDark(c.darkApp);
    const std::string what = std::string(c.darkApp ? "dark" : "light") + (c.held ? ", held" : "");
    QWidget window;
    window.setObjectName("window");
    if (c.held) {
      window.setAttribute(Qt::WA_StyledBackground);
      window.setStyleSheet("#window { background: white; }");
      ui::holdGround(&window, Qt::white);
    }
    auto *combo = new QComboBox(&window);
    combo->addItems({"Public", "Unlisted", "Private"});
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(combo);
    window.show();
    QCoreApplication::processEvents();
    combo->showPopup();
    QWidget *list = combo->view()->window();
    ASSERT_TRUE(testing_support::waitUntil([&] { return list->isVisible(); })) << what;
    QCoreApplication::processEvents();
    const QImage shot = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor ground(testing_support::commonestColour(shot, shot.rect()));
    EXPECT_EQ(ui::contrastRatio(ground, Qt::white) > 4.5, c.darkList)
        << what << ": the list stands on " << ground.name().toStdString();
    QList<double> ratios; // the words: the colours farthest from the ground
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        ratios << ui::contrastRatio(ground, QColor(shot.pixel(x, y)));
    std::sort(ratios.begin(), ratios.end(), std::greater<>());
    EXPECT_GE(ratios.value(10, 1.0), 4.5) << what;
    combo->hidePopup();
  }
}

TEST(ContrastRatio, IsWcagsRatio) {
  EXPECT_NEAR(ui::contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
  EXPECT_NEAR(ui::contrastRatio(Qt::white, Qt::white), 1.0, 0.001);
  EXPECT_NEAR(ui::contrastRatio(QColor(0xE8, 0xE8, 0xE8), Qt::white), 1.23, 0.02);
}

} // namespace
