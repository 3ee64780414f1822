#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

class CaptureController;

// What the program does with the service's version answer: remember the
// newest version, decide whether an update is forced, show the update alert,
// start the download and quit when it is complete; and sign in again
// silently when the check failed.
class UpdateAnswer {
public:
  explicit UpdateAnswer(CaptureController &road) : road_(road) {}

  void checkForUpdateResponse(const std::optional<QVariantMap> &userInfo);
  // The update alert ("Download" 1, "Cancel" 0) for the pending forced
  // update; ends in alertEnded.
  void showAlert();
  // The same alert for the installer the answer offers.
  void showAlert(const QUrl &installer);
  void alertEnded(int code); // the pending forced update's installer
  void alertEnded(int code, const QUrl &installer);
  void downloadComplete();
  void downloadFailed(const QString &error);

  // Numeric comparison of dotted versions: runs of digits compare as
  // numbers (1.10 is newer than 1.9).
  static bool isNewerVersion(const QString &current, const QString &available);

private:
  CaptureController &road_;
};
