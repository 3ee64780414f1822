#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
namespace platform {
struct Notification;
}

// The upload progress panel: a label, a cancel button and a bar fed by the
// notification "GOT_UPLOAD_PERCENTAGE" (userInfo "PERCENTAGE").
class ProgressIndicatorView : public QWidget {
  Q_OBJECT
public:
  explicit ProgressIndicatorView(QWidget *parent = nullptr);
  ~ProgressIndicatorView() override;

  void UpdatePercenteage(const platform::Notification &notification);
  // Stores the percent (not clamped) and redraws at once.
  void SetPercenteageUpload(int percent);
  int iCurrent() const { return current_; }

  QLabel *iLabel() const { return label_; }
  QPushButton *iCancleUpload() const { return cancel_; }
  QWidget *iProgressView() const { return progressArea_; }
  // The part of the bar area painted in the accent colour.
  QRectF barRect() const;

  // The cancel button: the owner dismisses the window; no upload is stopped.
  void CancelUpload();

signals:
  void cancelRequested();

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QLabel *label_;
  QPushButton *cancel_;
  QWidget *progressArea_;
  int current_ = 0;
};

// The window around a ProgressIndicatorView; cancelRequested() asks its
// owner to close and release it.
class ProgressIndicatorWindow : public QWidget {
  Q_OBJECT
public:
  explicit ProgressIndicatorWindow(QWidget *parent = nullptr);
  ProgressIndicatorView *progressView() const { return view_; }

signals:
  void cancelRequested();

private:
  ProgressIndicatorView *view_;
};
