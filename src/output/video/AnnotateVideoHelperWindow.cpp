/*
 * Edits the begin and end of one annotation in public fields that the owner fills in before
 * calling setupUI(). From then on the step buttons and the slider change those fields, and each
 * change goes to the delegate together with graphicIndex. A button updates its own text and knob,
 * while a slider move updates both texts. The fields are the only state; texts and knobs are just
 * views of them.
 */
#include "output/video/AnnotateVideoHelperWindow.h"

#include "appcore/AppDelegate.h"
#include "ui/FixedGround.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace output::video {

// Passes the slider's callback on to the private sliderChanged(), which keeps the slider's
// delegate interface out of the window's public base classes.
class AnnotateVideoHelperWindow::SliderRelay : public VXDoubleSliderDelegate {
public:
  explicit SliderRelay(AnnotateVideoHelperWindow *owner) : owner_(owner) {}
  void controller_didChangeFirstValue_secondValue(VXDoubleSlider *, double first,
                                                  double second) override {
    owner_->sliderChanged(first, second);
  }

private:
  // Not owned: the window owns this relay through relay_.
  AnnotateVideoHelperWindow *owner_;
};

namespace {

QPushButton *stepButton(const QString &iconClass, const QString &tip, QWidget *parent) {
  auto *b = new QPushButton(parent);
  b->setFlat(true);
  b->setFixedSize(22, 16);
  b->setToolTip(tip);
  // Must come before the icon is drawn, which needs the fonts.
  FontManager::registerFonts(); // loaded once; the window may open before the tray did
  const QImage icon = FontManager::
      fontAwesomeIconWithName_textColor_size_style_backgroundColor_borderWidth_borderColor(
          iconClass, Qt::black, QSizeF(20, 20), FontSelection::ByStylePrefix, Qt::transparent, 0,
          Qt::transparent);
  b->setIcon(QIcon(QPixmap::fromImage(icon)));
  b->setIconSize(QSize(20, 20));
  return b;
}

} // namespace

AnnotateVideoHelperWindow::AnnotateVideoHelperWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("Annotation time"));
  // White with black text whatever the editor's window style says.
  setStyleSheet(QStringLiteral("background-color: white; color: black;"));
  ui::holdGround(this, Qt::white);

  lblStartTime_ = new QLabel(QStringLiteral("Start time"), this);
  lblEndTime_ = new QLabel(QStringLiteral("End time"), this);
  txtStartTime_ = new QLineEdit(this);
  txtEndTime_ = new QLineEdit(this);
  for (QLineEdit *t : {txtStartTime_, txtEndTime_}) {
    // The texts only display. Times change through the buttons and the slider, so no typed input
    // has to be parsed or checked.
    t->setReadOnly(true);
    t->setFixedWidth(70);
    t->setAlignment(Qt::AlignCenter);
  }
  for (QWidget *w : {static_cast<QWidget *>(lblStartTime_), static_cast<QWidget *>(lblEndTime_),
                     static_cast<QWidget *>(txtStartTime_), static_cast<QWidget *>(txtEndTime_)})
    w->setStyleSheet(QStringLiteral("color: black;"));

  // The up and down buttons differ only in icon, tip and the slot connected below; the one-second
  // step itself is in the slots.
  btnIncrementStartTime_ = stepButton(FontName::imageIncrementTime(), "+1 s", this);
  btnDecrementStartTime_ = stepButton(FontName::imageDecrementTime(), "-1 s", this);
  btnIncrementEndTime_ = stepButton(FontName::imageIncrementTime(), "+1 s", this);
  btnDecrementEndTime_ = stepButton(FontName::imageDecrementTime(), "-1 s", this);
  connect(btnIncrementStartTime_, &QPushButton::clicked, this,
          &AnnotateVideoHelperWindow::btnIncrementStartTimeDidClicked);
  connect(btnDecrementStartTime_, &QPushButton::clicked, this,
          &AnnotateVideoHelperWindow::btnDecrementStartTimeDidClicked);
  connect(btnIncrementEndTime_, &QPushButton::clicked, this,
          &AnnotateVideoHelperWindow::btnIncrementEndTimeDidClicked);
  connect(btnDecrementEndTime_, &QPushButton::clicked, this,
          &AnnotateVideoHelperWindow::btnDecrementEndTimeDidClicked);

  closeButton_ = new QPushButton(QStringLiteral("Close"), this);
  connect(closeButton_, &QPushButton::clicked, this, &AnnotateVideoHelperWindow::btnClose);

  rangeSlider_ = new VXDoubleSlider(this);
  rangeSlider_->setMinimumHeight(40);
  relay_ = std::make_unique<SliderRelay>(this);
  // The slider gets a plain pointer, so relay_ has to stay alive for as long as the slider may
  // report.
  rangeSlider_->setDelegate(relay_.get());
  rangeSlider_->setBackgroundLineColor(Qt::black);

  // Builds one caption, text and button pair, with the increment button above the decrement
  // button. The start and end groups share it so that they look alike.
  const auto group = [this](QLabel *caption, QLineEdit *text, QPushButton *up, QPushButton *down) {
    auto *box = new QHBoxLayout;
    box->addWidget(caption);
    box->addWidget(text);
    auto *steps = new QVBoxLayout;
    steps->setSpacing(0);
    steps->addWidget(up);
    steps->addWidget(down);
    box->addLayout(steps);
    return box;
  };
  auto *top = new QHBoxLayout;
  top->addLayout(
      group(lblStartTime_, txtStartTime_, btnIncrementStartTime_, btnDecrementStartTime_));
  top->addStretch();
  top->addLayout(group(lblEndTime_, txtEndTime_, btnIncrementEndTime_, btnDecrementEndTime_));
  top->addStretch();
  top->addWidget(closeButton_);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 8, 12, 8);
  layout->addLayout(top);
  layout->addWidget(rangeSlider_);
  resize(470, 130);
  // Comes last because it writes to the texts and the slider created above. The five fields are
  // still 0 here, so the owner calls it again once it has filled them in.
  setupUI();
}

