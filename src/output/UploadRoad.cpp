/*
 * Holds the one road that uploads go through, with a fallback that refuses every upload while none
 * is installed, so callers of get() need no null test.
 */
#include "output/UploadRoad.h"

#include "appcore/AppDelegate.h"

#include <QCoreApplication>

namespace {

// The road of a build without the sharing library: says so.
class UnavailableRoad : public OutputUploadRoad {
public:
  bool passGates(QWidget *) override {
    tell();
    return false;
  }
  bool uploadFile(const QString &, const UploadRequestInfo &, QWidget *) override {
    tell();
    return false;
  }
  bool isUploading() const override { return false; }

private:
  static void tell() {
    AppDelegate::getAppDelegate()->ShowAlertWindowController(QCoreApplication::translate(
        "UploadRoad", "Uploading to Korvel is not available yet. Your file was kept."));
  }
};

OutputUploadRoad *installedRoad = nullptr;

} // namespace

namespace UploadRoad {

// Only the pointer is kept and nothing here deletes it, so the road must outlive its use; nullptr
// brings the fallback back.
void install(OutputUploadRoad *road) {
  installedRoad = road;
}

OutputUploadRoad &get() {
  static UnavailableRoad unavailable;
  return installedRoad ? *installedRoad : unavailable;
}

bool isInstalled() {
  return installedRoad != nullptr;
}

} // namespace UploadRoad
