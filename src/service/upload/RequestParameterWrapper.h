#pragma once

#include <QString>
#include <QVariant>

// One multipart parameter: a name and its bytes (a file part) or text.
class RequestParameterWrapper {
public:
  QString name;
  QString filename;
  QVariant data; // QByteArray: a file part; anything else is sent as text
  QString mimeType;
};