void AnnotateVideoHelperWindow::showStart() {
  txtStartTime_->setText(AppDelegate::getTimeFormattedString(startTimeAnnotation));
}
void AnnotateVideoHelperWindow::showEnd() {
  txtEndTime_->setText(AppDelegate::getTimeFormattedString(endTimeAnnotation));
}

// Call this after changing the fields from outside, for example when the window is reused for
// another annotation; assigning a field alone does not change what is shown.
void AnnotateVideoHelperWindow::setupUI() {
  showStart();
  showEnd();
  // The range goes in before the values, so that the knobs are placed on the new movie's scale and
  // not on the previous one's.
  rangeSlider_->setMinValue(startTimeVideo);
  rangeSlider_->setMaxValue(endTimeVideo);
  // Both knobs together: an annotation beginning after the slider's old
  // second value keeps its begin.
  rangeSlider_->setValues(startTimeAnnotation, endTimeAnnotation);
}

void AnnotateVideoHelperWindow::report() {
  // Without a delegate the window still works, but its changes stay in the fields.
  if (delegate_)
    delegate_->annotateVideoStartTime_endTime_graphicIndex(startTimeAnnotation, endTimeAnnotation,
                                                           graphicIndex);
}

void AnnotateVideoHelperWindow::btnIncrementStartTimeDidClicked() {
  // The begin may move up to the end but is not stepped once it is there: with 3 and 5 two clicks
  // give 4 and 5, and a third does nothing and reports nothing.
  if (!(startTimeAnnotation < endTimeAnnotation))
    return;
  startTimeAnnotation += 1.0;
  report();
  showStart();
  // Only the first knob is moved, as the end has not changed.
  rangeSlider_->setFirstValue(startTimeAnnotation);
}

void AnnotateVideoHelperWindow::btnIncrementEndTimeDidClicked() {
  // The upper limit is the movie's end, not the annotation's begin: in a 10 second movie an end of
  // 9 steps to 10 and then stays.
  if (!(endTimeAnnotation < endTimeVideo))
    return;
  endTimeAnnotation += 1.0;
  report();
  showEnd();
  rangeSlider_->setSecondValue(endTimeAnnotation);
}

void AnnotateVideoHelperWindow::btnDecrementStartTimeDidClicked() {
  // The lower limit is startTimeVideo: with a movie starting at 0, a begin of 1 steps to 0 and
  // further clicks are ignored.
  if (!(startTimeAnnotation > startTimeVideo))
    return;
  startTimeAnnotation -= 1.0;
  report();
  showStart();
  rangeSlider_->setFirstValue(startTimeAnnotation);
}

void AnnotateVideoHelperWindow::btnDecrementEndTimeDidClicked() {
  // The end may come down to the begin but is not stepped from there: with 4 and 5 one click gives
  // 4 and 4, the next does nothing.
  if (!(endTimeAnnotation > startTimeAnnotation))
    return;
  endTimeAnnotation -= 1.0;
  report();
  showEnd();
  rangeSlider_->setSecondValue(endTimeAnnotation);
}

void AnnotateVideoHelperWindow::sliderChanged(double first, double second) {
  // Both values are taken as the slider gives them, fractions included, whichever knob moved. The
  // knobs are not set again, since they already stand there.
  startTimeAnnotation = first;
  endTimeAnnotation = second;
  showStart();
  showEnd();
  report();
}

void AnnotateVideoHelperWindow::btnClose() {
  close();
}

} // namespace output::video
