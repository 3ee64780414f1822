/*
 * Drives the tool popovers, the rotate button and the pasteboard directly and checks what they
 * report. The control tests plug one recorder in as the delegate, which appends each reported
 * number to a list, so both the arrival of a callback and its value can be checked. The pasteboard
 * test works on the application's clipboard, so it compares change counts with one read at the
 * start.
 */
#include "drawing/canvas/NSRotateButton.h"
#include "drawing/canvas/ToolPopovers.h"
#include "platform/Pasteboard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QSlider>
#include <QTest>

namespace {
struct Recorder : SliderDelegate,
                  MagnifySliderDelegate,
                  PixelateSliderDelegate,
                  EraseSliderDelegate,
                  NSRotateButtonDelegate {
  QList<double> values;
  void sliderValueChange(float v) override { values << v; }
  void magnifySliderValueChange(float v) override { values << v; }
  void pixelateSliderValueChange(float v) override { values << v; }
  void eraserSliderValueChange(float v) override { values << v; }
  void rotateImageByDegree(double d) override { values << d; }
};
} // namespace

TEST(CanvasPopovers, LabelShowsTheValueAndTheDelegateGetsIt) {
  Recorder rec;
  ThicknessPopoverController thickness;
  thickness.delegate = &rec;
  thickness.currentValue = 5;
  thickness.viewDidLoad();
  EXPECT_EQ(thickness.thicknessLabel()->text(), "5");
  EXPECT_TRUE(rec.values.isEmpty()); // loading reports nothing
  // The label rounds 7.6 to 8, while the delegate gets the unrounded value.
  thickness.setSliderValue(7.6);
  EXPECT_EQ(thickness.thicknessLabel()->text(), "8");
  // Stops the test here if nothing was reported, since the next line indexes the list.
  ASSERT_EQ(rec.values.size(), 1);
  // The value travels as a float, so 7.6 comes back slightly off and needs the tolerance.
  EXPECT_NEAR(rec.values[0], 7.6, 1e-5);

  MagnifyPopoverController magnify;
  magnify.delegate = &rec;
  magnify.setSliderValue(250);
  EXPECT_EQ(magnify.magnifyLabel()->text(), "250%");
  // The slider works in percent but the delegate gets a ratio: 250 / 100 = 2.5. The pixelate value
  // below is passed on undivided.
  EXPECT_NEAR(rec.values.last(), 2.5, 1e-6);

  PixelatePopoverController pixelate;
  pixelate.delegate = &rec;
  pixelate.setSliderValue(12);
  EXPECT_EQ(pixelate.pixelateLabel()->text(), "12%");
  EXPECT_NEAR(rec.values.last(), 12, 1e-6);

  EraserPopoverController eraser;
  eraser.delegate = &rec;
  eraser.setSliderValue(4);
  EXPECT_EQ(eraser.eraserLabel()->text(), "4");
  EXPECT_NEAR(rec.values.last(), 4, 1e-6);
}

TEST(CanvasRotateButton, BearingFromThePressPoint) {
  struct Case {
    QPointF b;
    float degrees;
  };
  // Angles run from the positive x axis towards positive y, which is clockwise on screen as y
  // grows downwards. Straight along positive x gives 360, not 0.
  const Case cases[] = {
      {{0, 10}, 90}, {{-10, 0}, 180}, {{0, -10}, 270}, {{10, 0}, 360}, {{10, 10}, 45}};
  for (const auto &c : cases)
    EXPECT_NEAR(NSRotateButton::pointPairToBearingDegrees({0, 0}, c.b), c.degrees, 1e-3)
        << c.b.x() << "," << c.b.y();

  Recorder rec;
  NSRotateButton button;
  button.delegate = &rec;
  button.resize(50, 50);
  button.show();
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(rec.values.isEmpty()); // a press without a drag sends nothing
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
  // A move has no button that caused it, so the left button is passed only as held. From the press
  // at (10, 10) to (10, 30) the offset is (0, 20), a bearing of 90.
  QMouseEvent move(QEvent::MouseMove, QPointF(10, 30), QPointF(10, 30), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&button, &move);
  ASSERT_EQ(rec.values.size(), 1);
  EXPECT_NEAR(rec.values[0], 90, 1e-3);
}

TEST(CanvasPasteboard, ItemsInOrderWithOneChangePerWrite) {
  auto &pb = platform::Pasteboard::general();
  const qint64 before = pb.changeCount();
  // Two items go in with a single write, so the count rises by one, not two.
  const qint64 after = pb.writeItems(
      {{"Apple Sketch 2 pasteboard type", "abc"}, {platform::Pasteboard::PDFType, "%PDF"}});
  EXPECT_EQ(after, before + 1);
  EXPECT_EQ(pb.changeCount(), after);
  EXPECT_EQ(pb.dataForType("Apple Sketch 2 pasteboard type"), "abc");
  EXPECT_EQ(pb.availableTypeFromArray(
                {"Apple Sketch 2 pasteboard type", platform::Pasteboard::FileNamesType}),
            "Apple Sketch 2 pasteboard type");

  // Content put there by someone else changes the count and shows its files.
  auto *data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile("/tmp/a.png"), QUrl("https://example.org/x")});
  QGuiApplication::clipboard()->setMimeData(data);
  EXPECT_GT(pb.changeCount(), after);
  EXPECT_EQ(pb.availableTypeFromArray(
                {"Apple Sketch 2 pasteboard type", platform::Pasteboard::FileNamesType}),
            platform::Pasteboard::FileNamesType);
  // Only the local file is listed; the web address is left out.
  EXPECT_EQ(pb.fileNames(), QStringList{"/tmp/a.png"});
}
