// The pure rules of the preferences part: storage figures, shared texts and
// colour, the preference probe, the window under the pointer, the update
// address rules and the signature check.
#include "PreferencesTestSupport.h"
#include "SigningKey.h"

#include "platform/grab/WindowList.h"
#include "preferences/PreferenceSettings.h"
#include "preferences/SharedConstants.h"
#include "preferences/StorageFigures.h"
#include "preferences/UpdateSignature.h"
#include "preferences/VersionDonwloadManager.h"
#include "service/KorvelServiceProvider.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// One row: the two figures as the service writes them, and the used share expected from them,
// where 1.0 means full.
struct StorageCase {
  const char *consumed;
  const char *allowed;
  double fraction;
};

// Units step by 1024, and both sides are brought to a common unit before dividing. For 512 MB of 2
// GB that is 512 / (2 × 1024) = 0.25; for 500 GB of 1 TB it is 500 / 1024, about 0.488. The share
// is not capped, so 3 GB of 2 GB gives 1.5.
TEST(StorageFigures, BothFiguresAreConvertedFromTheirUnits) {
  const StorageCase cases[] = {
      {"512 MB", "2 GB", 0.25},
      {"1 TB", "2 TB", 0.5},
      {"500 GB", "1 TB", 500.0 / 1024.0},
      {"512 MB", "1024 MB", 0.5}, // an allowed figure in MB is converted too
      {"256 KB", "512 KB", 0.5},  // and one in KB
      {"1 GB", "2048 MB", 0.5},
      {"1.25 MB", "2 GB", 1.25 / 1024.0 / 2.0},
      {"0 MB", "2 GB", 0.0},
      {"3 GB", "2 GB", 1.5}, // over the limit shows as such
  };
  for (const auto &c : cases)
    EXPECT_NEAR(StorageFigures::usedFraction(c.consumed, c.allowed), c.fraction, 1e-6)
        << c.consumed << " of " << c.allowed;
}

TEST(StorageFigures, AnAllowedFigureOfZeroOrNoneNeverDivides) {
  // Covers zero, empty, unreadable and negative allowances. The exact comparison with 0 also rules
  // out infinity and NaN, which a division by zero would produce.
  for (const char *allowed : {"0 GB", "0 MB", "", "unknown", "-2 GB"}) {
    const float f = StorageFigures::usedFraction("12 MB", allowed);
    EXPECT_EQ(f, 0.0f) << allowed;
  }
  // The text repeats both figures as they were given, with no conversion or rounding.
  EXPECT_EQ(StorageFigures::text("1.25 MB", "2 GB"), "1.25 MB of 2 GB");
}

TEST(SharedConstants, TextsColourAndTheImageInfoProbe) {
  EXPECT_EQ(SW_CONSTANTS::orangeColor(), QColor(232, 78, 19));
  EXPECT_EQ(SW_CONSTANTS::versionNumberText("2.3.1"), "Version 2.3.1");
  EXPECT_EQ(SW_CONSTANTS::startCapture(), "Start Capturing");
  EXPECT_TRUE(SW_CONSTANTS::whatsNewtext().startsWith("What's new in Korvel\n"));

  KorvelServiceProvider *p = KorvelServiceProvider::sharedInstance();
  // The number 1 and the string "1" must both count as on, while a missing key counts as off.
  const struct {
    QVariant value;
    bool enabled;
  } cases[] = {{QVariant(), false}, {0, false}, {1, true}, {QStringLiteral("1"), true}};
  for (const auto &c : cases) {
    QVariantMap settings{{"LogInfoKey", 1}, {"AutoCopyClipboardKey", 1}};
    // An invalid variant stands for a key that was never stored, so it is left out of the map
    // instead of being inserted as an empty value.
    if (c.value.isValid())
      settings.insert("IncludeInfoKey", c.value);
    p->SetPrefrenceSettings(settings);
    EXPECT_EQ(SW_PREFERENCES::getImageInfoEnabled(), c.enabled) << c.value.toString().toStdString();
  }
}

