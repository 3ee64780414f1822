#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The small progress window of the editor's long output steps (the
// annotated movie export, the GIF/MP4 maker). It is application-modal
// while shown but never runs an event loop of its own: the caller shows it,
// goes back to the event loop, and closes it when the work ends.
class VideoAnnotationProgress : public QWidget {
  Q_OBJECT
public:
  explicit VideoAnnotationProgress(QWidget *parent = nullptr);

  QProgressBar *progressView() const { return progressView_; }
  QLabel *progressLabel() const { return progressLabel_; }

  void begin(); // shown, modal, indicator running
  void end();   // closed
  // A fraction 0..1 once the work reports one (the indicator was running
  // until then).
  void setFraction(double fraction);

private:
  QProgressBar *progressView_ = nullptr;
  QLabel *progressLabel_ = nullptr;
};
