/*
 * Describes capture devices whose input is an FFmpeg lavfi graph, so no hardware is needed. The
 * constructor lists only the working pair; a test puts a broken one in through the setters. A
 * microphone carries its input with it, while a camera's is built by cameraInput from its id and
 * the size asked for.
 */
#include "FakeDevices.h"

using namespace recording;

FakeDeviceCatalog::FakeDeviceCatalog() {
  cameras_ = {fakeCamera()};
  microphones_ = {sineMicrophone()};
}

CameraInfo FakeDeviceCatalog::fakeCamera() {
  CameraInfo c;
  c.id = "fake:testsrc2";
  c.name = "Fake Camera";
  c.modelId = "lavfi";
  c.formats = {{QSize(1920, 1080), 30}, {QSize(1280, 720), 30}, {QSize(640, 480), 30}};
  return c;
}

CameraInfo FakeDeviceCatalog::brokenCamera() {
  CameraInfo c = fakeCamera();
  c.id = "fake:broken";
  c.name = "Unplugged Camera";
  return c;
}

AudioInputInfo FakeDeviceCatalog::sineMicrophone() {
  return {"fake:sine",
          "Fake Microphone",
          {"lavfi", "sine=frequency=440:sample_rate=48000,arealtime", {}}};
}

AudioInputInfo FakeDeviceCatalog::brokenMicrophone() {
  return {"fake:broken", "Unplugged Microphone", {"lavfi", "nosuchsource", {}}};
}

MediaInput FakeDeviceCatalog::cameraInput(const CameraInfo &camera, const QSize &size) {
  if (camera.id == "fake:broken")
    return {"lavfi", "nosuchsource", {}};
  // An invalid size falls back to the camera's largest: 1920x1080 for the fake one. The realtime
  // filter holds frames to the clock, as lavfi would otherwise deliver them as fast as they are
  // read.
  const QSize s = size.isValid() ? size : camera.largestSize();
  return {
      "lavfi", QString("testsrc2=size=%1x%2:rate=30,realtime").arg(s.width()).arg(s.height()), {}};
}