// Replaces the desktop's window list with values the test sets. An empty optional means that the
// list or the active process could not be obtained, which differs from a list without windows.
class FakeWindowList : public platform::WindowList {
public:
  std::optional<std::vector<platform::WindowListEntry>> windows;
  std::optional<qint64> front;
  std::optional<std::vector<platform::WindowListEntry>> onScreenWindows() override {
    return windows;
  }
  std::optional<qint64> frontmostPid() override { return front; }
};

// Builds an entry on layer 0 unless told otherwise, the layer that the lookup considers. The
// bounds are x, y, width and height.
platform::WindowListEntry window(const char *owner, qint64 pid, QRect bounds, int layer = 0) {
  platform::WindowListEntry w;
  w.ownerName = owner;
  w.ownerPid = pid;
  w.bounds = bounds;
  w.layer = layer;
  return w;
}

TEST(SharedConstants, WindowUnderThePointerPrefersTheActiveApplication) {
  FakeWindowList list;
  // The order runs from front to back, so Firefox lies over Korvel. Both contain (150, 150):
  // Firefox covers 0 to 799 across, Korvel 100 to 399.
  list.windows = std::vector<platform::WindowListEntry>{
      window("Panel", 1, {0, 0, 1920, 30}, 1),
      window("Firefox", 20, {0, 0, 800, 600}),
      window("Korvel", 30, {100, 100, 300, 300}),
  };
  list.front = 30;
  EXPECT_EQ(SW_CONSTANTS::appFront(list, {150, 150}), "Korvel"); // active app, though behind
  // No entry has this process id, so there is no active application to prefer and the first layer
  // 0 window containing the point wins.
  list.front = 99;
  EXPECT_EQ(SW_CONSTANTS::appFront(list, {150, 150}), "Firefox"); // the front-most there
  EXPECT_EQ(SW_CONSTANTS::appFront(list, {10, 10}), "Firefox");   // the panel is not layer 0
  EXPECT_EQ(SW_CONSTANTS::appFront(list, {1500, 900}), "");       // the desktop
  // With no list available the answer is an empty name, the same as for a point outside the
  // windows.
  list.windows.reset();
  EXPECT_EQ(SW_CONSTANTS::appFront(list, {150, 150}), "");
}

