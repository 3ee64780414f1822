#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>

namespace platform::http {

// One streamed POST: a head, the bytes of a file (or given bytes) and a
// tail, read from disk as they are sent.
struct StreamUploadRequest {
  QUrl url;
  QList<QPair<QByteArray, QByteArray>> headers; // Content-Length is computed
  QByteArray head;
  QString filePath; // empty: the body is head + data + tail
  QByteArray data;
  QByteArray tail;
  int timeoutSeconds = 900; // the whole exchange
};

struct StreamUploadResult {
  int status = 0;        // HTTP status, 0 when no answer arrived
  QByteArray body;       // the answer's body (any status)
  int transportCode = 0; // TransportCode, 0 when the exchange completed
  QString errorText;
  QUrl finalUrl;
};

// Runs the upload on a worker thread of its own with libcurl over the same
// TLS trust as every other request (system store plus the extra CA file,
// full verification). Redirects are followed only on the same origin.
// progress() and finished() arrive on the main thread.
class StreamUpload : public QObject {
  Q_OBJECT
public:
  explicit StreamUpload(StreamUploadRequest request, QObject *parent = nullptr);
  ~StreamUpload() override; // cancels; returns once the worker has stopped

  qint64 bodyLength() const;
  void start();
  // Stops the transfer; nothing is reported afterwards.
  void cancel();
  bool isRunning() const;

Q_SIGNALS:
  void progress(qint64 sent, qint64 total);
  void finished(const platform::http::StreamUploadResult &result);

public:
  struct State;

private:
  StreamUploadRequest request_;
  std::shared_ptr<State> state_;
};

} // namespace platform::http
Q_DECLARE_METATYPE(platform::http::StreamUploadResult)
