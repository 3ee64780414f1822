#include "platform/Appearance.h"
#include "platform/NotificationCenter.h"
#include "ui/ColorManager.h"
#include "ui/CustomActivityIndicator.h"
#include "ui/CustomMenuItemView.h"
#include "ui/FontManager.h"
#include "ui/IABarIndicator.h"
#include "ui/PlainViews.h"
#include "ui/ProgressIndicatorView.h"
#include "ui/WaitIndicatorView.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidgetAction>

#include <thread>

namespace {
QImage render(QWidget &w) {
  return w.grab().toImage();
}
} // namespace

TEST(IABarIndicator, StatusTextsAndBorder) {
  struct Case {
    float fraction;
    int status;
    const char *text;
    bool border;
  } cases[] = {{0, 0, "Waiting...", false},
               {0.5f, 0, "50%", true},
               {0.999f, 0, "100%", true},
               {1, 0, "Uploaded", false},
               {1, 1, "Failed", false}};
  for (const Case &c : cases) {
    IABarIndicator bar;
    bar.setIsTextNeeded(true);
    bar.setIAttachmentPostingStatus(c.status);
    bar.setProgressValue(c.fraction);
    EXPECT_EQ(bar.statusText(), c.text) << c.fraction;
    EXPECT_EQ(bar.drawsBorder(), c.border) << c.fraction;
  }
  IABarIndicator fixed;
  fixed.setIsTextNeeded(true);
  fixed.setTextToBeDrawn("12 MB of 2 GB");
  for (float f : {0.0f, 0.3f, 1.0f}) {
    fixed.setProgressValue(f);
    EXPECT_EQ(fixed.statusText(), "12 MB of 2 GB");
    EXPECT_TRUE(fixed.drawsBorder());
  }
  IABarIndicator silent;
  silent.setProgressValue(0.5f);
  EXPECT_TRUE(silent.statusText().isEmpty());
}

TEST(IABarIndicator, FillsTheLeftPartOrange) {
  IABarIndicator bar;
  bar.resize(200, 20);
  bar.setProgressValue(0.5f);
  const QImage image = render(bar);
  const QColor left(image.pixel(90, 10));
  EXPECT_GT(left.red(), 200);
  EXPECT_LT(left.blue(), 120) << "orange on the left";
  EXPECT_EQ(QColor(image.pixel(150, 10)), QColor(Qt::white));
  bar.setIsTextNeeded(true);
  bar.setProgressValue(1);
  EXPECT_EQ(QColor(render(bar).pixel(30, 18)), QColor(Qt::white)) << "finished: plain white";
}

TEST(CircularSpinner, TicksAndStops) {
  CircularSpinner spinner;
  EXPECT_DOUBLE_EQ(spinner.iAngle(), 180);
  EXPECT_DOUBLE_EQ(spinner.iSpeed(), 1.0 / 120);
  spinner.StartAnimating();
  EXPECT_TRUE(spinner.iIsAnimating());
  spinner.UpdateTimer();
  spinner.UpdateTimer();
  spinner.UpdateTimer();
  EXPECT_DOUBLE_EQ(spinner.iAngle(), 171);
  for (int i = 0; i < 57; ++i)
    spinner.UpdateTimer();
  EXPECT_DOUBLE_EQ(spinner.iAngle(), 0) << "0 itself stays";
  spinner.UpdateTimer();
  EXPECT_DOUBLE_EQ(spinner.iAngle(), 360);
  spinner.StopAnimating();
  EXPECT_FALSE(spinner.iIsAnimating());
  EXPECT_DOUBLE_EQ(spinner.iAngle(), 180);

  spinner.StartAnimating(); // the timer turns the head by itself
  ASSERT_TRUE(testing_support::waitUntil([&] { return spinner.iAngle() != 180; }));
  spinner.StopAnimating();
  EXPECT_TRUE(CircularSpinner::BezierToCGPath(QPainterPath()).isEmpty());
}

// A spinner that hides when stopped leaves no still wheel behind.
TEST(CircularSpinner, HidesWhenStoppedAfterEveryRun) {
  QWidget form;
  CircularSpinner spinner(&form);
  spinner.setHidesWhenStopped(true);
  form.show();
  EXPECT_FALSE(spinner.isVisible());
  for (int run = 0; run < 2; ++run) {
    spinner.StartAnimating();
    EXPECT_TRUE(spinner.isVisible());
    spinner.setHidesWhenStopped(true); // while it turns: stays
    EXPECT_TRUE(spinner.isVisible());
    spinner.StopAnimating();
    EXPECT_FALSE(spinner.isVisible()) << run;
  }
  spinner.setHidesWhenStopped(false);
  EXPECT_TRUE(spinner.isVisible());
  spinner.StartAnimating();
  spinner.StopAnimating();
  EXPECT_TRUE(spinner.isVisible()); // shown still, as asked
}

