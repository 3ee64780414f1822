// Backgrounds and words set without a style sheet: the widget shows them,
// and what lies under it keeps drawing in its own palette.
#include "ui/PlainLooks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>

namespace {

QColor drawnAt(QWidget *w, QPoint p) {
  return QColor(w->grab().toImage().pixel(p));
}

TEST(PlainLooks, BackgroundFillsTheWidgetAndLeavesItsChildrenAlone) {
  QWidget bar;
  bar.resize(120, 40);
  auto *child = new QScrollBar(Qt::Horizontal, &bar);
  child->setGeometry(60, 0, 60, 20);
  const QPalette before = child->palette();
  struct Case {
    QBrush brush;
    QColor drawn;
  };
  // Set again, the new brush replaces the one before.
  for (const Case &c :
       {Case{QColor(239, 239, 239), QColor(239, 239, 239)},
        Case{QColor(45, 45, 48), QColor(45, 45, 48)}, Case{QColor(255, 0, 0), QColor(255, 0, 0)}}) {
    ui::setPlainBackground(&bar, c.brush);
    EXPECT_EQ(drawnAt(&bar, {5, 30}), c.drawn) << qPrintable(c.drawn.name());
    // The scroll bar draws as it did: a palette given to the bar would
    // have been passed on to it.
    EXPECT_EQ(child->palette(), before);
    EXPECT_EQ(bar.palette(), QApplication::palette(&bar));
  }
  int fills = 0;
  for (QObject *o : bar.children())
    fills += o != child;
  EXPECT_EQ(fills, 1) << "one fill however often it is set";
}

TEST(PlainLooks, TextTakesItsColourAndPixelSize) {
  QLabel label(QStringLiteral("Save Locally"));
  const int pointSize = label.font().pointSize();
  struct Case {
    QColor colour;
    int pixelSize;
    int expectedPixelSize;
  };
  for (const Case &c : {Case{QColor(39, 39, 39), 12, 12}, Case{QColor(19, 144, 15), 12, 12},
                        Case{QColor(200, 200, 200), 0, 12}, Case{QColor(39, 39, 39), 11, 11}}) {
    ui::setPlainText(&label, c.colour, c.pixelSize);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        EXPECT_EQ(label.palette().color(group, role), c.colour)
            << group << " " << role << " " << qPrintable(c.colour.name());
    EXPECT_EQ(label.font().pixelSize(), c.expectedPixelSize) << "was " << pointSize << " pt";
  }
}

} // namespace
