/*
 * Checks the text codecs, the notification helpers and the rules for persistent service settings.
 * The codec, notification and port-following tests call static or free functions directly, while
 * the ProviderState tests run against one shared provider whose state lies in three places: user
 * defaults, an in-memory app cache and a keychain replaced for the test. That provider reads saved
 * state while it starts, so a test that seeds defaults for startup has to reset the shared
 * instance and fetch it again. The password test follows one value through all three places.
 */
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "platform/crypto/Aes256.h"
#include "service/Base64.h"
#include "service/KorvelServiceProvider.h"
#include "service/QXExtensions.h"
#include "service/ServiceSettings.h"
#include "support/InMemoryKeychain.h"
#include "support/ServiceTestAccess.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

struct Vector {
  const char *plain;
  const char *encoded;
};

TEST(Base64, MatchesRfc4648Vectors) {
  const Vector vectors[] = {{"", ""},
                            {"f", "Zg=="},
                            {"fo", "Zm8="},
                            {"foo", "Zm9v"},
                            {"foob", "Zm9vYg=="},
                            {"fooba", "Zm9vYmE="},
                            {"foobar", "Zm9vYmFy"}};
  for (const auto &v : vectors) {
    EXPECT_EQ(Base64::encode(QByteArray(v.plain)), QString::fromLatin1(v.encoded)) << v.plain;
    EXPECT_EQ(Base64::decode(QString::fromLatin1(v.encoded)).value(), QByteArray(v.plain));
  }
  // Covers byte values the text vectors miss, such as 0x00 and those above 0x7f, with Qt's encoder
  // as the reference. 256 bytes are 85 groups of three plus one, so the text ends in two padding
  // signs.
  const QByteArray all = [] {
    QByteArray b;
    for (int i = 0; i < 256; ++i)
      b.append(char(i));
    return b;
  }();
  EXPECT_EQ(Base64::encode(all), QString::fromLatin1(all.toBase64()));
}

TEST(Base64, LenientDecodeRules) {
  EXPECT_FALSE(Base64::decode("Zm9vY").has_value()) << "length not a multiple of 4";
  // Four characters stand for three bytes, less one for each padding sign: 3 - 2 = 1 here and 3 -
  // 1 = 2 on the next line.
  EXPECT_EQ(Base64::decode("QQ==").value().size(), 1);
  EXPECT_EQ(Base64::decode("QUI=").value().size(), 2);
  // Characters outside the alphabet count as zero bits.
  EXPECT_EQ(Base64::decode("A*A=").value(), Base64::decode("AAA=").value());
  EXPECT_FALSE(Base64::decodeString(QStringLiteral("Zm9é")).has_value()) << "non-ASCII input";
  EXPECT_FALSE(Base64::decodeString("/w==").has_value()) << "0xff is not UTF-8";
  EXPECT_EQ(Base64::decodeString("w6k=").value(), QStringLiteral("é"));
}

TEST(QXExtensions, PostsValueAndEmptyUserInfoForNothing) {
  QObject receiver, sender;
  QList<platform::Notification> got;
  QXExtensions::registerNotification_withSelector(
      &receiver, "QX_TEST", [&](const platform::Notification &n) { got << n; });
  QXExtensions::postNotification_withValue(&sender, "QX_TEST", 42);
  QXExtensions::postNotification_withValue(&sender, "QX_TEST", QVariant());
  QXExtensions::unregisterNotification(&receiver, "QX_TEST");
  QXExtensions::postNotification_withValue(&sender, "QX_TEST", 1);
  // Checked with no event loop run in between, so delivery has to happen inside the post call.
  // ASSERT stops here because the lines below index the list.
  ASSERT_EQ(got.size(), 2);
  EXPECT_EQ(got[0].object, &sender);
  EXPECT_EQ(QXExtensions::valueFromQXNotification(got[0]).toInt(), 42);
  EXPECT_TRUE(got[1].userInfo.isEmpty());
  EXPECT_FALSE(QXExtensions::valueFromQXNotification(got[1]).isValid());
}

TEST(Aes256, RoundTripAndEmptyTextIsOneBlock) {
  const QString key = ServiceSettings::passwordKey();
  const QString empty = platform::crypto::encryptStringToBase64("", key);
  // Padding turns empty text into one 16-byte block, and Base64 writes 16 bytes as six groups of
  // four characters, which makes 24.
  EXPECT_EQ(empty.size(), 24);
  EXPECT_EQ(platform::crypto::decryptStringFromBase64(empty, key).value(), QString());
  const QString enc = platform::crypto::encryptStringToBase64(QStringLiteral("pässwörd"), key);
  EXPECT_EQ(platform::crypto::decryptStringFromBase64(enc, key).value(),
            QStringLiteral("pässwörd"));
  EXPECT_FALSE(platform::crypto::decryptStringFromBase64(enc, "another key").has_value());
}

