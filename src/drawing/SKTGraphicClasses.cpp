// The graphic classes by name. Which tool creates which class is the tool
// table's business (ToolTable.h); the order here means nothing.

#include "drawing/SKTFreehand.h"
#include "drawing/SKTGraphic.h"
#include "drawing/SKTPointsGraphic.h"
#include "drawing/SKTShapes.h"
#include "drawing/SKTTextGraphics.h"
#include "drawing/ToolTable.h"

namespace {

// Builds one record per graphic class, so a graphic can be made from its name alone. The templates
// fill in defaults per family, and classes() overrides cursors where a kind has its own.
// graphicClass() searches that table, while graphicClassNames() walks the tool table instead, so a
// class without a tool can still be found by name.
template <class T> SKTGraphicClass entry(int sizingHandle = 8) {
  SKTGraphicClass c;
  // Each T needs its own Q_OBJECT; otherwise this is the inherited meta-object and the entry takes
  // its base's name.
  c.name = QString::fromLatin1(T::staticMetaObject.className());
  c.make = [] { return std::make_shared<T>(); };
  c.creationSizingHandle = sizingHandle;
  c.creationCursor = [] { return QCursor(Qt::CrossCursor); };
  c.presentablePropertyNameForKey = [](const QString &key) {
    return SKTGraphic::presentablePropertyNameForKey(key);
  };
  return c;
}

template <class T> SKTGraphicClass pointsEntry() {
  // A drag moves the end point, handle 2, instead of the lower-right corner, handle 8.
  SKTGraphicClass c = entry<T>(SKTEndPointHandle);
  c.presentablePropertyNameForKey = [](const QString &key) {
    return SKTPointsGraphic::presentablePropertyNameForKey(key);
  };
  return c;
}

template <class T> SKTGraphicClass textEntry() {
  SKTGraphicClass c = entry<T>();
  c.presentablePropertyNameForKey = [](const QString &key) {
    return SKTTextGraphic::presentablePropertyNameForKey(key);
  };
  return c;
}

const QList<SKTGraphicClass> &classes() {
  // Built on the first call and never changed afterwards, so pointers from graphicClass() stay
  // valid until exit.
  static const QList<SKTGraphicClass> table = [] {
    QList<SKTGraphicClass> list;
    list << entry<SKTRectangle>() << pointsEntry<SKTArrow>() << pointsEntry<SKTLine>()
         << textEntry<SKTText>() << entry<SKTCircle>() << entry<SKTCropView>()
         << entry<SKTMagnifier>();
    SKTGraphicClass eraser = pointsEntry<SKTEraser>();
    // Set before the append, because the list stores a copy.
    eraser.creationCursor = [] { return SKTEraser::creationCursor(); };
    list << eraser;
    SKTGraphicClass step = textEntry<SKTStep>();
    step.creationCursor = [] { return SKTStep::creationCursor(); };
    list << step << entry<SKTHightlighter>() << entry<SKTWatermark>() << entry<SKTPixelate>()
         << pointsEntry<SKTArrowCaption>() << textEntry<SKTCaptionText>();
    SKTGraphicClass pen = pointsEntry<SKTHandLine>();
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
  for (const SKTToolInfo &tool : kToolTable)
    if (*tool.graphicClass)
      names << QString::fromLatin1(tool.graphicClass);
  return names;
}
