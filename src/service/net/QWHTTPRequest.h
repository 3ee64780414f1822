#pragma once

#include "service/net/ServiceError.h"
#include "service/net/URLRequest.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringConverter>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace platform::http {
class HttpTransfer;
struct HttpResult;
} // namespace platform::http
class QWHTTPRequest;

// The response of a request once its headers arrived.
struct QWHTTPResponse {
  QUrl url;
  bool isHTTP = false;
  int statusCode = 0;
  QList<QPair<QByteArray, QByteArray>> headers;
  QString textEncodingName; // the charset the response names, "" when none
};

// Callbacks of a request; each one does nothing unless overridden.
class QWHTTPRequestDelegate {
public:
  virtual ~QWHTTPRequestDelegate() = default;
  virtual void qwHTTPRequest_didReceiveResponse(QWHTTPRequest *, const QWHTTPResponse &) {}
  virtual void qwHTTPRequest_dataUpdated(QWHTTPRequest *, const QByteArray &) {}
  // totalData: everything received so far.
  virtual void qwHTTPRequest_dataUpdated_totalData(QWHTTPRequest *, const QByteArray &,
                                                   const QByteArray &) {}
  virtual void qwHTTPRequestFinished(QWHTTPRequest *) {}
  virtual void qwHTTPRequestFailed_error(QWHTTPRequest *, const ServiceError &) {}
};

// A small asynchronous HTTP request whose callbacks arrive on the main thread.
// Redirects are followed unless they lead from https to http.
class QWHTTPRequest : public QObject {
  Q_OBJECT
public:
  explicit QWHTTPRequest(URLRequest request, QObject *parent = nullptr);
  ~QWHTTPRequest() override;

  static QString urlEncode(const QString &text);
  static QString urlEncode_usingEncoding(const QString &text, QStringConverter::Encoding encoding);
  static QString urlDecode(const QString &text);
  static QString urlDecode_usingEncoding(const QString &text, QStringConverter::Encoding encoding);
  // The raw key/value pairs of a URL's query; nullopt without text or "?".
  static std::optional<QMap<QString, QString>> parseGetParamsFromURLString(const QString &text);

  const URLRequest &request() const { return request_; }
  const std::optional<QWHTTPResponse> &response() const { return response_; }
  // Held weakly when the delegate is a QObject; otherwise it must outlive us.
  void setDelegate(QWHTTPRequestDelegate *delegate);
  QWHTTPRequestDelegate *delegate() const;
  QVariant userInfo;
  bool isLowPriority = true; // kept for callers; every request runs on its own
  bool shouldClearCachedResponseWhenRequestDone = true;

  // Begins the exchange (moves itself to the main thread when needed); does
  // nothing while a connection exists.
  void start();
  void cancel();
  bool isRunning() const { return transfer_ != nullptr; }

  int responseStatusCode() const;
  // A copy of the bytes so far; nullopt before the exchange began.
  std::optional<QByteArray> responseData() const;
  QString responseString() const;
  QString responseUTF8String() const;

private:
  void begin();
  void onFinished(const platform::http::HttpResult &result);

  URLRequest request_;
  std::optional<QWHTTPResponse> response_;
  std::optional<QByteArray> data_;
  platform::http::HttpTransfer *transfer_ = nullptr;
  QWHTTPRequestDelegate *delegate_ = nullptr;
  QPointer<QObject> delegateGuard_;
  bool guarded_ = false;
};

// One file part of a multipart form.
struct QWHTTPRequestUploadFile {
  QString name = QStringLiteral("name");
  QString fileName = QStringLiteral("fileName");
  QString contentType; // empty: application/octet-stream
  QByteArray fileData;
};

// Builders that put form parameters into a request.
namespace NSMutableURLRequest {
// Replaces the query with the form pairs.
void setUpGetParams(URLRequest &request, const QVariantMap &params);
// A URL-encoded POST body.
void setUpPostParams(URLRequest &request, const QVariantMap &params);
// A multipart POST body (encoding Utf8 is the default).
void setUpMultiPartFormDataRequestWithPostParams_filesArray_encoding(
    URLRequest &request, const QVariantMap &params, const QList<QWHTTPRequestUploadFile> &files,
    QStringConverter::Encoding encoding);
void setUpMultiPartFormDataRequestWithPostParams_file(URLRequest &request,
                                                      const QVariantMap &params,
                                                      const QWHTTPRequestUploadFile &file);
void setUpMultiPartFormDataRequestWithPostParams_filesArray(
    URLRequest &request, const QVariantMap &params, const QList<QWHTTPRequestUploadFile> &files);
// The form pairs "k=v&k2=v2" of the text keys and values.
QString formPairs(const QVariantMap &params);
} // namespace NSMutableURLRequest
