#pragma once

#include "drawing/overlay/OverlayShapes.h"

#include <QObject>
#include <QPointer>

class QTextEdit;

namespace DrawingOverlay {

// The text box of the overlay: a white, rounded view with a border and a
// text view inside.
class Textview : public ShapeView {
  Q_OBJECT
public:
  explicit Textview(QWidget *parent = nullptr);

  // Keeps the colour and width, makes the text view the focus with the
  // colour as its text colour, in Arial at 22.
  void SetBorderColor_BorderWidth(const QColor &color, double width);
  QTextEdit *iTextView = nullptr;
  QWidget *selectionView() const { return iSelectionView; }
  QColor borderColor() const { return iBorderColor; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void hoverExited() override;
  void dragStarted() override;

private:
  friend class TextViewController;
  QColor iBorderColor = Qt::black;
  double iWidth = 0;
  QWidget *iSelectionView = nullptr;
};

// The controller of one text box. It belongs to its view (a child object),
// so the view alone is what the surface lists and what hover notices carry.
class TextViewController : public QObject {
  Q_OBJECT
public:
  explicit TextViewController(QWidget *parent = nullptr);
  Textview *view() const { return view_; }
  bool iActivated = false;

private:
  Textview *view_;
};

} // namespace DrawingOverlay
