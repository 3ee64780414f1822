#pragma once

#include "service/net/QVNetworkOperation.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// A small general HTTP engine: builds request operations for a server and an
// API path and runs them on one shared queue, at most six at a time. Every
// change of the number of queued operations is announced with
// "QVNetworkEngineNoOfTaskChanged" (userInfo {"count"}). Main thread only.
class QVNetworkEngine : public QObject {
  Q_OBJECT
public:
  using Params = std::optional<QMap<QString, RequestParameterWrapper>>;
  using ResponseHandler = std::function<void(const QVariant &response)>;
  using ErrorHandler = std::function<void(const std::optional<ServiceError> &error)>;

  static constexpr int kMaxConcurrent = 6;

  static QVNetworkEngine *sharedInstance();

  QString serverURL;
  QString apiPath;
  QMap<QString, QString> headerFields;
  QVariantList array;
  QVariantMap paraDictionary;

  // Builds the address from server and path, makes an operation tagged with
  // notificationId and enqueues it; the handlers get the reply text (or
  // bytes) or the error. The operation's headers are the engine's
  // headerFields; the headerFields argument is not used.
  QVNetworkOperation *
  uploadWithServerURL_apiPath_headerFields_params_httpMethod_ssl_notificationID_responseHandler_errorHandler(
      const QString &server, const QString &path, const QMap<QString, QString> &headerFields,
      const Params &params, const QString &method, bool ssl, const QString &notificationId,
      ResponseHandler onResponse, ErrorHandler onError);

  // An operation for serverURL (and apiPath when set); nullptr without a
  // serverURL. The path argument is not used. The caller owns it until it is
  // enqueued.
  std::unique_ptr<QVNetworkOperation> operationWithPath_params_httpMethod_ssl(const QString &path,
                                                                              const Params &params,
                                                                              const QString &method,
                                                                              bool ssl);
  std::unique_ptr<QVNetworkOperation>
  operationWithURLString_params_httpMethod(const QString &url, const Params &params,
                                           const QString &method);
  void prepareHeaders(QVNetworkOperation *operation) const;
  // The queue takes the operation and deletes it once it has finished.
  QVNetworkOperation *enqueueOperation(std::unique_ptr<QVNetworkOperation> operation);
  // Cancels every queued, executing operation with that id.
  void cancelOperation(const QString &operationId);

  int operationCount() const { return int(queue_.size()); }
  QList<QVNetworkOperation *> operations() const;

private:
  QVNetworkEngine();
  void schedule();
  void onStateChanged(QVNetworkOperation *operation);
  void countChanged();

  QList<QPointer<QVNetworkOperation>> queue_;
  int lastCount_ = 0;
};
