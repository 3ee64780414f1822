#pragma once

#include "platform/http/HttpExchange.h"

#include <QByteArray>
#include <QObject>

#include <memory>

namespace platform::http {

// One exchange run on a worker thread of its own, reported on the thread
// that made the object (the main thread): the answer's head, its body in
// chunks (when asked for), upload and download progress (coalesced: at most
// one report of each kind waits in the queue) and the end. Nothing is
// reported after cancel() or once the object is gone.
class HttpTransfer : public QObject {
  Q_OBJECT
public:
  enum class BodyDelivery {
    Collect, // in HttpResult::body at the end
    Chunks,  // through bodyData() as it arrives
  };

  explicit HttpTransfer(HttpExchange exchange, BodyDelivery delivery = BodyDelivery::Collect,
                        QObject *parent = nullptr);
  ~HttpTransfer() override; // cancels; returns once the worker has stopped

  const HttpExchange &exchange() const { return exchange_; }
  void start();
  void cancel();
  bool isRunning() const;

Q_SIGNALS:
  void responseReceived(const platform::http::HttpResponseHead &head);
  void bodyData(const QByteArray &chunk);
  void uploadProgress(qint64 sent, qint64 total);
  void downloadProgress(qint64 received, qint64 total);
  void finished(const platform::http::HttpResult &result);

public:
  struct State;

private:
  HttpExchange exchange_;
  BodyDelivery delivery_;
  std::shared_ptr<State> state_;
};

} // namespace platform::http
Q_DECLARE_METATYPE(platform::http::HttpResult)
Q_DECLARE_METATYPE(platform::http::HttpResponseHead)
