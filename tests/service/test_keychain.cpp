#include "platform/Keychain.h"
#include "support/InMemoryKeychain.h"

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

} // namespace
