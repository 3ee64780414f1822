#include "service/windows/web/WebViewModule.h"

#include "platform/PluginModules.h"
#include "service/windows/web/WebView.h"

#include <QCoreApplication>

namespace WebViewModule {

namespace {
WebViewFactory *installed = nullptr;
WebViewFactory *loaded = nullptr;
} // namespace

WebViewFactory *factory(QString *error) {
  if (installed)
    return installed;
  if (loaded)
    return loaded;
  QString reason;
  QObject *root = platform::loadPluginModule(
      platform::moduleSearchPaths(QLatin1String(kFileName), "KORVEL_WEBVIEW_MODULE",
                                  QStringLiteral(KORVEL_WEBVIEW_BUILD_PATH)),
      QCoreApplication::translate("AccountWindows", "The web window's module"), &reason);
  loaded = qobject_cast<WebViewFactory *>(root);
  if (root && !loaded)
    reason = QCoreApplication::translate("AccountWindows", "%1 is not the web window's module.")
                 .arg(QLatin1String(kFileName));
  if (!loaded && error)
    *error = reason;
  return loaded;
}

void setFactory(WebViewFactory *f) {
  installed = f;
}

} // namespace WebViewModule
