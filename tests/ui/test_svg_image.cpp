// SVG drawings rendered through Qt's SVG image plugin.
#include "ui/SvgImage.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kDrawing = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"
  viewBox="0 0 40 20"><rect x="0" y="0" width="20" height="20" fill="#ff0000"/></svg>)";

TEST(SvgImage, FillsTheAskedSizeOnTransparency) {
  EXPECT_EQ(SvgImage::size(kDrawing), QSize(40, 20));
  const struct {
    QSize asked, expected;
  } cases[] = {
      {QSize(), QSize(40, 20)}, {QSize(80, 40), QSize(80, 40)}, {QSize(40, 40), QSize(40, 40)}};
  for (const auto &c : cases) {
    const QImage image = SvgImage::render(kDrawing, c.asked);
    ASSERT_EQ(image.size(), c.expected);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    // The red square is the left half, stretched like the whole drawing.
    EXPECT_EQ(image.pixel(image.width() / 4, image.height() / 2), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(image.pixel(image.width() * 3 / 4, image.height() / 2)), 0);
  }
}

TEST(SvgImage, UnreadableDrawingsGiveNothing) {
  EXPECT_TRUE(SvgImage::render("not a drawing").isNull());
  EXPECT_TRUE(SvgImage::size("not a drawing").isEmpty());
  EXPECT_TRUE(SvgImage::renderFile(":/images/no-such-drawing.svg", QSize(8, 8)).isNull());
  // The program's own drawings are there.
  EXPECT_FALSE(SvgImage::renderFile(":/images/korvel_logo.svg", QSize(32, 32)).isNull());
}

} // namespace
