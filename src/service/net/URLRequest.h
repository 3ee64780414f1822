#pragma once

#include <QByteArray>
#include <QNetworkRequest>

// A request ready to go on the wire: address and headers, method and body.
struct URLRequest {
  QNetworkRequest request;
  QByteArray method = "GET";
  QByteArray body;
};
