#pragma once

#include "output/UploadRoad.h"

#include <QList>
#include <QPair>
#include <QString>

namespace testing_support {

// The upload road as the sharing library installs it, for as long as this
// lives: every gate passes, and each upload is recorded with the file and
// the user's choices it was started with. No upload ever ends.
class RecordingUploadRoad : public OutputUploadRoad {
public:
  RecordingUploadRoad() { UploadRoad::install(this); }
  ~RecordingUploadRoad() override { UploadRoad::install(nullptr); }
  bool passGates(QWidget *) override { return true; }
  bool uploadFile(const QString &path, const UploadRequestInfo &info, QWidget *) override {
    uploads << qMakePair(path, info.request);
    return true;
  }
  bool isUploading() const override { return false; }

  QList<QPair<QString, OutputUploadRequest>> uploads;
};

} // namespace testing_support