TEST(WaitIndicatorView, ShowKeepsOrClearsTheLabel) {
  QWidget form;
  form.resize(300, 200);
  WaitIndicatorView wait(&form);
  wait.setGeometry(100, 50, 100, 100);
  form.show();
  EXPECT_TRUE(wait.isHidden());
  EXPECT_EQ(wait.iTextField()->text(), "0%");
  wait.SetText("45");
  EXPECT_EQ(wait.iTextField()->text(), "45%");
  wait.ShowIndicatorWithText(true);
  EXPECT_TRUE(wait.isVisible());
  EXPECT_EQ(wait.iTextField()->text(), "45%");
  EXPECT_TRUE(wait.iProgressIndicator()->iIsAnimating());
  EXPECT_EQ(wait.iProgressIndicator()->geometry().center(), QRect(0, 0, 100, 100).center());
  wait.HideIndicator();
  wait.ShowIndicatorWithText(false);
  EXPECT_TRUE(wait.iTextField()->text().isEmpty());
  wait.HideIndicator();
  EXPECT_FALSE(wait.isVisible());
  EXPECT_FALSE(wait.iProgressIndicator()->iIsAnimating());

  wait.CreateAndStartActivityIndicator();
  ASSERT_NE(wait.iActivityIndicator(), nullptr);
  EXPECT_EQ(wait.iActivityIndicator()->geometry(), wait.rect());
  wait.StopActivityIndicator();
  EXPECT_EQ(wait.iActivityIndicator(), nullptr);
  wait.StopActivityIndicator(); // none: nothing happens
}

TEST(ProgressIndicatorView, FollowsUploadPercentage) {
  ProgressIndicatorWindow window;
  window.show();
  ProgressIndicatorView *view = window.progressView();
  auto &center = platform::NotificationCenter::defaultCenter();
  center.post("GOT_UPLOAD_PERCENTAGE", nullptr, {{"PERCENTAGE", 30}});
  EXPECT_EQ(view->iCurrent(), 30);
  const QRectF area = view->iProgressView()->geometry();
  EXPECT_DOUBLE_EQ(view->barRect().width(), area.width() * 0.3);
  const QImage image = render(*view);
  const QPoint inside =
      (area.topLeft() + QPointF(area.width() * 0.15, area.height() / 2)).toPoint();
  EXPECT_EQ(QColor(image.pixel(inside)), QColor(236, 43, 94));

  center.post("GOT_UPLOAD_PERCENTAGE", nullptr, {{"OTHER", 5}});
  EXPECT_EQ(view->iCurrent(), 30) << "no PERCENTAGE: nothing changes";
  std::thread([&] { center.post("GOT_UPLOAD_PERCENTAGE", nullptr, {{"PERCENTAGE", 60}}); }).join();
  ASSERT_TRUE(testing_support::waitUntil([&] { return view->iCurrent() == 60; }));

  QSignalSpy cancel(&window, &ProgressIndicatorWindow::cancelRequested);
  view->iCancleUpload()->click();
  EXPECT_EQ(cancel.count(), 1);
  EXPECT_EQ(view->iLabel()->text(), "Your upload is in progress - Please wait");
}

TEST(SmallViews, WhiteViewRepaintsInTheThemeColour) {
  auto &appearance = platform::Appearance::instance();
  ColorManager::addThemeObserver();
  appearance.setOverride(false);
  WhiteView view;
  view.resize(20, 20);
  const QColor light = QColor(render(view).pixel(10, 10));
  EXPECT_EQ(light, ColorManager::colorRecordingViewBackground());
  appearance.setOverride(true);
  const QColor dark = QColor(render(view).pixel(10, 10));
  EXPECT_EQ(dark, ColorManager::colorRecordingViewBackground());
  EXPECT_NE(light, dark);
  appearance.setOverride(std::nullopt);
}

TEST(SmallViews, MenuRowRunsItsActionAndClosesTheMenu) {
  ASSERT_TRUE(FontManager::registerFonts()); // done at launch
  QMenu menu;
  auto *row = new CustomMenuItemView;
  auto *action = new QWidgetAction(&menu);
  action->setDefaultWidget(row);
  menu.addAction(action);
  row->menuLabel()->setText("Newest first");
  QSignalSpy triggered(action, &QAction::triggered);
  menu.popup(QPoint(0, 0));
  ASSERT_TRUE(testing_support::waitUntil([&] { return menu.isVisible(); }));

  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(row, &enter);
  EXPECT_TRUE(row->isHighlighted());
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(row, &release);
  EXPECT_FALSE(row->isHighlighted());
  EXPECT_EQ(triggered.count(), 1);
  EXPECT_FALSE(menu.isVisible());
  EXPECT_FALSE(row->openInWebImageView()->pixmap().isNull()) << "the tick glyph is drawn";
}
