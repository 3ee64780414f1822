#pragma once

#include <QImage>
#include <QRectF>

// One step of the crop history: the background image shown at this step,
// its total offset within the original capture and the rectangle that was
// cut out of the previous step's image to make it.
class CropGrpahics {
public:
  CropGrpahics() = default;
  CropGrpahics(const QImage &image, double dX, double dY, const QRectF &cropRect)
      : image_(image), dX_(dX), dY_(dY), cropRect_(cropRect) {}

  QImage image() const { return image_; }
  void setImage(const QImage &image) { image_ = image; }
  double dX() const { return dX_; }
  void setDX(double dX) { dX_ = dX; }
  double dY() const { return dY_; }
  void setDY(double dY) { dY_ = dY; }
  QRectF cropRect() const { return cropRect_; }
  void setCropRect(const QRectF &rect) { cropRect_ = rect; }

private:
  QImage image_;
  double dX_ = 0;
  double dY_ = 0;
  QRectF cropRect_;
};
