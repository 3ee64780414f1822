#pragma once

class QNetworkAccessManager;

namespace platform::http {

// The network manager of the main thread, shared by every asynchronous
// request that runs there. Replies are not deleted automatically.
QNetworkAccessManager *mainManager();

} // namespace platform::http
