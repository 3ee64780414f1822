/*
 * Hands out the factory that makes web pages: one put in by setFactory wins, otherwise the module
 * is loaded on demand and its pointer kept for later calls.
 */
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
  loaded = platform::loadModuleInterface<WebViewFactory>(
      QLatin1String(kFileName), "KORVEL_WEBVIEW_MODULE", QStringLiteral(KORVEL_WEBVIEW_BUILD_PATH),
      QCoreApplication::translate("AccountWindows", "the web window's module"), error);
  return loaded;
}

void setFactory(WebViewFactory *f) {
  // `loaded` is left alone, so going back to the module needs no second load.
  installed = f;
}

} // namespace WebViewModule
