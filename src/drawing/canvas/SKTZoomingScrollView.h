#pragma once

#include <QPointer>
#include <QScrollArea>

class QComboBox;
class SKTGraphicView;

// The scroll view around a canvas that shows it at a zoom factor: 2 shows
// the canvas at twice its size, 0.5 at half. The canvas keeps its own
// coordinates in points; the scroll view only scales what is shown.
//
// It also owns the zoom pop-up (eleven factors from 10% to 1600%), kept
// hidden at the place of the horizontal scroller; the pop-up and the factor
// follow each other, which is how an editor binds its zoom controls.
class SKTZoomingScrollView : public QScrollArea {
  Q_OBJECT
  Q_PROPERTY(double factor READ factor WRITE setFactor NOTIFY factorChanged)
public:
  explicit SKTZoomingScrollView(QWidget *parent = nullptr);

  // The zoomed canvas; the scroll view does not take other views.
  void setDocumentView(SKTGraphicView *canvas);
  SKTGraphicView *documentView() const { return canvas_; }

  double factor() const { return factor_; }
  // Ignores factors that are not positive.
  void setFactor(double factor);
  // The part of the canvas the viewport can show, in canvas points: the
  // viewport's size divided by the factor.
  QSizeF clipBoundsSize() const;
  // The ground around the canvas and in the corner between the scrollers
  // (the scrollers keep the palette's colours). None by default.
  void setGroundColor(const QColor &color);

  // The pop-up's factors, in item order (10% is the single-precision 0.1).
  static QList<double> zoomFactors();
  static QStringList zoomTitleKeys();
  // Made on first need: hidden, one item per factor.
  QComboBox *validateFactorPopUpButton();
  QComboBox *factorPopUpButton() const { return factorPopUpButton_; }

Q_SIGNALS:
  void factorChanged(double factor);

protected:
  bool event(QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void tile();
  void selectFactorInPopUp();

  QComboBox *factorPopUpButton_ = nullptr;
  double factor_ = 1.0;
  QColor ground_;
  QPointer<SKTGraphicView> canvas_;
};
