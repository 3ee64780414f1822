// A ground that does not follow the appearance keeps words drawn for it:
// a white window stays black on white when the desktop turns dark, and the
// words inside it (style sheet or not) stay readable on it as drawn.
#include "platform/Appearance.h"
#include "ui/ColorManager.h"
#include "ui/FixedGround.h"

#include <gtest/gtest.h>

#include <QApplication>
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

TEST(ContrastRatio, IsWcagsRatio) {
  EXPECT_NEAR(ui::contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
  EXPECT_NEAR(ui::contrastRatio(Qt::white, Qt::white), 1.0, 0.001);
  EXPECT_NEAR(ui::contrastRatio(QColor(0xE8, 0xE8, 0xE8), Qt::white), 1.23, 0.02);
}

} // namespace
