#pragma once

#include <QString>
#include <QVariantMap>

// Why a request failed: a domain text, a code (HTTP status, transport code or
// one of the client's own) and a description for people.
struct ServiceError {
  QString domain;
  int code = 0;
  QString description;
  QVariantMap userInfo;
};
