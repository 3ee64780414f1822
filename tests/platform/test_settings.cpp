/*
 * Checks the declared settings keys against a real settings file in a temporary folder. A table
 * pairs each listed key with the name it must have in the file, its value when absent and a
 * sample, and one shared check runs each pair through a store, a second store over the same file,
 * and a removal. The later tests take up what that table can't show: the literal names in the
 * file, the on/off entries kept inside one dictionary, values of an unexpected form, and
 * registered defaults. Stores share nothing but their file, so a test that wants fresh state takes
 * a new file name. A key is covered by the table only if it has a row there.
 */
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include <functional>

namespace {

using platform::UserDefaults;

// One declared key: the name it must be stored under, and a check that runs
// it through a store.
struct Row {
  // Spelled out as a literal in the table, so renaming a key in its declaration fails here instead
  // of silently losing what users have stored under the old name.
  QString expectedName;
  QString declaredName;
  // Needs a file that holds nothing under the key yet, since it begins by expecting the key to be
  // absent.
  std::function<void(const QString &file)> roundTrip;
};

// Absent, the key reads as `absent`; written, `sample` reads back, also from
// a fresh store over the same file; removed, it reads as `absent` again.
template <typename T>
Row row(const settings::Key<T> &key, const char *expectedName, const T &absent, const T &sample) {
  // The lambda captures by copy because it runs after row() has returned, when the temporaries
  // passed as `absent` and `sample` are gone. T is deduced from the key and both values together,
  // so they must agree exactly: a qint64 key needs qint64(300), as a plain 300 would not compile.
  return {QString::fromLatin1(expectedName), key.key(), [key, absent, sample](const QString &file) {
            {
              // This store is destroyed at the end of its block, before the file is opened again,
              // so the second store can't be answered from the first one's memory.
              UserDefaults d(file);
              EXPECT_FALSE(key.isStored(d));
              EXPECT_EQ(key.get(d), absent);
              // get() and the declared fallback are compared separately, so a get() that answers
              // from somewhere other than the fallback is noticed.
              EXPECT_EQ(key.fallback, absent);
              key.set(sample, d);
              EXPECT_TRUE(key.isStored(d));
              EXPECT_EQ(key.get(d), sample);
            }
            {
              // The removal is checked on the reopened store, where the value came from the file
              // and was not set in the same object.
              UserDefaults reopened(file);
              EXPECT_EQ(key.get(reopened), sample) << "the written value survives the file";
              key.remove(reopened);
              EXPECT_FALSE(key.isStored(reopened));
              EXPECT_EQ(key.get(reopened), absent);
            }
          }};
}

// A null string. QString compares null and empty as equal, so rows using it accept either as the
// absent value.
const QString kNone;

// One row for each key under test. A sample has to differ from the absent value, or reading it
// back would prove nothing: manualLogoutStatus is true when absent, so its sample is false.
std::vector<Row> rows() {
  using namespace settings;
  // A map in a list in a map, so the two hot key rows also show that nested containers survive the
  // file.
  const QVariantMap map{{"k_CAPTURE_KEYS", QVariantList{QVariantMap{{"title", "Capture Region"}}}}};
  // Width and height are text here, and must come back as text for the comparison to hold.
  const QVariantList sizes{QVariantMap{{"width", "1024"}, {"height", "768"}}};
  return {
      // Launch
      row(isFirstTime, "isFirstTime", kNone, QStringLiteral("NO")),
      row(whatsNewVersion, "WhatsNewVersion", kNone, QStringLiteral("2.4.1")),
      row(ownServiceDomain, "OwnServiceDomain", kNone, QStringLiteral("example.org")),
      // Updates
      row(lastUpdatedTimestamp, "LastUpdatedTimestamp", 0.0, 1765990000.5),
      row(appVersion, "app_version", kNone, QStringLiteral("3.0.0")),
      row(forceUpdate, "force_update", false, true),
      row(updateUrl, "UPDATE_URL", kNone, QStringLiteral("https://api.zelcor.com/k.run")),
      // Hotkeys
      row(hotKeysStored, "k_HOT_KEYS_STORED", QVariantMap(), map),
      row(defaultHotKeysStored, "k_DEFAULT_HOT_KEYS_STORED", QVariantMap(), map),
      row(disableHotKeys, "k_DISABLE_HOT_KEYS", false, true),
      // Account
      row(domain, "DOMAIN", kNone, QStringLiteral("acme.zelcor.com")),
      row(sessionId, "session_id", kNone, QStringLiteral("s-1")),
      row(userTesselId, "zc_user_tessel_id", QVariant(), QVariant(qint64(4711))),
      row(userId, "UserID", kNone, QStringLiteral("ann@example.org")),
      row(userName, "name", kNone, QStringLiteral("Ann")),
      row(userPhoto, "photo", kNone, QStringLiteral("https://example.org/a.png")),
      row(isFirstLogin, "is_first_login", false, true),
      row(manualLogoutStatus, "MANUAL_LOGOUT_STATUS", true, false),
      row(deviceUdid, "DEVICE_UDID", kNone, QStringLiteral("0123456789AB")),
      row(appCache, "_setting_dict", QVariantMap(), QVariantMap{{"REMEMBER ME", "NO"}}),
      row(authToken, "auth_token", kNone, QStringLiteral("t")),
      row(userEmail, "email", kNone, QStringLiteral("ann@example.org")),
      row(changePassword, "change_password", false, true),
      row(serverUrl, "zc_domain_url", kNone, QStringLiteral("acme.zelcor.com")),
      row(zelcorUserId, "zc_user_id", kNone, QStringLiteral("17")),
      row(zelcorPassword, "zc_password", kNone, QStringLiteral("x")),
      row(base64Password, "base64_Password", false, true),
      row(signupEmail, "SIGNUP_EMAIL", kNone, QStringLiteral("ann@example.org")),
      row(preferenceSettings, "Prefrence_Settings", QVariantMap(), preferenceDefaults()),
      // Editor and maker
      row(fillColor, "FillColor", QColor(Qt::white), QColor(1, 2, 3, 200)),
      row(strokeColor, "StrokeColor", QColor(Qt::red), QColor(4, 5, 6)),
      row(fontColor, "FontColor", QColor::fromRgbF(1, 0, 0, 1), QColor(7, 8, 9)),
      row(canvasBackgroundColor, "CanvasBGColor", QColor(170, 170, 170), QColor(10, 11, 12)),
      row(pixelateValue, "PixelateValue", 10.0, 24.0),
      row(maintainAspectRatio, "MaintainAspectRatioCheck", true, false),
      row(canvasSizes, "k_CANVAS_SIZE_ARRAY", QVariantList(), sizes),
      // Gallery and sharing
      row(tagsStored, "k_TAGS_STORED", QStringList(), QStringList{"blue", "red"}),
      row(youtubeUploadPrivacy, "k_YOUTUBE_UPLOAD_PRIVACY", kNone, QStringLiteral("unlisted")),
      row(dontAskYoutubeUpload, "k_DONT_ASK_YOUTUBE_UPLOAD", false, true),
      row(productSiteLink, "ProductSiteLink", QStringLiteral("https://korvel.app"),
          QStringLiteral("https://example.org")),
      row(earlierProductSiteUrl, "YoutubeProductSiteURL", kNone, QStringLiteral("https://a.b")),
      row(serviceExtraCaFile, "ServiceExtraCAFile", kNone, QStringLiteral("/tmp/ca.pem")),
      // Hosted-service client
      row(serviceProductApiHost, "ServiceProductAPIHost", QStringLiteral("api.zelcor.com"),
          QStringLiteral("127.0.0.1:8443")),
      row(serviceMakerHubHost, "ServiceMakerHubHost", QStringLiteral("hub.zelcor.com"),
          QStringLiteral("127.0.0.1:8443")),
      row(serviceTenantDomain, "ServiceTenantDomain", QStringLiteral("zelcor.com"),
          QStringLiteral("example.org")),
      row(serviceProductWebDomain, "ServiceProductWebDomain", QStringLiteral("zelcor.com"),
          QStringLiteral("example.org")),
      row(serviceBasicCredential, "ServiceBasicCredential",
          QStringLiteral("a29ydmVsLW1hYzpCclJlbGF5MjY="), QStringLiteral("dTpw")),
      row(serviceLoginApiKey, "ServiceLoginApiKey", QStringLiteral("BrightRelay"),
          QStringLiteral("k")),
      row(serviceSignUpApiKey, "ServiceSignUpApiKey", QStringLiteral("Korvel"),
          QStringLiteral("k")),
      row(servicePasswordKey, "ServicePasswordKey",
          QStringLiteral("6f1c2a9e4b7d30858e2f61c9a4d07b3e"), QStringLiteral("k")),
      row(serviceSupportEmail, "ServiceSupportEmail", QStringLiteral("support@zelcor.com"),
          QStringLiteral("help@example.org")),
      row(serviceSandboxContainerId, "ServiceSandboxContainerId",
          QStringLiteral("org.korvel.Korvel"), QStringLiteral("x")),
      row(serviceRequestTimeoutSeconds, "ServiceRequestTimeoutSeconds", qint64(300), qint64(5)),
      row(serviceUploadTimeoutSeconds, "ServiceUploadTimeoutSeconds", qint64(900), qint64(60)),
      row(termsOfServiceUrl, "TermsOfServiceURL",
          QStringLiteral("https://www.zelcor.com/terms-of-service"), QStringLiteral("https://a.b")),
      row(privacyPolicyUrl, "PrivacyPolicyURL",
          QStringLiteral("https://www.zelcor.com/privacy-policy"), QStringLiteral("https://a.b")),
      // Problem report, updates, About
      row(reportDestinationHost, "ReportDestinationHost", kNone, QStringLiteral("hub.example")),
      row(reportDestinationTeam, "ReportDestinationTeam", kNone, QStringLiteral("12")),
      row(reportDestinationUser, "ReportDestinationUser", kNone, QStringLiteral("reports")),
      row(reportDestinationUserId, "ReportDestinationUserID", kNone, QStringLiteral("34")),
      row(reportDestinationPassword, "ReportDestinationPassword", kNone, QStringLiteral("pw")),
      row(updateHost, "UpdateHost", kNone, QStringLiteral("updates.example")),
      row(updatePublicKey, "UpdatePublicKey",
          QStringLiteral("h4KBcQMW/WPU+NM57od62ILbTyzUhim6rGvuCESTFHc="), QStringLiteral("k")),
      row(aboutMakerLine, "AboutMakerLine", QStringLiteral("\u00a9 Zelcor. All rights reserved."),
          QStringLiteral("Made here")),
      // Video site
      row(youtubeAuthorizationUrl, "YoutubeAuthorizationURL",
          QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"),
          QStringLiteral("https://a.b/auth")),
      row(youtubeTokenUrl, "YoutubeTokenURL", QStringLiteral("https://oauth2.googleapis.com/token"),
          QStringLiteral("https://a.b/token")),
      row(youtubeApiBaseUrl, "YoutubeApiBaseURL",
          QStringLiteral("https://www.googleapis.com/youtube/v3"), QStringLiteral("https://a.b")),
      row(youtubeUploadBaseUrl, "YoutubeUploadBaseURL",
          QStringLiteral("https://www.googleapis.com/upload/youtube/v3"),
          QStringLiteral("https://a.b")),
      row(youtubeWatchPageUrl, "YoutubeWatchPageURL",
          QStringLiteral("https://www.youtube.com/watch"), QStringLiteral("https://a.b/watch")),
      row(youtubeClientId, "YoutubeClientID", kNone, QStringLiteral("client")),
      row(youtubeClientSecret, "YoutubeClientSecret", kNone, QStringLiteral("secret")),
      row(youtubeSignInTimeoutSeconds, "YoutubeSignInTimeoutSeconds", qint64(300), qint64(30)),
      row(youtubeUploadChunkBytes, "YoutubeUploadChunkBytes", qint64(8 * 1024 * 1024),
          qint64(262144)),
  };
}

// Each test gets its own fixture object and so its own empty folder, which QTemporaryDir deletes
// afterwards. File names need to be unique only within one test.
class Settings : public ::testing::Test {
protected:
  // The same name gives the same path, which is how a test reopens a store it wrote earlier.
  QString file(const QString &name) const { return dir_.filePath(name + ".conf"); }
  QTemporaryDir dir_;
};

TEST_F(Settings, EveryKeyIsStoredUnderItsNameAndRoundTripsWithItsDefaultWhenAbsent) {
  // Catches two rows whose keys share a name, which would overwrite each other in a real store
  // though each passes its own round trip.
  QSet<QString> seen;
  int n = 0;
  for (const Row &r : rows()) {
    // The round trips all fail at the same few lines in row(), so the trace is what tells which
    // key was being checked.
    SCOPED_TRACE(r.expectedName.toStdString());
    EXPECT_EQ(r.declaredName, r.expectedName);
    EXPECT_FALSE(seen.contains(r.declaredName)) << "declared twice";
    seen.insert(r.declaredName);
    // Rows use 0.conf, 1.conf and so on, so a value left behind by a failed row can't disturb the
    // next one.
    r.roundTrip(file(QString::number(n++)));
  }
}

// A round trip through a key would pass even if reading and writing agreed on a wrong name. Here
// the keys write and plain literals read, which pins the name in the file itself.
TEST_F(Settings, TheFileHoldsTheValueUnderExactlyTheDeclaredName) {
  {
    UserDefaults d(file("names"));
    settings::forceUpdate.set(true, d);
    settings::preferenceSettings.set(settings::preferenceDefaults(), d);
  }
  // Opened after the writing store is gone, so the answers come from the file.
  UserDefaults raw(file("names"));
  EXPECT_TRUE(raw.boolForKey(QStringLiteral("force_update")));
  EXPECT_EQ(raw.dictionaryForKey(QStringLiteral("Prefrence_Settings")),
            (QVariantMap{{"LogInfoKey", 1}, {"IncludeInfoKey", 0}, {"AutoCopyClipboardKey", 1}}));
}

TEST_F(Settings, EntriesOfTheSettingsDictionaryAndTheAppCacheKeepTheirNames) {
  // The pair holds a reference, so the declared entries themselves are checked and not copies of
  // them.
  const std::pair<const settings::Entry &, std::pair<const char *, int>> entries[] = {
      {settings::logInfo, {"LogInfoKey", 1}},
      {settings::includeInfo, {"IncludeInfoKey", 0}},
      {settings::autoCopyClipboard, {"AutoCopyClipboardKey", 1}},
  };
  for (const auto &[entry, expected] : entries) {
    EXPECT_EQ(entry.key(), QLatin1String(expected.first));
    EXPECT_EQ(entry.fallback, expected.second);
    const QVariant stored = settings::preferenceDefaults().value(entry.key());
    // toInt() alone would also accept a boolean or the text "1", so the stored type is checked
    // first. An entry missing from the defaults gives an invalid variant and fails here too.
    EXPECT_EQ(stored.typeId(), QMetaType::Int) << "stored as an integer number";
    EXPECT_EQ(stored.toInt(), expected.second);
  }
  // An entry added to the defaults fails this count until the table above is extended with it.
  EXPECT_EQ(settings::preferenceDefaults().size(), 3);
  // The first two have the same names as the top-level keys `domain` and `userId` in rows(), so a
  // change to one spelling does not carry over to the other by itself.
  EXPECT_EQ(settings::cachedDomain.key(), "DOMAIN");
  EXPECT_EQ(settings::cachedUserId.key(), "UserID");
  EXPECT_EQ(settings::cachedPassword.key(), "password");
  EXPECT_EQ(settings::cachedRememberMe.key(), "REMEMBER ME");
}

// Every entry of the settings dictionary, read from each state the store can
// be in, and set from each: a set keeps the other entries (the defaults when
// no dictionary was stored) and stores 1 or 0 as an integer number.
TEST_F(Settings, EveryEntryOfTheSettingsDictionaryReadsAndWritesByOneRule) {
  // NoDictionary means nothing is stored under the dictionary's key; NoEntry means a dictionary is
  // stored that lacks the entry under test. The two read differently, so they are separate states.
  enum class State { NoDictionary, NoEntry, Zero, One };
  const struct {
    State state;
    const char *name;
  } states[] = {{State::NoDictionary, "no dictionary"},
                {State::NoEntry, "no entry"},
                {State::Zero, "0"},
                {State::One, "1"}};
  int n = 0;
  for (const settings::Entry &entry : settings::preferenceEntries)
    for (const auto &st : states) {
      SCOPED_TRACE(entry.key().toStdString() + " / " + st.name);
      // A new file for each pair of entry and state, since the sets below would otherwise leave a
      // dictionary behind for the NoDictionary case.
      UserDefaults d(file(QStringLiteral("entry") + QString::number(n++)));
      // The other entries hold the opposite of their defaults, so a set that
      // lost them, or restored the defaults over them, shows.
      QVariantMap others;
      for (const settings::Entry &e : settings::preferenceEntries)
        if (e.key() != entry.key())
          others.insert(e.key(), e.fallback ? 0 : 1);
      // For NoEntry this stays equal to `others`; for Zero and One the entry under test is added
      // with that number.
      QVariantMap stored = others;
      if (st.state == State::Zero || st.state == State::One)
        stored.insert(entry.key(), st.state == State::One ? 1 : 0);
      if (st.state != State::NoDictionary)
        settings::preferenceSettings.set(stored, d);

      // The fallback counts only while no dictionary is stored at all. With logInfo, whose
      // fallback is 1, no dictionary reads as true, but a dictionary without LogInfoKey reads as
      // false.
      const bool expected =
          st.state == State::NoDictionary ? entry.fallback != 0 : st.state == State::One;
      // These reads come before the first set, because a set creates the dictionary and would hide
      // a read that stored something.
      EXPECT_EQ(entry.get(d), expected);
      EXPECT_EQ(entry.isStored(d), st.state == State::Zero || st.state == State::One);
      EXPECT_EQ(settings::preferenceSettings.isStored(d), st.state != State::NoDictionary)
          << "reading stores nothing";

      // Both values are set on the same store, so the second set also shows that an entry just
      // written can be changed back.
      for (const bool on : {true, false}) {
        entry.set(on, d);
        EXPECT_EQ(entry.get(d), on);
        // Built from the state before the first set, as both sets must keep the same other
        // entries. Setting logInfo to false with no dictionary stored gives LogInfoKey 0,
        // IncludeInfoKey 0 and AutoCopyClipboardKey 1.
        QVariantMap expectedMap =
            st.state == State::NoDictionary ? settings::preferenceDefaults() : others;
        expectedMap.insert(entry.key(), on ? 1 : 0);
        const QVariantMap after = settings::preferenceSettings.get(d);
        EXPECT_EQ(after, expectedMap);
        // Variants of different numeric types can compare equal, so the map comparison alone would
        // let a 1 of another type through.
        EXPECT_EQ(after.value(entry.key()).typeId(), QMetaType::Int);
      }
    }
}

TEST_F(Settings, TheSettingsDictionaryIsStoredWithItsDefaultsWhenFirstAskedFor) {
  UserDefaults d(file("dictionary"));
  // Unlike an entry's get(), preferences() writes the defaults when it finds none, so the next
  // line expects the dictionary to be stored by this call.
  EXPECT_EQ(settings::preferences(d), settings::preferenceDefaults());
  EXPECT_TRUE(settings::preferenceSettings.isStored(d));
  // Replaces the whole dictionary without merging: the two entries left out are gone, not refilled
  // from the defaults.
  settings::storePreferences(QVariantMap{{"LogInfoKey", 0}}, d);
  EXPECT_EQ(settings::preferences(d), (QVariantMap{{"LogInfoKey", 0}}));
  // nullopt removes the dictionary. It is checked with isStored() and not preferences(), which
  // would store the defaults again.
  settings::storePreferences(std::nullopt, d);
  EXPECT_FALSE(settings::preferenceSettings.isStored(d));
  // True comes from the fallback of 1; the 0 stored above would have read as false.
  EXPECT_TRUE(settings::logInfo.get(d)) << "none stored: the default answers again";
}

// What other writers may have left under a key reads as the declared
// default rather than as a wrong value.
TEST_F(Settings, StoredValuesOfAnotherFormReadAsTheDefault) {
  // Values go in through setValue() under the bare key name, which skips the type that Key::set()
  // would impose.
  UserDefaults d(file("forms"));
  d.setValue(settings::fillColor.key(), QStringLiteral("not a colour"));
  EXPECT_EQ(settings::fillColor.get(d), QColor(Qt::white));
  // Only the elements that are not text are dropped: the 3 disappears and is not turned into "3",
  // while "a" and "b" keep their order.
  d.setValue(settings::tagsStored.key(), QVariantList{QStringLiteral("a"), 3, QStringLiteral("b")});
  EXPECT_EQ(settings::tagsStored.get(d), (QStringList{"a", "b"}));
  d.setValue(settings::tagsStored.key(), QByteArray("\x01garbage"));
  EXPECT_TRUE(settings::tagsStored.get(d).isEmpty());
  d.setValue(settings::hotKeysStored.key(), QStringLiteral("text"));
  EXPECT_TRUE(settings::hotKeysStored.get(d).isEmpty());
  // Text is accepted for a boolean, unlike the forms above. The declared default is false, so true
  // can only have come from the text.
  d.setValue(settings::forceUpdate.key(), QStringLiteral("true"));
  EXPECT_TRUE(settings::forceUpdate.get(d)) << "a boolean written as text by hand";
}

// Shows the order in which a key is answered: the stored value, then the registered default, then
// the declared fallback. A registered default alone does not make the key count as stored.
TEST_F(Settings, ARegisteredDefaultAnswersBeforeTheDeclaredOne) {
  UserDefaults d(file("registered"));
  d.registerDefaults({{settings::serviceProductApiHost.key(), QStringLiteral("127.0.0.1:9")}});
  EXPECT_EQ(settings::serviceProductApiHost.get(d), "127.0.0.1:9");
  EXPECT_FALSE(settings::serviceProductApiHost.isStored(d));
  settings::serviceProductApiHost.set(QStringLiteral("api.example"), d);
  EXPECT_EQ(settings::serviceProductApiHost.get(d), "api.example");
}

} // namespace
