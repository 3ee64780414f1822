#pragma once

#include "output/UploadRoad.h"

#include <QObject>

#include <memory>

namespace platform::media {
class MediaJob;
}

// The upload road of this program: the gates every upload passes (signed
// in, no other upload window, network reachable), the MPEG-4 conversion of
// a movie that is not an MP4 file, then the single-capture upload window.
class SharingUploadRoad : public QObject, public OutputUploadRoad {
  Q_OBJECT
public:
  explicit SharingUploadRoad(QObject *parent = nullptr);
  ~SharingUploadRoad() override;

  bool passGates(QWidget *parent) override;
  bool uploadFile(const QString &path, const UploadRequestInfo &info, QWidget *parent) override;
  bool isUploading() const override;

  // Whether the file is a movie that is converted to MPEG-4 before upload.
  static bool needsMp4Conversion(const QString &path);
  // A conversion is running.
  bool isConverting() const { return converting_ != nullptr; }

  // The road, the upload window, the link window and the confirmation
  // notice: installed once at start-up (the hub's factories and the road).
  static void install();
  // Takes them out again (the launch's teardown, tests).
  static void uninstall();

private:
  bool openUploadWindow(const QString &path, const UploadRequestInfo &info);
  void convertThenUpload(const QString &path, const UploadRequestInfo &info, QWidget *parent);

  std::shared_ptr<platform::media::MediaJob> converting_;
  QWidget *conversionNote_ = nullptr;
};
