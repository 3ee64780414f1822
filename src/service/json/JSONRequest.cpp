/*
 * Headers travel as a nested map under one key, because the description holds QVariant values; a
 * request without headers reads back as an empty map.
 */
#include "service/json/JSONRequest.h"

void JSONRequest::addHTTPHeader(const QMap<QString, QString> &headers) {
  QVariantMap map;
  for (auto it = headers.cbegin(); it != headers.cend(); ++it)
    map.insert(it.key(), it.value());
  addElement_withValue("httpHeader", map);
}

QMap<QString, QString> JSONRequest::getHTTPHeader() const {
  QMap<QString, QString> out;
  const QVariantMap map = elementsAndValues.value("httpHeader").toMap();
  for (auto it = map.cbegin(); it != map.cend(); ++it)
    out.insert(it.key(), it.value().toString());
  return out;
}
