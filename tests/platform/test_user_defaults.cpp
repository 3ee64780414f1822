/*
 * Checks the settings store itself: typed values come back from the file as they went in,
 * registered defaults answer without being stored, and the file and its folder get the right
 * permissions. Most tests use a store over a temporary path, but two touch the user's
 * configuration folder, one through the shared standard() store. They therefore need a
 * configuration folder set aside for the tests.
 */
#include "platform/Folders.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using platform::UserDefaults;

TEST(UserDefaults, TypedValuesSurviveAReload) {
  QTemporaryDir dir;
  const QString path = dir.filePath("d.conf");
  // The odd 123 milliseconds and the alpha of 128 below would show a format that keeps only whole
  // seconds or opaque colours.
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
  const QVariantMap nested{{"a", 1}, {"b", QVariantList{"x", 2.5, true}}};
  {
    UserDefaults d(path);
    d.setValue("color", QColor(232, 78, 19, 128));
    d.setValue("date", when);
    d.setValue("dict", nested);
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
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
  // contains() looks at stored values only, so it tells a registered default from a set value
  // where integerForKey() can't.
  EXPECT_FALSE(d.contains("PixelateValue"));
  d.setValue("PixelateValue", 4);
  EXPECT_EQ(d.integerForKey("PixelateValue"), 4);
  // Removing the stored 4 uncovers the registered 10 again; it does not remove the registration.
  d.remove("PixelateValue");
  EXPECT_EQ(d.integerForKey("PixelateValue"), 10);
}

TEST(UserDefaults, StandardLivesInThePrivateConfigFolder) {
  UserDefaults &standard = UserDefaults::standard();
  EXPECT_TRUE(standard.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
  standard.setValue("session_id", "token");
  // Writes the file out now, so that its permissions can be examined.
  standard.synchronize();
  // Qt's permission flags use one hexadecimal digit per class of user, hence 0x0077 here and not
  // the octal 0077 of a file mode.
  EXPECT_EQ(QFileInfo(standard.fileName()).permissions() & 0x0077, 0); // no group/other bits
  EXPECT_EQ(QFileInfo(QFileInfo(standard.fileName()).absolutePath()).permissions() & 0x0077, 0);
  // standard() is shared by the whole process, so the token is taken out again for whatever uses
  // it next.
  standard.remove("session_id");
}

namespace {
// Permission bits only, without the file type. A failed stat gives 0xFFFF, which no real mode can
// equal, so a missing file fails the comparison.
unsigned modeOf(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0xFFFF;
}
} // namespace

// The settings file holds the session token: only its user may read it.
TEST(UserDefaults, SettingsFileIsPrivateInAPrivateFolder) {
  const QString own = platform::Folders::configFolder();
  QTemporaryDir elsewhere;
  struct Case {
    const char *name;
    QString folder;
    bool existsOpen; // folder 0755 and file 0644 from before
    // The program's own folder is tightened to 0700 even if it was open before. A caller's folder
    // gets 0700 only when the store creates it; an existing one keeps its 0755.
    unsigned folderMode;
  } cases[] = {
      {"own folder, new", own, false, 0700},
      {"own folder left open by an older version", own, true, 0700},
      {"a folder named by the caller, new", elsewhere.filePath("new/sub"), false, 0700},
      {"a folder named by the caller, existing", elsewhere.path(), true, 0755},
  };
  for (const auto &c : cases) {
    const QString file = c.folder + "/test-settings.conf";
    QFile::remove(file);
    if (c.existsOpen) {
      ASSERT_TRUE(QDir().mkpath(c.folder));
      // Set explicitly, because the mode of a newly made folder or file depends on the umask.
      ASSERT_EQ(::chmod(QFile::encodeName(c.folder).constData(), 0755), 0);
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.close();
      ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    } else {
      // In the first case this deletes the configuration folder itself with all it holds.
      QDir(c.folder).removeRecursively();
    }
    {
      UserDefaults d(file);
      d.setValue("session_id", "token");
      d.synchronize();
      EXPECT_EQ(modeOf(file), 0600u) << c.name;
      d.setValue("session_id", "another token"); // rewritten: still private
      d.synchronize();
    }
    // Checked again once the store is destroyed, so the rewrite and anything written on closing
    // are covered too.
    EXPECT_EQ(modeOf(file), 0600u) << c.name;
    EXPECT_EQ(modeOf(c.folder), c.folderMode) << c.name;
    EXPECT_EQ(UserDefaults(file).stringForKey("session_id"), "another token") << c.name;
  }
}