class ProviderState : public ::testing::Test {
protected:
  // The keychain is replaced and the defaults are cleared before the provider is created, since it
  // reads stored values as it starts. Creating it first would let state from an earlier test in.
  void SetUp() override {
    platform::Keychain::setShared(std::make_unique<platform::InMemoryKeychain>());
    for (const char *k :
         {"Prefrence_Settings", "_setting_dict", "DOMAIN", "session_id", "UserID",
          "MANUAL_LOGOUT_STATUS", "is_first_login", "DEVICE_UDID", "base64_Password"})
      platform::UserDefaults::standard().remove(k);
    KorvelServiceProviderTestAccess::resetSharedInstance();
    p = KorvelServiceProvider::sharedInstance();
  }
  void TearDown() override {
    KorvelServiceProviderTestAccess::resetSharedInstance();
    platform::Keychain::setShared(nullptr);
  }
  KorvelServiceProvider *p = nullptr;
};

TEST_F(ProviderState, FreshInstallationDefaults) {
  // Has to come before the first GetPrefrenceSettings call, which writes the defaults to storage
  // as a side effect; the same key is present afterwards.
  EXPECT_FALSE(platform::UserDefaults::standard().contains("Prefrence_Settings"));
  const QVariantMap settings = p->GetPrefrenceSettings();
  EXPECT_EQ(settings.value("LogInfoKey").toInt(), 1);
  EXPECT_EQ(settings.value("IncludeInfoKey").toInt(), 0);
  EXPECT_EQ(settings.value("AutoCopyClipboardKey").toInt(), 1);
  EXPECT_TRUE(platform::UserDefaults::standard().contains("Prefrence_Settings"));
  EXPECT_TRUE(p->GetManualLogoutStatus());
  EXPECT_FALSE(p->getFirstTimeLogin());
  EXPECT_FALSE(p->GetServerURL().has_value());
  EXPECT_EQ(p->GetSessionCookie(), "(null); path=/");

  // Remember me starts on, in memory only; a stored choice is kept.
  EXPECT_EQ(p->GetObjectFromAppCacheForKey("REMEMBER ME"), "YES");
  EXPECT_FALSE(platform::UserDefaults::standard().contains("_setting_dict"));
  platform::UserDefaults::standard().setValue("_setting_dict", QVariantMap{{"REMEMBER ME", "NO"}});
  KorvelServiceProviderTestAccess::resetSharedInstance();
  EXPECT_EQ(KorvelServiceProvider::sharedInstance()->GetObjectFromAppCacheForKey("REMEMBER ME"),
            "NO");
}

// Setting no URL leaves an empty string under the key, so GetServerURL returns a present but empty
// value, unlike a fresh installation, where it returns none. The app cache keeps the last real
// domain.
TEST_F(ProviderState, DomainNilKeepsEmptyKeyAndAppCache) {
  p->SetServerURL(QString("example.org"));
  p->SetServerURL(std::nullopt);
  EXPECT_EQ(p->GetServerURL().value(), QString(""));
  EXPECT_EQ(p->GetObjectFromAppCacheForKey("DOMAIN"), "example.org");
}

TEST(LocalService, SavedDomainFollowsTheLocalServiceToItsNewPort) {
  const struct {
    const char *saved, *local, *kept;
  } cases[] = {
      {"127.0.0.1:40001", "127.0.0.1:47443", "127.0.0.1:47443"}, // an earlier run's port
      {"localhost:40001", "localhost:47443", "localhost:47443"},
      {"127.0.0.1:47443", "127.0.0.1:47443", "127.0.0.1:47443"},
      {"acme.zelcor.com", "127.0.0.1:47443", "acme.zelcor.com"}, // another server stays
      {"10.0.0.5:40001", "10.0.0.5:47443", "10.0.0.5:40001"},    // only loopback moves
      {"localhost:40001", "127.0.0.1:47443", "localhost:40001"}, // another host name
      {"", "127.0.0.1:47443", ""},                               // nothing saved
      {"127.0.0.1:40001/x", "127.0.0.1:47443", "127.0.0.1:40001/x"},
  };
  for (const auto &c : cases) {
    const QString kept = ServiceSettings::domainFollowingLocalService(c.saved, c.local);
    EXPECT_EQ(kept, c.kept) << c.saved << " at " << c.local;
  }
}

