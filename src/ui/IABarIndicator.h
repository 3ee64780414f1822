#pragma once

#include <QString>
#include <QWidget>

// A horizontal bar that fills with an orange gradient and, when asked,
// writes "Waiting...", the percentage, "Uploaded" / "Failed", or a fixed
// text of the caller's.
class IABarIndicator : public QWidget {
  Q_OBJECT
public:
  explicit IABarIndicator(QWidget *parent = nullptr);

  // The filled fraction, 0 to 1; redraws.
  void setProgressValue(float fraction);
  float progressValue() const { return progress_; }

  // Plain setters: they do not redraw by themselves.
  void setIsTextNeeded(bool needed) { textNeeded_ = needed; }
  bool isTextNeeded() const { return textNeeded_; }
  void setIAttachmentPostingStatus(int status) { postingStatus_ = status; }
  int iAttachmentPostingStatus() const { return postingStatus_; }
  void setTextToBeDrawn(const QString &text) { fixedText_ = text; }
  QString textToBeDrawn() const { return fixedText_; }

  // What the next drawing shows (for the drawing and its tests).
  QString statusText() const;
  bool drawsBorder() const;
  QRectF filledRect(const QRectF &bounds) const;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  float progress_ = 0;
  bool textNeeded_ = false;
  int postingStatus_ = 0;
  QString fixedText_;
};
