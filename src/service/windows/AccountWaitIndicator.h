#pragma once

#include "ui/CustomActivityIndicator.h" // WaitIndicatorView keeps a QPointer to one
#include "ui/WaitIndicatorView.h"

// The wait indicator of the account windows: the UI kit's overlay, kept
// centred on the form it covers.
class AccountWaitIndicator : public WaitIndicatorView {
  Q_OBJECT
public:
  explicit AccountWaitIndicator(QWidget *form);

  void showIndicator() { ShowIndicatorWithText(false); }
  void hideIndicator() { HideIndicator(); }
  bool isShowing() const { return !isHidden(); }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void centre();
};
