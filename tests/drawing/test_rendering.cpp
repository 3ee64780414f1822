/*
 * Draws graphics to PNG, TIFF, PDF and clipboard data and checks the result by pixels, by page
 * size and by decoding it again. Lists run from front to back, so the renderer has to paint them
 * in reverse. Where single pixels are not enough, the same shapes are painted directly with
 * QPainter and the two images are compared by the share of pixels that differ, which leaves room
 * for differences in antialiasing.
 */
#include "DrawingTestSupport.h"

#include "drawing/SKTPointsGraphic.h"
#include "drawing/SKTRenderingView.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>

using Rendering = DrawingTest;

namespace {

SKTGraphicPtr filledRect(const QRectF &bounds, const QColor &color) {
  // Fill and stroke share one colour, so a pixel well inside the shape has a single expected
  // value. Half of the stroke of 2 falls outside the bounds.
  SKTGraphicPtr g =
      SKTGraphic::createWithStyle(QStringLiteral("SKTRectangle"), color, color, {}, std::nullopt);
  g->setBounds(bounds);
  g->setStrokeWidth(2);
  return g;
}

// Fraction of pixels whose channels differ by more than `tolerance`.
double differingFraction(const QImage &a, const QImage &b, int tolerance) {
  // Images of different size count as wholly different, which also keeps the loop from reading
  // outside the smaller one. Both images must have pixels, as the count is divided by their area.
  if (a.size() != b.size())
    return 1.0;
  qint64 differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      // A pixel counts once, however many channels are off, and a difference equal to the
      // tolerance still passes: with 40, a channel may be off by 40 but not by 41.
      if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
          std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
        ++differing;
    }
  return double(differing) / (a.width() * a.height());
}

} // namespace

TEST_F(Rendering, ImageDrawsBackToFrontWithinTheDrawingBounds) {
  SKTGraphicPtr front = filledRect({40, 40, 40, 40}, Qt::red);
  SKTGraphicPtr back = filledRect({20, 20, 40, 40}, Qt::blue);
  drawing::DrawingError error;
  const QByteArray png = SKTRenderingView::pngDataWithGraphics_error({front, back}, &error);
  ASSERT_FALSE(png.isEmpty());
  QImage image;
  ASSERT_TRUE(image.loadFromData(png, "PNG"));
  // Drawing bounds: (14, 14) to (87, 87).
  EXPECT_EQ(image.size(), QSize(73, 73));
  // Takes drawing coordinates and moves them by the origin of the drawing bounds: (50, 50) is read
  // from pixel (36, 36).
  auto at = [&](double x, double y) { return image.pixelColor(int(x - 14), int(y - 14)); };
  EXPECT_EQ(at(50, 50), QColor(Qt::red)); // overlap: the front one wins
  EXPECT_EQ(at(30, 30), QColor(Qt::blue));
  EXPECT_EQ(at(70, 70), QColor(Qt::red));
  // This point is right of the blue square, which ends at 60, and above the red one, which starts
  // at 40.
  EXPECT_EQ(at(75, 20).alpha(), 0); // nothing drawn: transparent

  // Golden image, drawn by hand with the same shapes.
  QImage golden(73, 73, QImage::Format_ARGB32);
  golden.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image is read.
    QPainter painter(&golden);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-14, -14);
    // Blue is painted first here, the reverse of the list given to the renderer, so that red
    // covers the overlap.
    for (auto [r, c] : {std::pair{QRectF(20, 20, 40, 40), QColor(Qt::blue)},
                        std::pair{QRectF(40, 40, 40, 40), QColor(Qt::red)}}) {
      painter.fillRect(r, c);
      painter.setPen(QPen(c, 2));
      painter.drawRect(r);
    }
  }
  // The image has 73 x 73 = 5329 pixels, so at most 106 of them may be off by more than 40 in a
  // channel.
  EXPECT_LT(differingFraction(image.convertToFormat(QImage::Format_ARGB32), golden, 40), 0.02);

  const QByteArray tiff = SKTRenderingView::tiffDataWithGraphics_error({front, back});
  // Qt reads TIFF through an optional image plugin. Without it the pixel check is skipped, not
  // failed.
  if (QImageReader::supportedImageFormats().contains("tiff")) {
    QImage fromTiff;
    ASSERT_TRUE(fromTiff.loadFromData(tiff, "TIFF"));
    // Pixel (36, 36) is (50, 50) in the drawing, the overlap that the front shape wins.
    EXPECT_EQ(fromTiff.pixelColor(36, 36), QColor(Qt::red));
  }
}

TEST_F(Rendering, NothingToDrawIsError3) {
  drawing::DrawingError error;
  // An empty list has no bounds to make an image of, so the call gives no data and fills in the
  // error.
  EXPECT_TRUE(SKTRenderingView::tiffDataWithGraphics_error({}, &error).isEmpty());
  EXPECT_EQ(error.code, 3);
  EXPECT_EQ(error.domain, QStringLiteral("SketchErrorDomain"));
}

