#pragma once

#include <QtPlugin>

// The single-file upload window as the window hub holds it. The sharing
// library implements it on its window controller; the hub takes for its
// upload window only a widget that implements it, so the window the hub
// dismisses can always stop its upload.
class UploadWindow {
public:
  virtual ~UploadWindow() = default;
  // Stops the window's own upload item if one is under way: its transfer
  // ends and it leaves the upload manager's list now, and whoever handed
  // the file over hears that it was not stored. The window stays open; an
  // upload that has ended is left as it is.
  virtual void cancelUploadItem() = 0;
};

#define KorvelUploadWindow_iid "org.korvel.UploadWindow/1"
Q_DECLARE_INTERFACE(UploadWindow, KorvelUploadWindow_iid)