TEST_F(ProviderState, SavedDomainAndAppCacheFollowTheLocalServiceAtStart) {
  const QByteArray before = qgetenv("KORVEL_SERVICE_BASE_URL");
  qputenv("KORVEL_SERVICE_BASE_URL", "https://127.0.0.1:47443");
  platform::UserDefaults::standard().setValue("DOMAIN", "127.0.0.1:40001");
  platform::UserDefaults::standard().setValue("_setting_dict",
                                              QVariantMap{{"DOMAIN", "127.0.0.1:40001"}});
  KorvelServiceProviderTestAccess::resetSharedInstance();
  KorvelServiceProvider *started = KorvelServiceProvider::sharedInstance();
  EXPECT_EQ(started->GetServerURL().value_or(""), "127.0.0.1:47443");
  // Read from user defaults and not from memory, so the moved port must have been saved too.
  EXPECT_EQ(platform::UserDefaults::standard()
                .dictionaryForKey("_setting_dict")
                .value("DOMAIN")
                .toString(),
            "127.0.0.1:47443");
  // A null array means the variable was not set, which differs from set but empty, so the two are
  // restored in different ways.
  if (before.isNull())
    qunsetenv("KORVEL_SERVICE_BASE_URL");
  else
    qputenv("KORVEL_SERVICE_BASE_URL", before);
}

TEST_F(ProviderState, LoadStoreMergesIntoMemory) {
  platform::UserDefaults::standard().setValue(
      "_setting_dict", QVariantMap{{"UserID", "a@b.c"}, {"REMEMBER ME", "YES"}});
  p->UpdateOrAddStringElementToAppCache_withKey("kept", "Other");
  p->UpdateOrAddStringElementToAppCache_withKey("replaced", "UserID");
  p->LoadStore();
  EXPECT_EQ(p->GetObjectFromAppCacheForKey("Other"), "kept");
  EXPECT_EQ(p->GetObjectFromAppCacheForKey("UserID"), "a@b.c");
  EXPECT_EQ(p->GetObjectFromAppCacheForKey("missing"), "");
  p->RemoveStore();
  EXPECT_TRUE(p->GetAppCache().isEmpty());
  EXPECT_FALSE(platform::UserDefaults::standard().contains("_setting_dict"));
}

TEST_F(ProviderState, DeviceIdIsTwelveHexDigitsAndStable) {
  const QString id = p->GetDeviceUDID();
  EXPECT_TRUE(QRegularExpression("^[0-9A-F]{12}$").match(id).hasMatch()) << id.toStdString();
  EXPECT_EQ(p->GetDeviceUDID(), id);
  // The text (null) counts as no id. The same id comes back, so it does not depend on this key
  // alone; other stored text, like KEPT, is returned even though it is not twelve hex digits.
  platform::UserDefaults::standard().setValue("DEVICE_UDID", "(null)");
  EXPECT_EQ(p->GetDeviceUDID(), id);
  platform::UserDefaults::standard().setValue("DEVICE_UDID", "KEPT");
  EXPECT_EQ(p->GetDeviceUDID(), "KEPT");
}

TEST_F(ProviderState, LegacyPasswordsMoveFromDefaultsToKeyring) {
  struct Case {
    bool encrypted;
  } cases[] = {{false}, {true}};
  for (const auto &c : cases) {
    platform::UserDefaults::standard().remove("base64_Password");
    // The flag tells how the old entry was written: AES text if it is true, plain Base64 if it is
    // absent.
    if (c.encrypted)
      platform::UserDefaults::standard().setValue("base64_Password", true);
    const QString legacy =
        c.encrypted
            ? platform::crypto::encryptStringToBase64("s3cret", ServiceSettings::passwordKey())
            : Base64::encode("s3cret");
    p->UpdateOrAddStringElementToAppCache_withKey(legacy, "password");
    p->SaveStore();
    EXPECT_EQ(p->GetStoredPassword().value_or("?"), "s3cret");
    EXPECT_FALSE(p->GetAppCache().contains("password"));
    EXPECT_FALSE(
        platform::UserDefaults::standard().dictionaryForKey("_setting_dict").contains("password"));
    EXPECT_EQ(p->GetStoredPassword().value_or("?"), "s3cret") << "now read from the keyring";
    // Clears the keyring so that the second round cannot pass on the password the first one moved
    // there.
    p->SetStoredPassword(std::nullopt);
    EXPECT_FALSE(p->GetStoredPassword().has_value());
  }
}

} // namespace
