/*
 * Builds HTTP operations from a server address and the engine's shared headers, and runs them from
 * one queue. enqueueOperation() takes ownership and starts nothing itself; schedule() runs on a
 * later turn of the main loop and starts ready operations in queue order up to the limit. When an
 * operation reports that it has finished, onStateChanged() removes it and schedules again, which
 * keeps the queue moving.
 */
#include "service/net/QVNetworkEngine.h"

#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "service/ServiceNames.h"

QVNetworkEngine *QVNetworkEngine::sharedInstance() {
  static QVNetworkEngine *engine = new QVNetworkEngine();
  return engine;
}

QVNetworkEngine::QVNetworkEngine() = default;

QVNetworkOperation *QVNetworkEngine::
    uploadWithServerURL_apiPath_headerFields_params_httpMethod_ssl_notificationID_responseHandler_errorHandler(
        const QString &server, const QString &path, const QMap<QString, QString> &,
        const Params &params, const QString &method, bool ssl, const QString &notificationId,
        ResponseHandler onResponse, ErrorHandler onError) {
  QString url = server;
  if (!server.contains(QLatin1String("https")) && !server.contains(QLatin1String("http")))
    url = QStringLiteral("%1://%2").arg(ssl ? QStringLiteral("https") : QStringLiteral("http"),
                                        server);
  if (!path.isEmpty())
    url += path;
  auto operation = operationWithURLString_params_httpMethod(url, params, method);
  operation->iOperationID = notificationId;
  operation->addCompletionHandler_errorHandler(
      [onResponse](QVNetworkOperation *op) {
        if (onResponse)
          onResponse(op->getResponseData());
      },
      [onError](QVNetworkOperation *, const std::optional<ServiceError> &error) {
        if (onError)
          onError(error);
      });
  return enqueueOperation(std::move(operation));
}

std::unique_ptr<QVNetworkOperation>
QVNetworkEngine::operationWithPath_params_httpMethod_ssl(const QString &, const Params &params,
                                                         const QString &method, bool ssl) {
  if (serverURL.isNull())
    return nullptr;
  QString url = QStringLiteral("%1://%2").arg(
      ssl ? QStringLiteral("https") : QStringLiteral("http"), serverURL);
  if (!apiPath.isNull())
    url += QStringLiteral("/%1").arg(apiPath);
  return operationWithURLString_params_httpMethod(url, params, method);
}

std::unique_ptr<QVNetworkOperation>
QVNetworkEngine::operationWithURLString_params_httpMethod(const QString &url, const Params &params,
                                                          const QString &method) {
  auto operation = std::make_unique<QVNetworkOperation>(url, params, method);
  prepareHeaders(operation.get());
  return operation;
}

void QVNetworkEngine::prepareHeaders(QVNetworkOperation *operation) const {
  operation->addHeaders(headerFields);
}

QVNetworkOperation *
QVNetworkEngine::enqueueOperation(std::unique_ptr<QVNetworkOperation> operation) {
  QVNetworkOperation *op = operation.release();
  op->setParent(this);
  connect(op, &QVNetworkOperation::stateChanged, this, [this, op] { onStateChanged(op); });
  queue_.append(op);
  countChanged();
  // Like an operation queue, operations start on a later turn of the loop.
  platform::dispatchMainAsync([guard = QPointer<QVNetworkEngine>(this)] {
    if (guard)
      guard->schedule();
  });
  return op;
}

void QVNetworkEngine::cancelOperation(const QString &operationId) {
  // Works on a copy because cancel() on an executing operation finishes it at once, and
  // onStateChanged() then removes it from queue_ during the loop.
  const auto queued = queue_;
  for (const auto &op : queued)
    if (op && op->iOperationID == operationId && op->isExecuting())
      op->cancel();
}

QList<QVNetworkOperation *> QVNetworkEngine::operations() const {
  QList<QVNetworkOperation *> out;
  for (const auto &op : queue_)
    if (op)
      out.append(op);
  return out;
}

void QVNetworkEngine::schedule() {
  int running = 0;
  for (const auto &op : std::as_const(queue_))
    if (op && op->isExecuting())
      ++running;
  // A copy again, since start() on a cancelled operation finishes it immediately and changes
  // queue_.
  const auto queued = queue_;
  for (const auto &op : queued) {
    if (!op || !op->isReady())
      continue;
    // With four running and three ready, two are started and the third ends the loop until a later
    // schedule(). Cancelled operations use no slot, as their start() sends nothing.
    if (!op->isCancelled() && running >= kMaxConcurrent)
      break;
    if (!op->isCancelled())
      ++running;
    op->start();
  }
}

void QVNetworkEngine::onStateChanged(QVNetworkOperation *operation) {
  if (!operation->isFinished())
    return;
  queue_.removeAll(QPointer<QVNetworkOperation>(operation));
  operation->disconnect(this);
  // Deletion has to wait for the event loop: this runs inside the operation's own signal, and the
  // operation still calls its handlers after it has announced Finished.
  operation->deleteLater();
  countChanged();
  platform::dispatchMainAsync([guard = QPointer<QVNetworkEngine>(this)] {
    if (guard)
      guard->schedule();
  });
}

void QVNetworkEngine::countChanged() {
  const int count = operationCount();
  // Posts only when the size differs from the last one announced.
  if (count == lastCount_)
    return;
  lastCount_ = count;
  platform::NotificationCenter::defaultCenter().post(ServiceNames::kNetworkTaskCountChanged,
                                                     nullptr, {{"count", count}});
}
