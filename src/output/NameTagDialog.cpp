/*
 * Keeps one replaceable opener function and forwards each dialog request to it, testing first that
 * it is set.
 */
#include "output/NameTagDialog.h"

#include "appcore/AppDelegate.h"

#include <QCoreApplication>

namespace NameTagDialog {

namespace {
Opener &installed() {
  static Opener opener;
  return opener;
}
} // namespace

void setOpener(Opener opener) {
  installed() = std::move(opener);
}

bool hasOpener() {
  return bool(installed());
}

void open(const Request &request) {
  // Calling an empty std::function would throw, so this test comes first.
  if (!installed()) {
    AppDelegate::getAppDelegate()->ShowAlertWindowController(QCoreApplication::translate(
        "NameTagDialog", "The name and tags dialog is not available yet."));
    return;
  }
  installed()(request);
}

} // namespace NameTagDialog
