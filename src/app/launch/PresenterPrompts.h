#pragma once

#include "app/capture/CapturePrompts.h"

// The capture road's questions as the platform presenters' alerts: they
// return at once and answer later, and tests answer them with a
// Presenters::TestResponder.
class PresenterPrompts : public CapturePrompts {
public:
  void askSaveCapture(Answer answer) override;
  void showUpdateAvailable(const QString &version, Answer answer) override;
  void showScreenAccess(Answer answer) override;
  void showError(const QString &message) override;
};
