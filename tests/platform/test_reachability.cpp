// Reachability from NetworkManager's state, and the interface poll where
// NetworkManager cannot tell.
#include "platform/Reachability.h"


#include <gtest/gtest.h>

namespace {

using Status = platform::Reachability::Status;

TEST(Reachability, NetworkManagerStates) {
  const struct {
    uint state;
    Status status;
  } cases[] = {
      {0, Status::Unknown},       {10, Status::Unknown},   {20, Status::NotReachable},
      {30, Status::NotReachable}, {40, Status::Unknown},   {50, Status::LocalOnly},
      {60, Status::LocalOnly},    {70, Status::Reachable}, {99, Status::Unknown},
  };
  for (const auto &c : cases)
    EXPECT_EQ(platform::Reachability::fromNetworkManagerState(c.state), c.status) << c.state;
}

TEST(Reachability, AlwaysEndsWithAnAnswer) {
  // NetworkManager's answer, or the poll's when it is not there or its
  // state cannot tell: never Unknown once started, and said once.
  platform::Reachability reachability;
  int said = 0;
  QObject::connect(&reachability, &platform::Reachability::reachabilityChanged,
                   [&](Status) { ++said; });
  reachability.startNotifier();
  EXPECT_NE(reachability.currentStatus(), Status::Unknown);
  EXPECT_EQ(said, 1);
  reachability.startNotifier(); // a second start changes nothing
  EXPECT_EQ(said, 1);
}

} // namespace
