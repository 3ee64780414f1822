#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QSlider;

// Receivers of the four tool popovers' slider moves.
class SliderDelegate {
public:
  virtual ~SliderDelegate() = default;
  virtual void sliderValueChange(float value) = 0;
};
class EraseSliderDelegate {
public:
  virtual ~EraseSliderDelegate() = default;
  virtual void eraserSliderValueChange(float value) = 0;
};
class MagnifySliderDelegate {
public:
  virtual ~MagnifySliderDelegate() = default;
  virtual void magnifySliderValueChange(float ratio) = 0;
};
class PixelateSliderDelegate {
public:
  virtual ~PixelateSliderDelegate() = default;
  virtual void pixelateSliderValueChange(float size) = 0;
};

// A popover's content: one slider and a label showing its value. The slider
// works in tenths so that fractional values reach the delegate.
class ToolPopoverController : public QWidget {
  Q_OBJECT
public:
  float currentValue = 0;

  QSlider *slider() const { return slider_; }
  QLabel *label() const { return label_; }

  // Shows currentValue in the slider and the label.
  void viewDidLoad();
  // The slider's value as the popover works with it.
  double sliderValue() const;
  void setSliderValue(double value);
  // The slider's action: label update, then the delegate.
  void sliderValueChange();

protected:
  ToolPopoverController(const QString &objectName, double minimum, double maximum,
                        const char *labelFormat, QWidget *parent);
  virtual void notifyDelegate(double sliderValue) = 0;

private:
  QString format(double value) const;
  QSlider *slider_;
  QLabel *label_;
  const char *labelFormat_;
};

class ThicknessPopoverController : public ToolPopoverController {
  Q_OBJECT
public:
  explicit ThicknessPopoverController(QWidget *parent = nullptr);
  SliderDelegate *delegate = nullptr;
  QSlider *thicknessSlider() const { return slider(); }
  QLabel *thicknessLabel() const { return label(); }

protected:
  void notifyDelegate(double value) override;
};

class EraserPopoverController : public ToolPopoverController {
  Q_OBJECT
public:
  explicit EraserPopoverController(QWidget *parent = nullptr);
  EraseSliderDelegate *delegate = nullptr;
  QSlider *eraserSlider() const { return slider(); }
  QLabel *eraserLabel() const { return label(); }

protected:
  void notifyDelegate(double value) override;
};

// Works in percent; its delegate receives the ratio.
class MagnifyPopoverController : public ToolPopoverController {
  Q_OBJECT
public:
  explicit MagnifyPopoverController(QWidget *parent = nullptr);
  MagnifySliderDelegate *delegate = nullptr;
  QSlider *magnifySlider() const { return slider(); }
  QLabel *magnifyLabel() const { return label(); }

protected:
  void notifyDelegate(double value) override;
};

class PixelatePopoverController : public ToolPopoverController {
  Q_OBJECT
public:
  explicit PixelatePopoverController(QWidget *parent = nullptr);
  PixelateSliderDelegate *delegate = nullptr;
  QSlider *pixelateSlider() const { return slider(); }
  QLabel *pixelateLabel() const { return label(); }

protected:
  void notifyDelegate(double value) override;
};
