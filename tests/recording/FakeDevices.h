#pragma once

#include "recording/DeviceCatalog.h"

// Cameras and microphones made of FFmpeg test sources: "Fake Camera" shows
// lavfi's testsrc2 at the chosen size (1920x1080, 1280x720 or 640x480), the
// microphone plays a 440 Hz sine. A camera whose input cannot open is there
// too, for failures.
class FakeDeviceCatalog : public recording::DeviceCatalog {
public:
  FakeDeviceCatalog();
  QList<recording::CameraInfo> cameras() override { return cameras_; }
  QList<recording::AudioInputInfo> microphones() override { return microphones_; }
  recording::AudioInputInfo defaultMicrophone() override { return microphones_.value(0); }
  recording::MediaInput cameraInput(const recording::CameraInfo &camera,
                                    const QSize &size) override;

  void setCameras(const QList<recording::CameraInfo> &c) {
    cameras_ = c;
    emit devicesChanged();
  }
  void setMicrophones(const QList<recording::AudioInputInfo> &m) {
    microphones_ = m;
    emit devicesChanged();
  }

  static recording::CameraInfo fakeCamera();
  static recording::CameraInfo brokenCamera();
  static recording::AudioInputInfo sineMicrophone();
  static recording::AudioInputInfo brokenMicrophone();

private:
  QList<recording::CameraInfo> cameras_;
  QList<recording::AudioInputInfo> microphones_;
};
