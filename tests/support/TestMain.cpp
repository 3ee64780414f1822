// main() of every test executable. Before anything touches a setting or a
// file, the process moves into a private temporary HOME with its own XDG
// folders, so no test reads or writes the user's files.
#include "HeldInput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char **argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
      listing = true;

  ::testing::InitGoogleMock(&argc, argv);
  if (listing)
    return RUN_ALL_TESTS(); // discovery needs no display and no HOME

  QTemporaryDir home(QDir::tempPath() + "/korvel-test-XXXXXX");
  if (!home.isValid())
    return 2;
  const QString h = home.path();
  const auto set = [](const char *var, const QString &path) {
    QDir().mkpath(path);
    qputenv(var, QFile::encodeName(path));
  };
  set("HOME", h);
  set("XDG_CONFIG_HOME", h + "/.config");
  set("XDG_DATA_HOME", h + "/.local/share");
  set("XDG_CACHE_HOME", h + "/.cache");
  set("XDG_STATE_HOME", h + "/.local/state");
  set("XDG_RUNTIME_DIR", h + "/runtime");
  QFile::setPermissions(h + "/runtime",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // The temporary folder too (where recordings go), so tests running side
  // by side never share the private temporary folder.
  set("TMPDIR", h + "/tmp");
  // Documents and Downloads resolve to folders under the private HOME.
  qputenv("XDG_DOCUMENTS_DIR", QFile::encodeName(h + "/Documents"));
  qputenv("XDG_DOWNLOAD_DIR", QFile::encodeName(h + "/Downloads"));

  // The media engine's codec module as built (the program looks beside itself).
  if (qEnvironmentVariableIsEmpty("KORVEL_MEDIA_MODULE"))
    qputenv("KORVEL_MEDIA_MODULE", KORVEL_MEDIA_MODULE_PATH);

  if (qEnvironmentVariableIsEmpty("KORVEL_TEST_XVFB") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");

  // A display test (on an X server of its own) fails if it leaves a key or
  // button down: the user's would stay down too.
  const bool onDisplay = !qEnvironmentVariableIsEmpty("KORVEL_TEST_XVFB") &&
                         qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("xcb");

  auto app = std::make_unique<QApplication>(argc, argv);
  app->setApplicationName("Korvel");
  app->setOrganizationName("Korvel");
  int rc = RUN_ALL_TESTS();
  app.reset();
  if (onDisplay) {
    const QStringList held = testing_support::releaseHeldInput();
    if (!held.isEmpty()) {
      std::fprintf(stderr, "The test left %s down on the X display (released now).\n",
                   qPrintable(held.join(", ")));
      rc = rc ? rc : 1;
    }
  }
  return rc;
}
