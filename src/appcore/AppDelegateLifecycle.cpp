// The application object's part in start-up and shutdown: missing settings,
// capture devices, reachability, the first account-data answer.
#include "appcore/AppDelegate.h"

#include "platform/Dispatch.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QWidget>

void AppDelegate::setUpNewPreferenceKeys() {
  for (const settings::Entry &entry : settings::preferenceEntries)
    if (!entry.isStored()) // existing entries keep their value, whatever it is
      entry.set(entry.fallback != 0);
}

void AppDelegate::refreshDevices() {
  devicesArray = deviceLister_ ? deviceLister_() : QList<platform::CaptureDevice>{};
  SetStatusBar();
}

void AppDelegate::reachabilityChanged(ReachabilityStatus status) {
  switch (status) {
  case ReachabilityStatus::NotReachable:
    isReachable = false;
    break;
  case ReachabilityStatus::ReachableViaWiFi:
  case ReachabilityStatus::ReachableViaWWAN:
    isReachable = true;
    break;
  case ReachabilityStatus::Other:
    break;
  }
}

bool AppDelegate::isRecordingWindowShown() const {
  for (RecordingWindow *w : {iScreenRecordingWindowController, iCamRecordingWindow})
    if (w && w->window() && w->window()->isVisible())
      return true;
  return false;
}

void AppDelegate::checkForResponse() {
  if (!isReadyToUse) {
    platform::dispatchMainAfter(
        1000, this, [this] { showLoginCompletionPopOverWithMessage("Korvel is ready to use."); });
    isReadyToUse = true;
  }
  if (isRecordingWindowShown())
    return; // the menu is not rebuilt under a running recording
  SetStatusBar();
}

void AppDelegate::appearanceModeChanged() {
  SetStatusBar();
}

void AppDelegate::applicationWillTerminate() {
  iAppWillTerminate = true;
}

void AppDelegate::menuWillOpen() {
  closePopover();
}
