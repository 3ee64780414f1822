// The web window's module is loaded when the window first opens; when it is
// missing or broken, the opener says so in the notice window and opens
// nothing.
#include "AccountTestSupport.h"

#include "service/windows/AccountWindows.h"
#include "service/windows/NoticeWindows.h"
#include "service/windows/web/WebViewModule.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(WebViewModule, AMissingOrBrokenModuleIsNamedAndNoWindowOpens) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString missing = dir.filePath("korvel_webview.so");
  const QString broken = dir.filePath("broken_webview.so");
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a shared object");
  file.close();

  struct Case {
    QString module;
    QStringList said; // what the notice must contain
  } cases[] = {
      {missing, {"is missing", missing}},
      {broken, {"could not be loaded", broken}},
  };
  for (const auto &c : cases) {
    qputenv("KORVEL_WEBVIEW_MODULE", QFile::encodeName(c.module));
    AccountWindows hub;
    hub.ShowWebWindowControllerWithURl_State("https://127.0.0.1:9/security_levels", 2);
    EXPECT_EQ(hub.webWindow(), nullptr);
    ASSERT_NE(hub.alertWindow(), nullptr) << c.module.toStdString();
    const QString notice = hub.alertWindow()->alertView()->infoString();
    for (const QString &part : c.said)
      EXPECT_TRUE(notice.contains(part)) << notice.toStdString();
    QString error;
    EXPECT_EQ(WebViewModule::factory(&error), nullptr);
    EXPECT_EQ(error, notice);
  }
  qunsetenv("KORVEL_WEBVIEW_MODULE");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
