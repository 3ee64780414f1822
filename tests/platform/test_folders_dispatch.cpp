#include "platform/Dispatch.h"
#include "platform/Folders.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <vector>

namespace Folders = platform::Folders;

TEST(Folders, PrivateTempIsUserOnlyAndFilesAreUnique) {
  const QString dir = Folders::privateTemp();
  ASSERT_FALSE(dir.isEmpty());
  EXPECT_EQ(QFileInfo(dir).permissions() & 0x0077, 0); // no group/other bits
  const QString a = Folders::makeUniqueTempFile("Korvel", ".png");
  const QString b = Folders::makeUniqueTempFile("Korvel", ".png");
  ASSERT_FALSE(a.isEmpty());
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.startsWith(dir + "/Korvel") && a.endsWith(".png"));
  EXPECT_EQ(QFileInfo(a).permissions() & 0x0077, 0);
}

TEST(Folders, UserFoldersSitUnderTheTestHome) {
  const QString home = testing_support::testHome();
  for (const QString &p : {Folders::applicationSupport(), Folders::documents(),
                           Folders::downloads(), Folders::configFolder(), Folders::caches()})
    EXPECT_TRUE(p.startsWith(home)) << p.toStdString();
  EXPECT_TRUE(Folders::applicationSupport().endsWith("/org.korvel.Korvel"));
  EXPECT_TRUE(Folders::documents().endsWith("/Documents/Korvel"));
  EXPECT_TRUE(Folders::downloads().endsWith("/Downloads/Korvel"));
}

TEST(Dispatch, SerialQueueRunsInOrderAndHandsResultsToMain) {
  platform::SerialQueue q;
  std::vector<int> order;
  std::vector<int> onMain;
  for (int i = 0; i < 20; ++i)
    q.async<int>(
        [i, &order] {
          order.push_back(i);
          return i * 2;
        },
        [&onMain](int v) {
          EXPECT_TRUE(platform::isMainThread());
          onMain.push_back(v);
        });
  q.waitForDone();
  ASSERT_TRUE(testing_support::waitUntil([&] { return onMain.size() == 20; }));
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(order[i], i);
    EXPECT_EQ(onMain[i], i * 2);
  }
}