TEST(UpdateRules, OnlyHttpsFromTheUpdateHost) {
  // The rule reads the permitted host from the user defaults, so it has to be stored before the
  // first address is tried.
  platform::UserDefaults::standard().setValue("UpdateHost", "updates.korvel.test");
  // The scheme must be https and the host must match as a whole, ignoring case; a name that merely
  // begins with the permitted host is refused. A port of 8443 or a user name in the address also
  // rules it out, even though the host is right.
  const struct {
    const char *url;
    bool allowed;
  } cases[] = {
      {"https://updates.korvel.test/downloads/korvel-2.0.tar.gz", true},
      {"https://UPDATES.korvel.test/x", true},
      {"http://updates.korvel.test/x", false},
      {"https://evil.test/x", false},
      {"https://updates.korvel.test.evil.test/x", false},
      {"https://updates.korvel.test:8443/x", false},
      {"https://user:pw@updates.korvel.test/x", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(PreferenceSettings::isAllowedUpdateUrl(QUrl(c.url)), c.allowed) << c.url;
  // The defaults are shared by the whole test process, so the host is taken out again for the
  // tests that follow.
  platform::UserDefaults::standard().remove("UpdateHost");
}

TEST(UpdateRules, SavedUnderASafeBaseName) {
  // The name comes from the last part of the decoded path, and the query plays no role. In the
  // third row %2F decodes to a slash, which would let the name climb out of the folder, so the
  // fixed name is used instead. Blanks, a leading dot and a missing name lead to the same
  // fallback.
  const struct {
    const char *url;
    const char *name;
  } cases[] = {
      {"https://h/downloads/korvel-2.0.1.tar.gz", "korvel-2.0.1.tar.gz"},
      {"https://h/downloads/Korvel%20Setup.deb", "Korvel-update"}, // blank
      {"https://h/downloads/..%2F..%2F.bashrc", "Korvel-update"},
      {"https://h/downloads/.hidden", "Korvel-update"},
      {"https://h/downloads/", "Korvel-update"}, // no name: never the folder itself
      {"https://h", "Korvel-update"},
      {"https://h/a/korvel.deb?x=/etc/passwd", "korvel.deb"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(VersionDonwloadManager::safeFileName(QUrl(c.url)), c.name) << c.url;
}

TEST(UpdateRules, ProgressIsAShareOfTheAnnouncedLength) {
  EXPECT_FLOAT_EQ(VersionDonwloadManager::percentage(500, 1000), 50.0f);
  EXPECT_FLOAT_EQ(VersionDonwloadManager::percentage(4532338, 4532338), 100.0f);
  // A quarter of the length: 1133084 / 4532338 × 100 is about 24.99999, hence the small tolerance.
  EXPECT_NEAR(VersionDonwloadManager::percentage(1133084, 4532338), 25.0f, 1e-3); // not 2266169
  // More bytes than announced are held at 100, so 1200 of 1000 does not show as 120.
  EXPECT_FLOAT_EQ(VersionDonwloadManager::percentage(1200, 1000), 100.0f);
  // A length of 0 gives a negative value, which callers can tell apart from a real 0 percent.
  EXPECT_LT(VersionDonwloadManager::percentage(500, 0), 0.0f); // unknown length
}

TEST(UpdateRules, Ed25519SignaturesAreCheckedAgainstTheKey) {
  const SigningKey key;
  const QByteArray pub = key.publicKey();
  const QByteArray data = "installer bytes";
  const QByteArray sig = key.rawSignature(data);

  EXPECT_TRUE(UpdateSignature::verify(data, sig, pub));
  EXPECT_FALSE(UpdateSignature::verify(data + "!", sig, pub));
  QByteArray flipped = sig;
  // Flips a single bit and keeps the length, so the refusal comes from the cryptographic check and
  // not from a size check.
  flipped[3] = char(flipped[3] ^ 1);
  EXPECT_FALSE(UpdateSignature::verify(data, flipped, pub));
  // The trailing newline, as a text file would have, is tolerated around the Base64.
  EXPECT_EQ(UpdateSignature::decodeSignature(sig.toBase64() + "\n"), std::optional(sig));
  EXPECT_FALSE(UpdateSignature::decodeSignature(sig).has_value()); // raw bytes are not the format
  // Well-formed Base64, but it decodes to 40 bytes where an Ed25519 signature has 64.
  EXPECT_FALSE(UpdateSignature::decodeSignature(sig.left(40).toBase64()).has_value());
  EXPECT_TRUE(UpdateSignature::decodePublicKey(PreferenceSettings::updatePublicKey()).has_value());
  EXPECT_FALSE(UpdateSignature::decodePublicKey("not a key").has_value());
}

// The signature file names what it vouches for; anything else is refused
// before a byte of the installer is fetched.
TEST(UpdateRules, SignatureFilesNameTheVersionSizeAndDigest) {
  const SigningKey key;
  const QByteArray installer(5000, 'i');
  // The signed text carries the version together with the size and digest of these 5000 bytes.
  const QByteArray good = key.sign(installer, "2.3.4");
  const auto parsed = UpdateSignature::parseSignatureFile(good);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->version, "2.3.4");
  EXPECT_EQ(parsed->size, 5000);
  EXPECT_TRUE(UpdateSignature::verifyStatement(*parsed, key.publicKey()));
  // A newly made key has another public half, so a well-formed statement from a different signer
  // is refused.
  EXPECT_FALSE(UpdateSignature::verifyStatement(*parsed, SigningKey().publicKey()));

  // The signed lines cannot be changed: another version is another text.
  QByteArray otherVersion = good;
  // Parsing still succeeds because the form is intact. Parsing judges the layout and
  // verifyStatement() judges the signature, so a caller needs both.
  otherVersion.replace("version: 2.3.4", "version: 2.3.5");
  ASSERT_TRUE(UpdateSignature::parseSignatureFile(otherVersion).has_value());
  EXPECT_FALSE(UpdateSignature::verifyStatement(*UpdateSignature::parseSignatureFile(otherVersion),
                                                key.publicKey()));

  // Variants of the good file, mostly with one thing changed. QByteArray::replace() edits in
  // place, so each row works on its own copy and leaves the good text intact for the next.
  const struct {
    const char *what;
    QByteArray text;
  } bad[] = {
      {"empty", ""},
      {"the old bare signature", key.rawSignature(installer).toBase64()},
      {"another first line", QByteArray(good).replace("Korvel update", "Other update")},
      {"no version", QByteArray(good).replace("version: 2.3.4\n", "")},
      {"a version with spaces", QByteArray(good).replace("2.3.4", "2 3 4")},
      {"a zero size", QByteArray(good).replace("size: 5000", "size: 0")},
      {"a size past the bound", QByteArray(good).replace("size: 5000", "size: 99999999999")},
      {"a short digest", QByteArray(good).replace("sha256: ", "sha256: 00")},
      {"something after the signature", good + "extra: 1\n"},
      {"too long", good + QByteArray(5000, '\n') + "x"},
  };
  for (const auto &c : bad) {
    // Declared anew for each row, so a reason that is not empty must have been written by this
    // very call.
    QString why;
    EXPECT_FALSE(UpdateSignature::parseSignatureFile(c.text, &why).has_value()) << c.what;
    EXPECT_FALSE(why.isEmpty()) << c.what;
  }

  QTemporaryDir dir;
  const QString path = dir.filePath("installer");
  // Replaces the file's whole content. The QFile closes when the lambda returns, which puts the
  // bytes on disk before fileMatches() reads them.
  const auto write = [&](const QByteArray &bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
  };
  write(installer);
  EXPECT_TRUE(UpdateSignature::fileMatches(path, *parsed));
  // One byte more makes 5001 against the stated 5000.
  write(installer + "x");
  EXPECT_FALSE(UpdateSignature::fileMatches(path, *parsed));
  QByteArray flipped = installer;
  // The size stays at 5000, so the digest is what has to reveal this change.
  flipped[4000] = 'j';
  write(flipped);
  EXPECT_FALSE(UpdateSignature::fileMatches(path, *parsed));
  // A file that cannot be opened counts as not matching.
  EXPECT_FALSE(UpdateSignature::fileMatches(dir.filePath("none"), *parsed));
}

TEST(ReportSettings, NoReportAccountIsBuiltIn) {
  auto &d = platform::UserDefaults::standard();
  // Checked before anything is stored, so these results show what an installation without its own
  // settings gets.
  EXPECT_TRUE(PreferenceSettings::reportUser().isEmpty());
  EXPECT_TRUE(PreferenceSettings::reportPassword().isEmpty());
  EXPECT_FALSE(PreferenceSettings::reportAccountConfigured());
  d.setValue("ReportDestinationUser", "reports@maker.test");
  d.setValue("ReportDestinationUserID", "1001");
  d.setValue("ReportDestinationTeam", "7");
  d.setValue("ReportDestinationPassword", "abc1234");
  EXPECT_TRUE(PreferenceSettings::reportAccountConfigured());
  // The other three values stay valid, so the letter in the user id is what turns the account
  // down.
  d.setValue("ReportDestinationUserID", "12a");
  EXPECT_FALSE(PreferenceSettings::reportAccountConfigured());
  for (const char *k : {"ReportDestinationUser", "ReportDestinationUserID", "ReportDestinationTeam",
                        "ReportDestinationPassword"})
    d.remove(k);
}

} // namespace
