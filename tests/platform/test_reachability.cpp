// Reachability from NetworkManager's state, and the interface poll where
// NetworkManager cannot tell.
#include "platform/Reachability.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using Status = platform::Reachability::Status;

TEST(Reachability, NetworkManagerStates) {
  // The mapping is no simple threshold: 40 lies between states with a definite status and still
  // gives Unknown, as does 99 beyond the last of them.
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

TEST(Reachability, OnlyAddressesBeyondTheMachineAndItsLinkCount) {
  const struct {
    int family;
    const char *address;
    bool routable;
  } cases[] = {
      {AF_INET, "192.168.1.20", true}, {AF_INET, "10.0.0.1", true},
      {AF_INET, "8.8.8.8", true},      {AF_INET, "127.0.0.1", false},
      {AF_INET, "127.10.0.3", false},  {AF_INET, "169.254.7.1", false},
      {AF_INET, "169.253.7.1", true},  {AF_INET, "0.0.0.0", false},
      {AF_INET6, "2001:db8::1", true}, {AF_INET6, "fd00::5", true},
      {AF_INET6, "::1", false},        {AF_INET6, "fe80::1", false},
      {AF_INET6, "::", false},         {AF_INET6, "::ffff:192.168.1.2", true},
  };
  for (const auto &c : cases) {
    // Large enough and suitably aligned for either family, and zeroed so that the fields not set
    // below are defined.
    sockaddr_storage storage{};
    auto *address = reinterpret_cast<sockaddr *>(&storage);
    address->sa_family = sa_family_t(c.family);
    // inet_pton() writes the bare address, 4 bytes or 16, which sits at a different place in each
    // family's structure.
    void *bytes = c.family == AF_INET
                      ? static_cast<void *>(&reinterpret_cast<sockaddr_in *>(&storage)->sin_addr)
                      : static_cast<void *>(&reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_addr);
    ASSERT_EQ(inet_pton(c.family, c.address, bytes), 1) << c.address;
    EXPECT_EQ(platform::Reachability::isRoutableAddress(address), c.routable) << c.address;
  }
  sockaddr link{};
  // A link-layer address belongs to neither IP family, so it must be turned down without being
  // read as one.
  link.sa_family = AF_PACKET;
  EXPECT_FALSE(platform::Reachability::isRoutableAddress(&link));
  EXPECT_FALSE(platform::Reachability::isRoutableAddress(nullptr));
}

TEST(Reachability, AlwaysEndsWithAnAnswer) {
  // NetworkManager's answer, or the poll's when it is not there or its
  // state cannot tell: never Unknown once started, and said once.
  platform::Reachability reachability;
  int said = 0;
  QObject::connect(&reachability, &platform::Reachability::reachabilityChanged,
                   [&](Status) { ++said; });
  reachability.startNotifier();
  // No events are processed after the start, so both the status and its signal must be there when
  // startNotifier() returns.
  EXPECT_NE(reachability.currentStatus(), Status::Unknown);
  EXPECT_EQ(said, 1);
  reachability.startNotifier(); // a second start changes nothing
  EXPECT_EQ(said, 1);
}

} // namespace
