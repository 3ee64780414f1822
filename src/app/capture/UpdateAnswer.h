#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

class CaptureController;

// What the program does with the service's version answer: remember the
// newest version, decide whether an update is forced, show the update alert,
// start the download and quit when it is complete; and log in again
// silently when the check failed.
class UpdateAnswer {
public:
  explicit UpdateAnswer(CaptureController &road) : road_(road) {}

  void checkForUpdateResponse(const std::optional<QVariantMap> &userInfo);
  // The update alert ("Download" 1, "Cancel" 0); ends in alertEnded.
  void showAlert();
  void alertEnded(int code);
  void downloadComplete();
  void downloadFailed(const QString &error);

  // Numeric comparison of dotted versions: runs of digits compare as
  // numbers (1.10 is newer than 1.9).
  static bool isNewerVersion(const QString &current, const QString &available);

private:
  CaptureController &road_;
};
