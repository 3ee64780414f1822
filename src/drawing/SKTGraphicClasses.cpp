// The table of graphic classes, in tool-row order.

#include "drawing/SKTFreehand.h"
#include "drawing/SKTGraphic.h"
#include "drawing/SKTPointsGraphic.h"
#include "drawing/SKTShapes.h"
#include "drawing/SKTTextGraphics.h"

namespace {

template <class T> SKTGraphicClass entry(const char *name, int sizingHandle = 8) {
  SKTGraphicClass c;
  c.name = QString::fromLatin1(name);
  c.make = [] { return std::make_shared<T>(); };
  c.creationSizingHandle = sizingHandle;
  c.creationCursor = [] { return QCursor(Qt::CrossCursor); };
  c.presentablePropertyNameForKey = [](const QString &key) {
    return SKTGraphic::presentablePropertyNameForKey(key);
  };
  return c;
}

template <class T> SKTGraphicClass pointsEntry(const char *name) {
  SKTGraphicClass c = entry<T>(name, SKTEndPointHandle);
  c.presentablePropertyNameForKey = [](const QString &key) {
    return SKTPointsGraphic::presentablePropertyNameForKey(key);
  };
  return c;
}

template <class T> SKTGraphicClass textEntry(const char *name) {
  SKTGraphicClass c = entry<T>(name);
  c.presentablePropertyNameForKey = [](const QString &key) {
    return SKTTextGraphic::presentablePropertyNameForKey(key);
  };
  return c;
}

const QList<SKTGraphicClass> &classes() {
  static const QList<SKTGraphicClass> table = [] {
    QList<SKTGraphicClass> list;
    list << entry<SKTRectangle>("SKTRectangle") << pointsEntry<SKTArrow>("SKTArrow")
         << pointsEntry<SKTLine>("SKTLine") << textEntry<SKTText>("SKTText")
         << entry<SKTCircle>("SKTCircle") << entry<SKTCropView>("SKTCropView")
         << entry<SKTMagnifier>("SKTMagnifier");
    SKTGraphicClass eraser = pointsEntry<SKTEraser>("SKTEraser");
    eraser.creationCursor = [] { return SKTEraser::creationCursor(); };
    list << eraser;
    SKTGraphicClass step = textEntry<SKTStep>("SKTStep");
    step.creationCursor = [] { return SKTStep::creationCursor(); };
    list << step << entry<SKTHightlighter>("SKTHightlighter")
         << entry<SKTWatermark>("SKTWatermark") << entry<SKTPixelate>("SKTPixelate")
         << pointsEntry<SKTArrowCaption>("SKTArrowCaption")
         << textEntry<SKTCaptionText>("SKTCaptionText");
    SKTGraphicClass pen = pointsEntry<SKTHandLine>("SKTHandLine");
    pen.creationCursor = [] { return SKTHandLine::creationCursor(); };
    list << pen;
    return list;
  }();
  return table;
}

} // namespace

const SKTGraphicClass *SKTGraphic::graphicClass(const QString &className) {
  for (const SKTGraphicClass &c : classes())
    if (c.name == className)
      return &c;
  return nullptr;
}

QStringList SKTGraphic::graphicClassNames() {
  QStringList names;
  for (const SKTGraphicClass &c : classes())
    names << c.name;
  return names;
}
