#pragma once

#include <QString>

class WebViewFactory;

// The web-view module, loaded with QPluginLoader the first time a web window
// opens: beside the executable, under ../lib/korvel, where the build put
// it, or only at $KORVEL_WEBVIEW_MODULE when that is set.
namespace WebViewModule {

inline constexpr char kFileName[] = "korvel_webview.so";

// The module's factory; null when the module is missing or cannot be
// loaded, with `error` saying which and where it was looked for. A failed
// load is tried again on the next call.
WebViewFactory *factory(QString *error = nullptr);

// Puts another factory in the module's place (tests); null goes back to
// the module.
void setFactory(WebViewFactory *factory);

} // namespace WebViewModule
