// The camera list: only nodes that answer the V4L2 queries as capture
// devices are cameras, and a node that comes or goes is announced.
#include "platform/CaptureDevices.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(CaptureDevices, NodesThatAreNotCaptureDevicesAreNotCameras) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A plain file and a character device that knows no V4L2, both named
  // like cameras, and a real file of another name.
  QFile plain(dir.filePath("video0"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("video1")));
  QFile other(dir.filePath("audio0"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();
  EXPECT_TRUE(platform::CaptureDevices::videoDevicesIn(dir.path()).isEmpty());
  EXPECT_TRUE(platform::CaptureDevices::videoDevicesIn(dir.filePath("missing")).isEmpty());
}

TEST(CaptureDevices, ANodeAddedOrRemovedIsAnnounced) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  platform::CaptureDevices devices(nullptr, dir.path());
  QSignalSpy changed(&devices, &platform::CaptureDevices::devicesChanged);
  QFile node(dir.filePath("video4"));
  ASSERT_TRUE(node.open(QIODevice::WriteOnly));
  node.close();
  ASSERT_TRUE(testing_support::waitUntil([&] { return changed.count() == 1; }));
  ASSERT_TRUE(node.remove());
  EXPECT_TRUE(testing_support::waitUntil([&] { return changed.count() == 2; }));
}

} // namespace
