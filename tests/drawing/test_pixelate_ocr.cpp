// A pixelate area at the default size must make the text under it
// unreadable: an OCR engine reads the text before the area is laid over it
// and reads none of it afterwards, on the canvas as it is painted and in the
// flattened picture that Save Online and the other outputs publish, on 1x
// and 2x captures.
#include "drawing/SKTDocument.h"
#include "drawing/SKTShapes.h"
#include "drawing/canvas/GraphicsSelection.h"
#include "drawing/canvas/SKTGraphicView.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QStringList kWords = {"Invoice", "4821", "paid", "Jones"};
const QString kLine = kWords.join(' ');

// What the OCR engine reads in the image, with each page-segmentation mode
// that suits a line of text, joined: a word read in any mode counts.
QString ocr(const QImage &image) {
  const QString tesseract = QStandardPaths::findExecutable("tesseract");
  if (tesseract.isEmpty()) {
    ADD_FAILURE() << "tesseract is not installed (scripts/setup.sh installs it)";
    return {};
  }
  QTemporaryDir dir;
  const QString path = dir.filePath("page.png");
  QImage flat = image;
  flat.setDevicePixelRatio(1.0);
  EXPECT_TRUE(flat.save(path));
  QString read;
  for (const char *mode : {"3", "6", "7", "11"}) {
    QProcess p;
    // One thread: its worker threads only spin on a busy machine.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("OMP_THREAD_LIMIT", "1");
    p.setProcessEnvironment(env);
    p.start(tesseract, {path, "stdout", "--psm", mode});
    EXPECT_TRUE(p.waitForFinished(60000)) << "tesseract did not finish";
    read += QString::fromUtf8(p.readAllStandardOutput()) + '\n';
  }
  return read;
}

QStringList wordsRead(const QString &read) {
  QStringList found;
  for (const QString &w : kWords)
    if (read.contains(w, Qt::CaseInsensitive))
      found << w;
  return found;
}

// A capture of `pixels` pixels at pixel ratio k with one line of text of
// `textPixels` pixels (the font's pixel size) at an offset that does not sit
// on the block grid.
QImage captureWithText(QSize pixels, double k, int textPixels) {
  QImage image(pixels, QImage::Format_RGB32);
  image.fill(QColor(246, 246, 240));
  QPainter p(&image);
  QFont font("DejaVu Sans");
  font.setPixelSize(textPixels);
  p.setFont(font);
  p.setPen(QColor(20, 20, 30));
  p.drawText(QPoint(int(13 * k), int(37 * k) + textPixels), kLine);
  p.end();
  image.setDevicePixelRatio(k);
  return image;
}

struct Canvas {
  SKTDocument document;
  GraphicsSelection selection;
  SKTGraphicView view;

  explicit Canvas(const QImage &capture) {
    view.setToolRowSource([] { return SKTToolRow::Selection; });
    view.bindSelection(&selection);
    view.bindGraphics(&document);
    view.setSelectedImage(capture);
  }
  void pixelate(const QRectF &area) {
    auto g = SKTGraphic::create("SKTPixelate");
    g->setBounds(area);
    g->setPixelateSize(10); // the editor's default size
    document.insertGraphics_atIndexes({g}, {0});
  }
  // The canvas as its paint event draws it on a screen of k pixels per point.
  QImage painted(double k) {
    const QSizeF points = CanvasEffects::pointSize(view.image());
    QImage out((points * k).toSize(), QImage::Format_RGB32);
    out.setDevicePixelRatio(k);
    out.fill(Qt::white);
    QPainter p(&out);
    view.drawRect(p, QRectF(QPointF(0, 0), points));
    return out;
  }
};

struct OcrCase {
  const char *name;
  double k;       // pixels per point of the capture
  int textPixels; // pixel size of the text in the capture
};

void PrintTo(const OcrCase &c, std::ostream *os) {
  *os << c.name;
}

class PixelateHidesText : public ::testing::TestWithParam<OcrCase> {};

TEST_P(PixelateHidesText, ReadBeforeAndNotAfter) {
  const OcrCase c = GetParam();
  const QImage capture = captureWithText(QSize(int(1000 * c.k), int(160 * c.k)), c.k, c.textPixels);
  Canvas canvas(capture);
  ASSERT_EQ(wordsRead(ocr(canvas.view.imageRepresentation())), kWords)
      << "the text must be readable before it is pixellated";

  canvas.pixelate(QRectF(0, 0, 1000, 150));
  const QString flat = ocr(canvas.view.imageRepresentation());
  EXPECT_TRUE(wordsRead(flat).isEmpty()) << "flattened picture read as: " << flat.toStdString();
  const QString onScreen = ocr(canvas.painted(c.k));
  EXPECT_TRUE(wordsRead(onScreen).isEmpty()) << "canvas read as: " << onScreen.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Canvas, PixelateHidesText,
                         ::testing::Values(OcrCase{"text_60px_on_1x", 1.0, 60},
                                           OcrCase{"text_60pt_on_2x", 2.0, 120},
                                           OcrCase{"text_60px_on_2x", 2.0, 60}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
