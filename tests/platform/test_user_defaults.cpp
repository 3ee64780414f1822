#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using platform::UserDefaults;

TEST(UserDefaults, TypedValuesSurviveAReload) {
  QTemporaryDir dir;
  const QString path = dir.filePath("d.conf");
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
  const QVariantMap nested{{"a", 1}, {"b", QVariantList{"x", 2.5, true}}};
  {
    UserDefaults d(path);
    d.setValue("color", QColor(232, 78, 19, 128));
    d.setValue("date", when);
    d.setValue("dict", nested);
    d.setValue("data", QByteArray("\x00\x01\xff", 3));
    d.setValue("flag", true);
  }
  UserDefaults d(path);
  EXPECT_EQ(d.colorForKey("color"), QColor(232, 78, 19, 128));
  EXPECT_EQ(d.dateForKey("date"), when);
  EXPECT_EQ(d.dictionaryForKey("dict"), nested);
  EXPECT_EQ(d.dataForKey("data"), QByteArray("\x00\x01\xff", 3));
  EXPECT_TRUE(d.boolForKey("flag"));
  // A wrong type answers the empty value, not a converted one.
  EXPECT_TRUE(d.dictionaryForKey("flag").isEmpty());
  EXPECT_FALSE(d.colorForKey("date").isValid());
}

TEST(UserDefaults, RegisteredDefaultsAnswerButAreNotStored) {
  QTemporaryDir dir;
  UserDefaults d(dir.filePath("d.conf"));
  d.registerDefaults({{"PixelateValue", 10}});
  EXPECT_EQ(d.integerForKey("PixelateValue"), 10);
  EXPECT_FALSE(d.contains("PixelateValue"));
  d.setValue("PixelateValue", 4);
  EXPECT_EQ(d.integerForKey("PixelateValue"), 4);
  d.remove("PixelateValue");
  EXPECT_EQ(d.integerForKey("PixelateValue"), 10);
}

TEST(UserDefaults, StandardLivesInThePrivateConfigFolder) {
  EXPECT_TRUE(
      UserDefaults::standard().fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
}
