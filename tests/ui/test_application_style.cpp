// The application's widget style: the desktop's own, with the extension
// buttons' arrows read without waking every image-format plugin.
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QStyleFactory>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Image-format plugins mapped into this process.
int loadedImagePlugins() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly))
    return -1;
  int count = 0;
  for (const QByteArray &line : maps.readAll().split('\n'))
    count += line.contains("/imageformats/") && line.contains(" r-xp ");
  return count;
}

QImage pixmapOf(const QIcon &icon, const QSize &size) {
  return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Each test runs in a process of its own: no picture was read before it.
TEST(ApplicationStyle, MenuBarsLoadNoImagePluginsAndShowTheSameArrows) {
  ASSERT_EQ(loadedImagePlugins(), 0);
  ui::ApplicationStyle::install();
  auto *style = qobject_cast<ui::ApplicationStyle *>(QApplication::style());
  ASSERT_NE(style, nullptr);
  ui::ApplicationStyle::install(); // once only
  EXPECT_EQ(QApplication::style(), style);
  {
    QWidget window;
    QMenuBar bar(&window);
    bar.addMenu(QStringLiteral("File"));
  }
  EXPECT_EQ(loadedImagePlugins(), 0) << "a menu bar loaded the image-format plugins";

  QStyleOption ltr, rtl;
  ltr.direction = Qt::LeftToRight;
  rtl.direction = Qt::RightToLeft;
  const struct {
    QStyle::StandardPixmap pixmap;
    const QStyleOption *option;
  } cases[] = {{QStyle::SP_ToolBarHorizontalExtensionButton, &ltr},
               {QStyle::SP_ToolBarHorizontalExtensionButton, &rtl},
               {QStyle::SP_ToolBarVerticalExtensionButton, &ltr}};
  QIcon ours[3];
  for (int i = 0; i < 3; ++i)
    ours[i] = style->standardIcon(cases[i].pixmap, cases[i].option);
  EXPECT_EQ(loadedImagePlugins(), 0);
  // The same pictures as the desktop's style draws.
  std::unique_ptr<QStyle> base(QStyleFactory::create(style->baseStyle()->name()));
  ASSERT_NE(base, nullptr);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const QIcon theirs = base->standardIcon(cases[i].pixmap, cases[i].option);
    ASSERT_FALSE(ours[i].isNull());
    QList<QSize> a = ours[i].availableSizes(), b = theirs.availableSizes();
    const auto bySize = [](const QSize &x, const QSize &y) {
      return x.width() != y.width() ? x.width() < y.width() : x.height() < y.height();
    };
    std::sort(a.begin(), a.end(), bySize);
    std::sort(b.begin(), b.end(), bySize);
    EXPECT_EQ(a, b);
    for (const QSize &size : b)
      EXPECT_EQ(pixmapOf(ours[i], size), pixmapOf(theirs, size)) << size.width();
  }
  // The horizontal arrow points the other way right to left.
  EXPECT_NE(pixmapOf(ours[0], QSize(16, 10)), pixmapOf(ours[1], QSize(16, 10)));
}

} // namespace
