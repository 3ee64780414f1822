/*
 * Keeps raw headers in a list searched linearly, so the order of first setting survives and a name
 * has one entry whatever its case.
 */
#include "platform/http/HttpRequest.h"

namespace platform::http {

namespace {

qsizetype indexOf(const HeaderList &headers, const QByteArray &name) {
  for (qsizetype i = 0; i < headers.size(); ++i)
    if (headers[i].first.compare(name, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

} // namespace

void HttpRequest::setRawHeader(const QByteArray &name, const QByteArray &value) {
  const qsizetype i = indexOf(headers_, name);
  // Null and empty differ: an empty value that is not null is stored, and hasRawHeader still finds
  // it.
  if (value.isNull()) {
    if (i >= 0)
      headers_.removeAt(i);
  } else if (i >= 0) {
    // The header keeps its place and the spelling of the name first used.
    headers_[i].second = value;
  } else {
    headers_.append({name, value});
  }
}

QByteArray HttpRequest::rawHeader(const QByteArray &name) const {
  const qsizetype i = indexOf(headers_, name);
  return i >= 0 ? headers_[i].second : QByteArray();
}

bool HttpRequest::hasRawHeader(const QByteArray &name) const {
  return indexOf(headers_, name) >= 0;
}

QList<QByteArray> HttpRequest::rawHeaderList() const {
  QList<QByteArray> names;
  names.reserve(headers_.size());
  for (const auto &header : headers_)
    names.append(header.first);
  return names;
}

} // namespace platform::http
