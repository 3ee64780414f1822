#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class CustomActivityIndicator;

// A rounded, translucent grey overlay with a spinner and a small
// percentage label, shown over a form while a request runs. Hidden at first.
class WaitIndicatorView : public QWidget {
  Q_OBJECT
public:
  explicit WaitIndicatorView(QWidget *parent = nullptr);

  // Shows the overlay and starts the spinner; keepText false empties the
  // label first.
  void ShowIndicatorWithText(bool keepText);
  void HideIndicator();
  // The label shows text followed by "%".
  void SetText(const QString &text);
  void SetColor(const QColor &color);

  // A drawn spinner over the whole overlay, instead of the small one.
  void CreateAndStartActivityIndicator();
  void StopActivityIndicator();

  QLabel *iTextField() const { return label_; }
  CustomActivityIndicator *iProgressIndicator() const { return spinner_; }
  CustomActivityIndicator *iActivityIndicator() const { return activity_; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void placeLabel();
  QLabel *label_ = nullptr;
  CustomActivityIndicator *spinner_ = nullptr;
  QPointer<CustomActivityIndicator> activity_;
};
