#include "platform/Keychain.h"
#include "support/InMemoryKeychain.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The same contract for the real keyring and the in-memory stand-in.
void roundTrip(platform::Keychain &keychain) {
  const QString service = QStringLiteral("org.korvel.Korvel.test");
  ASSERT_TRUE(keychain.remove(service, "k")) << keychain.lastError().toStdString();
  EXPECT_FALSE(keychain.read(service, "k").has_value());
  ASSERT_TRUE(keychain.write(service, "k", QStringLiteral("pä$$ word")))
      << keychain.lastError().toStdString();
  EXPECT_EQ(keychain.read(service, "k").value_or("?"), QStringLiteral("pä$$ word"));
  ASSERT_TRUE(keychain.write(service, "k", "second"));
  EXPECT_EQ(keychain.read(service, "k").value_or("?"), "second");
  EXPECT_FALSE(keychain.read(service, "other").has_value());
  ASSERT_TRUE(keychain.remove(service, "k"));
  EXPECT_FALSE(keychain.read(service, "k").has_value());
  EXPECT_TRUE(keychain.remove(service, "k")) << "removing a missing entry is fine";
}

TEST(Keychain, InMemoryRoundTrip) {
  platform::InMemoryKeychain keychain;
  roundTrip(keychain);
}

TEST(Keychain, SecretServiceRoundTrip) {
  if (qEnvironmentVariable("KORVEL_KEYRING_AVAILABLE") != QLatin1String("1"))
    GTEST_SKIP() << "no keyring daemon in this environment";
  platform::SecretServiceKeychain keychain;
  roundTrip(keychain);
}

// The keyring's module comes on the first call. One that cannot be loaded,
// or a module of another kind, fails every call with the reason, never the
// secret, and is tried again on the next call.
TEST(Keychain, AModuleThatCannotBeLoadedFailsEachCallWithTheReason) {
  testing_support::ScopedEnv chosen("KORVEL_KEYCHAIN_MODULE", {});
  const struct {
    QByteArray module;
    const char *reason;
  } cases[] = {
      {"/nonexistent/korvel_keychain.so", "korvel_keychain.so"},
      {qgetenv("KORVEL_MEDIA_MODULE"), "is not the keychain module"},
  };
  platform::SecretServiceKeychain keychain;
  for (const auto &c : cases) {
    chosen.set(c.module);
    EXPECT_FALSE(keychain.write("org.korvel.Korvel.test", "k", "hunter2-secret"));
    EXPECT_TRUE(keychain.lastError().contains(c.reason)) << keychain.lastError().toStdString();
    EXPECT_FALSE(keychain.lastError().contains("hunter2-secret"));
    EXPECT_FALSE(keychain.read("org.korvel.Korvel.test", "k").has_value());
    EXPECT_FALSE(keychain.remove("org.korvel.Korvel.test", "k"));
    EXPECT_TRUE(keychain.lastError().contains(c.reason)) << keychain.lastError().toStdString();
  }
}

} // namespace
