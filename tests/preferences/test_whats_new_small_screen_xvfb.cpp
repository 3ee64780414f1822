// What's New on a small screen at a large scale: the test's X screen
// (1920x1080) at a scale of 3 offers 640x360 points, the room of a 1280x720
// screen at 200 %. The window fits in the free area of the screen, its
// button whole and reachable, its text scrolling; both appearances are
// written to <build>/screens/preferences for a person to look at.
#include "PreferencesTestSupport.h"

#include "platform/Appearance.h"
#include "preferences/WhatsNew.h"
#include "ui/ColorManager.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>

namespace {

class WhatsNewSmallScreen : public PreferencesTest {
protected:
  void SetUp() override {
    PreferencesTest::SetUp();
    if (QGuiApplication::platformName() != "xcb")
      GTEST_SKIP() << "needs the test X server";
    QCoreApplication::setApplicationVersion("2.4.0");
  }
  void TearDown() override {
    platform::Appearance::instance().setOverride(std::nullopt);
    ColorManager::matchPaletteToAppearance();
    QCoreApplication::setApplicationVersion(QString());
    PreferencesTest::TearDown();
  }
};

TEST_F(WhatsNewSmallScreen, FitsTheScreenWithItsButtonWhole) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_LT(area.height(), 440) << "the screen is not small enough to show the fault";
  const QString folder = QStringLiteral(KORVEL_SCREENS_DIR);
  QDir().mkpath(folder);
  for (const bool dark : {false, true}) {
    platform::Appearance::instance().setOverride(dark);
    ColorManager::matchPaletteToAppearance();
    WhatsNewWindowController w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(50);
    const std::string look = dark ? "dark" : "light";
    EXPECT_TRUE(area.contains(w.frameGeometry()))
        << look << ": " << w.frameGeometry().height() << " points high on " << area.height();
    QPushButton *button = w.viewController()->startCapturing();
    const QRect inWindow(button->mapTo(&w, QPoint(0, 0)), button->size());
    EXPECT_TRUE(w.rect().contains(inWindow)) << look;
    EXPECT_GE(button->height(), button->minimumSizeHint().height()) << look;
    EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect()) << look;
    QTextEdit *text = w.viewController()->textView();
    EXPECT_GE(text->viewport()->height(), text->fontMetrics().lineSpacing() * 2) << look;
    // The release text is there to read, scrolling where it does not fit.
    const int contentHeight = int(text->document()->size().height());
    if (contentHeight > text->viewport()->height())
      EXPECT_GT(text->verticalScrollBar()->maximum(), 0) << look;
    const QImage shot = w.grab().toImage();
    ASSERT_TRUE(
        shot.save(folder + "/whats-new-small-screen-" + QString::fromStdString(look) + ".png"));
    // The button works from where it is.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible()) << look;
  }
}

} // namespace
