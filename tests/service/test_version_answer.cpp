// One reading of the version check's answer for the tray and Preferences:
// what kind it is and which of the four settings it writes.
#include "platform/UserDefaults.h"
#include "service/VersionAnswer.h"
#include "ui/VersionText.h"

#include <gtest/gtest.h>

namespace {

using Kind = VersionAnswer::Kind;

// Checks how a version answer is turned into a kind, which settings it then writes, and how a
// pending forced update is settled at launch. The answer rows go through read and then store, and
// the settings are compared afterwards. The launch rows skip the answer and call settleInstalled
// on settings prepared by hand. Both suites work on the one standard UserDefaults, so each test
// first puts the keys it depends on into a known state. A separate table pins the version
// comparison itself.
struct AnswerRow {
  const char *name;
  std::optional<QVariantMap> info;
  Kind kind;
  bool storesVersion;
  bool forcedAfter; // "force_update" was true before the answer
  QString urlAfter; // "UPDATE_URL" was "old" before the answer
};

const QString kUrl = "https://korvel.test/k.deb";

class VersionAnswerTable : public ::testing::TestWithParam<AnswerRow> {
protected:
  // The forced flag and the address start with values an answer could change, so a row can tell
  // "left alone" from "written". After Failed they must still be true and "old"; after
  // NewerNotForced the flag is false but the address is still "old".
  void SetUp() override {
    auto &d = platform::UserDefaults::standard();
    for (const char *key : {"LastUpdatedTimestamp", "app_version"})
      d.remove(key);
    d.setValue("force_update", true);
    d.setValue("UPDATE_URL", "old");
  }
};

TEST_P(VersionAnswerTable, ReadsAndStores) {
  const AnswerRow &r = GetParam();
  const VersionAnswer a = VersionAnswer::read(r.info, "2.9.0");
  EXPECT_EQ(a.kind, r.kind);
  auto &d = platform::UserDefaults::standard();
  a.store(d);
  EXPECT_EQ(d.contains("app_version"), r.storesVersion);
  EXPECT_EQ(d.doubleForKey("LastUpdatedTimestamp") > 0, r.storesVersion);
  // The Failed row has no info at all, so the map may be looked into only when a version was
  // stored.
  if (r.storesVersion)
    EXPECT_EQ(d.stringForKey("app_version"), r.info->value("app_version").toString());
  EXPECT_EQ(d.boolForKey("force_update"), r.forcedAfter);
  EXPECT_EQ(d.stringForKey("UPDATE_URL"), r.urlAfter);
}

// The found flag is a QVariant because its type matters: the text "true" can lead to Newer, while
// the boolean true with version 3.0.0 is read as UpToDate.
QVariantMap answer(const QVariant &version, const QVariant &found, bool force) {
  return {{"app_version", version},
          {"greater_version_found", found},
          {"force_update", force},
          {"url", kUrl},
          {"message", ""}};
}

// Newer takes both the text "true" and a version above the running 2.9.0. 2.10.0 passes because 10
// is greater than 9, although as plain text "1" sorts before "9"; 2.8.12 fails because 8 is less
// than 9. The address is written only when the newer version is also forced.
INSTANTIATE_TEST_SUITE_P(
    Answers, VersionAnswerTable,
    ::testing::Values(
        AnswerRow{"Failed", std::nullopt, Kind::Failed, false, true, "old"},
        AnswerRow{"AppTypeNotFound", QVariantMap{{"message", "App type Not Found."}},
                  Kind::NoVersion, false, true, "old"},
        AnswerRow{"NewerForced", answer("2.10.0", "true", true), Kind::Newer, true, true, kUrl},
        // Not forced: the stored address stays that of a forced update.
        AnswerRow{"NewerNotForced", answer("2.10.0", "true", false), Kind::Newer, true, false,
                  "old"},
        // Nothing newer: Korvel was updated by other means, the forced update ends.
        AnswerRow{"OwnVersionForced", answer("2.9.0", "true", true), Kind::UpToDate, true, false,
                  "old"},
        AnswerRow{"OwnVersionNotForced", answer("2.9.0", "true", false), Kind::UpToDate, true,
                  false, "old"},
        AnswerRow{"Older", answer("2.8.12", "true", false), Kind::UpToDate, true, false, "old"},
        AnswerRow{"NotFoundText", answer("3.0.0", "false", false), Kind::UpToDate, true, false,
                  "old"},
        AnswerRow{"FoundAsBoolean", answer("3.0.0", true, false), Kind::UpToDate, true, false,
                  "old"},
        AnswerRow{"NumericNotTextual", answer("2.9.10", "true", false), Kind::Newer, true, false,
                  "old"}),
    [](const auto &info) { return std::string(info.param.name); });

// Leading zeros do not count, so 1.02 equals 1.2, and a text that ends first is the smaller. The
// twenty-digit run does not fit in 64 bits, so runs must be compared without converting them to
// such an integer.
TEST(VersionText, DigitRunsCompareAsNumbers) {
  const struct {
    const char *a, *b;
    int order;
  } table[] = {{"1.10", "1.9", 1},
               {"2.0", "2.0", 0},
               {"2.0", "2.0.1", -1},
               {"1.02", "1.2", 0},
               {"10.0.0", "9.99.99", 1},
               {"1.0a", "1.0b", -1},
               {"", "1", -1},
               {"99999999999999999999", "1", 1}};
  for (const auto &r : table) {
    const int c = ui::compareVersionTexts(r.a, r.b);
    // Only the sign of the result is promised, so it is reduced to -1, 0 or 1 before comparing.
    EXPECT_EQ((c > 0) - (c < 0), r.order) << r.a << " vs " << r.b;
  }
}

} // namespace

namespace {

struct SettleRow {
  const char *name;
  bool forced;        // "force_update" before the launch
  const char *stored; // "app_version" before the launch (nullptr: none)
  bool forcedAfter;
};

class SettleAtLaunch : public ::testing::TestWithParam<SettleRow> {};

TEST_P(SettleAtLaunch, EndsAForcedUpdateTheProgramAlreadyHas) {
  const SettleRow &r = GetParam();
  auto &d = platform::UserDefaults::standard();
  // Settings outlive a single test, so a version left by an earlier row would spoil the row that
  // needs none.
  d.remove("app_version");
  if (r.stored)
    d.setValue("app_version", QString::fromLatin1(r.stored));
  d.setValue("force_update", r.forced);
  VersionAnswer::settleInstalled(d, "2.10.0");
  EXPECT_EQ(d.boolForKey("force_update"), r.forcedAfter);
}

// The running version is 2.10.0. A stored version equal to it or below it ends the forced update,
// 2.9.5 included since 9 is less than 10, while 2.10.1 keeps it. Without a stored version there is
// nothing to compare, so the flag stays.
INSTANTIATE_TEST_SUITE_P(Launches, SettleAtLaunch,
                         ::testing::Values(SettleRow{"InstalledSince", true, "2.10.0", false},
                                           SettleRow{"OlderThanRunning", true, "2.9.5", false},
                                           SettleRow{"StillNewer", true, "2.11.0", true},
                                           SettleRow{"NewerNumerically", true, "2.10.1", true},
                                           SettleRow{"NoVersionKept", true, nullptr, true},
                                           SettleRow{"NothingPending", false, "2.9.0", false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
