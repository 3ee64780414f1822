#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

class QTimer;

// A drawn activity indicator. initWithSpinnerType makes the one kind there
// is, a CircularSpinner, whatever the name.
class CustomActivityIndicator : public QWidget {
  Q_OBJECT
public:
  explicit CustomActivityIndicator(QWidget *parent = nullptr);

  static CustomActivityIndicator *initWithSpinnerType(const QString &typeName,
                                                      QWidget *parent = nullptr);

  virtual void StartAnimating();
  virtual void StopAnimating();
  virtual void SetColor(const QColor &color);
  virtual void SetAddationalEffect();
  // true: the view is hidden while it is stopped (at once when it is not
  // animating, and whenever it stops); false shows it.
  void setHidesWhenStopped(bool hides);
  bool hidesWhenStopped() const { return hidesWhenStopped_; }

  bool iIsAnimating() const { return isAnimating_; }
  double iRadius() const { return radius_; }
  void setIRadius(double r) { radius_ = r; }
  double iThickness() const { return thickness_; }
  void setIThickness(double t) { thickness_ = t; }
  double iSpeed() const { return speed_; }
  QColor iColor() const { return color_; }

protected:
  bool isAnimating_ = false;
  bool hidesWhenStopped_ = false;
  double thickness_ = 3;
  double radius_ = 10;
  double speed_ = 0;
  QColor color_ = Qt::white;
};

// Fading arcs around a circle whose opaque head turns clockwise.
class CircularSpinner : public CustomActivityIndicator {
  Q_OBJECT
public:
  explicit CircularSpinner(QWidget *parent = nullptr);
  ~CircularSpinner() override;

  void StartAnimating() override;
  void StopAnimating() override;
  void SetAddationalEffect() override;

  // One tick: the head moves by the rotation angle.
  void UpdateTimer();

  double iAngle() const { return angle_; }
  double iRotationAngle() const { return rotationAngle_; }

  // The path with its last subpath closed.
  static QPainterPath BezierToCGPath(const QPainterPath &path);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QTimer *timer_ = nullptr;
  double angle_ = 180;
  double rotationAngle_ = 3;
  bool effect_ = false;
};
