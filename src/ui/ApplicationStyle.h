#pragma once

#include <QProxyStyle>

namespace ui {

// The widgets' style: the desktop's own, except for the arrows of the menu
// and tool bars' extension buttons. The base style reads those from Qt's
// PNG pictures through an image reader that offers the file to every
// image-format plugin first, which loads them all (a dozen libraries and
// their dependencies, some 10-15 ms and over a megabyte mapped) the moment
// the first menu bar is made: as the first editor opens. Here the same
// pictures are read as PNG directly and kept.
class ApplicationStyle : public QProxyStyle {
  Q_OBJECT
public:
  // Over `base`, or over the desktop's style when there is none.
  explicit ApplicationStyle(QStyle *base = nullptr);

  QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                     const QWidget *widget = nullptr) const override;

  // Makes it the application's style, once (later calls change nothing).
  static void install();

private:
  mutable QIcon horizontal_, horizontalRtl_, vertical_;
};

} // namespace ui
