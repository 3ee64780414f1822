#pragma once

#include <QLineEdit>
#include <QRect>

// Text fields whose text sits in the vertical middle of the field.

// The rectangle inset vertically (not horizontally) by
// floor((height - (ascent + descent)) / 2); a rectangle lower than the line
// height gets a negative inset and grows.
QRect adjustedFrameToVerticallyCenterText(const QRect &frame, const QFont &font);

// The rectangle a title of height textHeight is drawn in: same x, width and
// height as bounds, y = bounds.y + (bounds.height - textHeight) / 2 - 0.5.
QRectF titleRectForBounds(const QRectF &bounds, double textHeight);

class VerticalCenteredTextFieldCell : public QLineEdit {
  Q_OBJECT
public:
  explicit VerticalCenteredTextFieldCell(QWidget *parent = nullptr);
  QRect adjustedFrameToVerticallyCenterText(const QRect &frame) const;

protected:
  void resizeEvent(QResizeEvent *event) override;
};

// A field that draws its text white while highlighted on an emphasized
// (dark) background, e.g. in a selected table row.
class CustomTextField : public QLineEdit {
  Q_OBJECT
public:
  explicit CustomTextField(QWidget *parent = nullptr);
  QRectF titleRectForBounds(const QRectF &bounds) const;
  QRect adjustedFrameToVerticallyCenterText(const QRect &frame) const;

  void setHighlighted(bool highlighted);
  void setBackgroundStyleEmphasized(bool emphasized);
  bool drawsWhiteText() const { return highlighted_ && emphasized_; }

private:
  void applyTextColour();
  bool highlighted_ = false;
  bool emphasized_ = false;
  QPalette basePalette_;
};

class CustomSecureTextField : public QLineEdit {
  Q_OBJECT
public:
  explicit CustomSecureTextField(QWidget *parent = nullptr);
  QRectF titleRectForBounds(const QRectF &bounds) const;
  QRect adjustedFrameToVerticallyCenterText(const QRect &frame) const;
};
