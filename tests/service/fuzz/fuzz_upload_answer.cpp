// Fuzz target: the reading of an upload's answer. The hosted service (or
// whatever answers in its place) sends any bytes under any HTTP status; each
// must come out as exactly one verdict, and "stored" only with a file id.

#include "service/upload/UploadAnswer.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  static QCoreApplication *app = new QCoreApplication(*argc, *argv);
  (void)app;
  return 0;
}

// The first two bytes pick the HTTP status (100 to 599), the rest is the body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2)
    return 0;
  const int status = 100 + (data[0] << 8 | data[1]) % 500;
  const QByteArray body(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
  const UploadAnswer answer = UploadAnswer::read(status, body);
  switch (answer.kind) {
  case UploadAnswer::Kind::Stored:
    if (answer.fileId <= 0 || status < 200 || status >= 300 || !answer.message.isEmpty())
      std::abort();
    break;
  case UploadAnswer::Kind::Refused:
  case UploadAnswer::Kind::Unreadable:
    if (answer.message.isEmpty())
      std::abort();
    break;
  case UploadAnswer::Kind::SessionRefused:
    break;
  }
  return 0;
}
