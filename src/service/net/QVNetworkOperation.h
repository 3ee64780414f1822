#pragma once

#include "platform/http/HttpRequest.h"
#include "service/net/ServiceError.h"
#include "service/upload/RequestParameterWrapper.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace platform::http {
class HttpTransfer;
struct HttpResult;
} // namespace platform::http

// One HTTP exchange run by the network engine's queue: sends an optional
// multipart body, posts upload progress and calls the completion or error
// blocks registered on it. Everything it reports happens on the main thread.
class QVNetworkOperation : public QObject {
  Q_OBJECT
public:
  enum State { Ready = 0, Executing = 1, Finished = 2 };

  using ResponseBlock = std::function<void(QVNetworkOperation *)>;
  // The error is absent when the operation was cancelled.
  using ErrorBlock = std::function<void(QVNetworkOperation *, const std::optional<ServiceError> &)>;

  static constexpr int kTimeoutMs = 30000; // without a byte moving
  static constexpr const char *kBoundary = "0xLmRbTqSgTwGkT";
  static constexpr int kMaxRedirects = 16;

  // params empty: the operation has no body parts (addParameter does nothing).
  QVNetworkOperation(const QString &url,
                     const std::optional<QMap<QString, RequestParameterWrapper>> &params,
                     const QString &method, QObject *parent = nullptr);
  ~QVNetworkOperation() override;

  QString iOperationID;

  void addCompletionHandler_errorHandler(ResponseBlock response, ErrorBlock error);
  // Every entry is added to the request, after any value already there.
  void addHeaders(const QMap<QString, QString> &headers);
  void addParameter_Value(const QString &name, const RequestParameterWrapper &value);
  // Turns a GET into a POST and keeps the description; nothing sends it.
  void addData_userdata_userID_mimeType_fileName(const QByteArray &fileData,
                                                 const QVariant &userData, const QString &userId,
                                                 const QString &mimeType, const QString &fileName);

  // The multipart body of the parameters; nullopt without parameters.
  std::optional<QByteArray> bodyData() const;
  // The body received: as text when it is valid UTF-8, else the bytes.
  QVariant getResponseData() const;
  QByteArray getResponseNSData() const { return responseData_; }

  State state() const { return state_; }
  bool isCancelled() const { return cancelled_; }
  bool isReady() const { return state_ == Ready; }
  bool isExecuting() const { return state_ == Executing; }
  bool isFinished() const { return state_ == Finished; }

  const platform::http::HttpRequest &request() const { return request_; }
  QByteArray method() const { return method_; }
  QByteArray requestBody() const { return body_; }
  int statusCode() const { return status_; }
  QList<QPair<QByteArray, QByteArray>> responseHeaders() const { return responseHeaders_; }
  std::optional<ServiceError> error() const { return error_; }
  QList<QVariantMap> dataToSent() const { return dataToSent_; }

  // Run by the queue on the main thread.
  void start();
  void cancel();

Q_SIGNALS:
  void stateChanged(int state);

private:
  void setState(State state);
  void send(const QUrl &url);
  void onFinished(const platform::http::HttpResult &result);
  void onUploadProgress(qint64 sent, qint64 total);
  void failWith(const ServiceError &error);
  void dropReply();

  platform::http::HttpRequest request_;
  QByteArray method_;
  QByteArray body_;
  bool hasBody_ = false;
  std::optional<QMap<QString, RequestParameterWrapper>> paraDictionary_;
  QList<QVariantMap> dataToSent_;
  QList<ResponseBlock> responseBlocks_;
  QList<ErrorBlock> errorBlocks_;
  QByteArray responseData_;
  QList<QPair<QByteArray, QByteArray>> responseHeaders_;
  int status_ = 0;
  std::optional<ServiceError> error_;
  State state_ = Ready;
  bool cancelled_ = false;
  platform::http::HttpTransfer *transfer_ = nullptr;
  mutable QMutex lock_;
};
