#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

namespace platform::http {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// What a request asks for before it goes on the wire: the address and the
// raw headers, in the order they were first set. Header names compare
// without regard to case.
class HttpRequest {
public:
  HttpRequest() = default;
  explicit HttpRequest(const QUrl &url) : url_(url) {}

  QUrl url() const { return url_; }
  void setUrl(const QUrl &url) { url_ = url; }

  // Replaces the header's value; a null value removes the header.
  void setRawHeader(const QByteArray &name, const QByteArray &value);
  QByteArray rawHeader(const QByteArray &name) const;
  bool hasRawHeader(const QByteArray &name) const;
  QList<QByteArray> rawHeaderList() const;
  const HeaderList &rawHeaderPairs() const { return headers_; }

private:
  QUrl url_;
  HeaderList headers_;
};

} // namespace platform::http