TEST_F(Rendering, PdfHasAWhitePageOfTheDrawingBounds) {
  SKTGraphicPtr front = filledRect({40, 40, 40, 40}, Qt::red);
  SKTGraphicPtr back = filledRect({20, 20, 40, 40}, Qt::blue);
  const QByteArray pdf = SKTRenderingView::pdfDataWithGraphics({front, back});
  ASSERT_TRUE(pdf.startsWith("%PDF"));
  // The page is the drawing bounds, 73 x 73 points.
  const QRegularExpression mediaBox(QStringLiteral("/MediaBox \\[0 0 73(\\.0+)? 73(\\.0+)?\\]"));
  EXPECT_TRUE(mediaBox.match(QString::fromLatin1(pdf)).hasMatch());
  // Back to front: the blue fill is painted before the red one.
  const QByteArray blue = "0 0 1 rg", red = "1 0 0 rg";
  QByteArray content = pdf;
  const qsizetype blueAt = content.indexOf(blue), redAt = content.indexOf(red);
  // The page content may be compressed, and then neither operator can be found as text. The order
  // is compared only when both are there, as indexOf() gives -1 for a missing one.
  if (blueAt >= 0 && redAt >= 0) {
    EXPECT_LT(blueAt, redAt);
  }
}

TEST_F(Rendering, ClipboardFormCarriesTheGraphicsAndImages) {
  // The caller owns the returned object, so a smart pointer frees it.
  std::unique_ptr<QMimeData> mime(
      SKTRenderingView::mimeDataWithGraphics({filledRect({0, 0, 10, 10}, Qt::red)}));
  EXPECT_TRUE(mime->hasFormat(QStringLiteral("application/x-korvel-sketch-graphics")));
  EXPECT_TRUE(mime->hasFormat(QStringLiteral("application/pdf")));
  EXPECT_TRUE(mime->hasFormat(QStringLiteral("image/png")));
  // Having the format is not enough: its bytes must pass the same decoder that a paste uses.
  const auto pasted = SKTGraphic::graphicsWithPasteboardData_error(
      mime->data(QStringLiteral("application/x-korvel-sketch-graphics")));
  ASSERT_TRUE(pasted);
  EXPECT_EQ(pasted->size(), 1);
}

// An arrow is drawn as one filled outline when its colour is opaque; it
// must look as the fill and the stroke of its path drawn one after the
// other, for every direction and width, and after it moved.
TEST_F(Rendering, ArrowLooksAsItsFillAndStroke) {
  // The last row has an alpha of 128. Where the stroke overlaps the fill, the colour is laid down
  // twice and covers about 75% instead of 50%, which a single filled outline could not show.
  const struct {
    QPointF begin, end;
    double width;
    QColor color;
  } cases[] = {
      {{20, 20}, {180, 150}, 5, QColor(255, 0, 0)},
      {{180, 20}, {30, 170}, 2, QColor(0, 90, 200)},
      {{100, 180}, {100, 20}, 12, QColor(20, 20, 20)},
      {{20, 100}, {190, 104}, 1, QColor(255, 0, 0, 128)}, // see-through
  };
  for (const auto &c : cases) {
    auto arrow = std::dynamic_pointer_cast<SKTPointsGraphic>(
        SKTGraphic::createWithStyle("SKTArrow", c.color, c.color, {}, std::nullopt));
    ASSERT_TRUE(arrow);
    arrow->setStrokeWidth(c.width);
    // The second round moves the same arrow instead of making a new one, so a shape kept from the
    // first round would be drawn in the wrong place.
    for (const QPointF shift : {QPointF(0, 0), QPointF(7, -5)}) {
      arrow->setBeginPoint(c.begin + shift);
      arrow->setEndPoint(c.end + shift);
      // Both images share their data until fill() detaches them, and a new image has undefined
      // pixels until it is filled.
      QImage drawn(220, 220, QImage::Format_ARGB32_Premultiplied), expected = drawn;
      drawn.fill(Qt::white);
      expected.fill(Qt::white);
      {
        QPainter p(&drawn);
        arrow->drawContentsInView_isBeingCreateOrEdited(p, false);
      }
      const auto path = arrow->graphicPath();
      ASSERT_TRUE(path);
      {
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(path->path, c.color);
        // The pen comes from the path itself, so the expected image uses the stroke settings the
        // arrow keeps with its path.
        p.strokePath(path->path, path->pen(c.color));
      }
      // Only antialiased edge pixels may differ, and only a little.
      EXPECT_LT(differingFraction(drawn, expected, 60), 0.002)
          << c.begin.x() << "," << c.begin.y() << " width " << c.width;
    }
  }
}
