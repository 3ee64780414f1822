#pragma once

#include "platform/http/HttpRequest.h"

#include <QByteArray>

// A request ready to go on the wire: address and headers, method and body.
struct URLRequest {
  platform::http::HttpRequest request;
  QByteArray method = "GET";
  QByteArray body;
};
