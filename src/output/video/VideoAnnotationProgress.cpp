/*
 * Drives one progress bar through two states: begin() sets the running indicator and shows the
 * window, and the first setFraction() call after that switches the bar to a measured range. Since
 * begin() resets the bar, the same window can serve one job after another.
 */
#include "output/video/VideoAnnotationProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// CustomizeWindowHint with only the title hint gives a title bar without a close button.
VideoAnnotationProgress::VideoAnnotationProgress(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("Korvel"));
  progressLabel_ = new QLabel(QStringLiteral("Processing video, please wait..."), this);
  progressLabel_->setAlignment(Qt::AlignCenter);
  progressView_ = new QProgressBar(this);
  progressView_->setTextVisible(false);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->addWidget(progressLabel_);
  layout->addWidget(progressView_);
  setFixedSize(320, 100);
}

void VideoAnnotationProgress::begin() {
  progressView_->setRange(0, 0); // indeterminate until the work reports
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
}

void VideoAnnotationProgress::end() {
  close();
}

void VideoAnnotationProgress::setFraction(double fraction) {
  // A maximum of 0 is the state begin() leaves, so the range is switched once per run. A fraction
  // of 0.4567 then becomes 457 of 1000.
  if (progressView_->maximum() == 0)
    progressView_->setRange(0, 1000);
  progressView_->setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000)));
}
