#pragma once

#include "output/video/VXDoubleSlider.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace output::video {

// What the time editor tells the editor: the new begin and end (seconds,
// possibly fractional) of the annotation at `index`.
class AnnotateVideoTimeDelegate {
public:
  virtual ~AnnotateVideoTimeDelegate() = default;
  virtual void annotateVideoStartTime_endTime_graphicIndex(double begin, double end, int index) = 0;
};

// The small window that edits one annotation's time range: the begin and
// end as text and as the two knobs of a range slider, with +1 s and -1 s
// buttons for each end. Every change is reported at once; there is no OK or
// Cancel. One window per editor, reused for every annotation.
class AnnotateVideoHelperWindow : public QWidget {
  Q_OBJECT
public:
  explicit AnnotateVideoHelperWindow(QWidget *parent = nullptr);

  double startTimeAnnotation = 0;
  double endTimeAnnotation = 0;
  double startTimeVideo = 0;
  double endTimeVideo = 0;
  int graphicIndex = 0;
  void setDelegate(AnnotateVideoTimeDelegate *delegate) { delegate_ = delegate; }

  // Shows the five values in the texts and the slider (no report).
  void setupUI();

  // The four step buttons: each steps its value by one second when its
  // bound allows, reports, then shows the new value.
  void btnIncrementStartTimeDidClicked();
  void btnDecrementStartTimeDidClicked();
  void btnIncrementEndTimeDidClicked();
  void btnDecrementEndTimeDidClicked();
  void btnClose();

  VXDoubleSlider *rangeSlider() const { return rangeSlider_; }
  QLineEdit *txtStartTime() const { return txtStartTime_; }
  QLineEdit *txtEndTime() const { return txtEndTime_; }
  QPushButton *btnIncrementStartTime() const { return btnIncrementStartTime_; }
  QPushButton *btnDecrementStartTime() const { return btnDecrementStartTime_; }
  QPushButton *btnIncrementEndTime() const { return btnIncrementEndTime_; }
  QPushButton *btnDecrementEndTime() const { return btnDecrementEndTime_; }

private:
  class SliderRelay;
  void sliderChanged(double first, double second);
  void report();
  void showStart();
  void showEnd();

  QLabel *lblStartTime_ = nullptr;
  QLabel *lblEndTime_ = nullptr;
  QLineEdit *txtStartTime_ = nullptr;
  QLineEdit *txtEndTime_ = nullptr;
  QPushButton *btnIncrementStartTime_ = nullptr;
  QPushButton *btnDecrementStartTime_ = nullptr;
  QPushButton *btnIncrementEndTime_ = nullptr;
  QPushButton *btnDecrementEndTime_ = nullptr;
  QPushButton *closeButton_ = nullptr;
  VXDoubleSlider *rangeSlider_ = nullptr;
  std::unique_ptr<VXDoubleSliderDelegate> relay_;
  AnnotateVideoTimeDelegate *delegate_ = nullptr;
};

} // namespace output::video
