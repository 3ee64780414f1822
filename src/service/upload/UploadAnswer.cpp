/*
 * Sorts the answer to an upload into one of four kinds by checks in a fixed order: a readable JSON
 * object, then a refused session, then a stored file, and refusal for what is left. The status
 * inside the JSON is judged apart from the HTTP status, and a file counts as stored only when
 * neither speaks against it.
 */
#include "service/upload/UploadAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// "status" as the service writes it: a number or its decimal text.
bool statusIs(const QJsonValue &status, int code) {
  if (status.isDouble())
    return status.toDouble() == code;
  // Text must match the plain decimal form once trimmed: " 401 " matches 401, "401.0" does not.
  if (status.isString())
    return status.toString().trimmed() == QString::number(code);
  return false;
}

} // namespace

QString UploadAnswer::refusedText() {
  return QStringLiteral("Unable to upload capture to Korvel. Please try again later.");
}

UploadAnswer UploadAnswer::read(int httpStatus, const QByteArray &body) {
  const bool httpOk = httpStatus >= 200 && httpStatus < 300;
  UploadAnswer answer;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  // An empty body or a JSON array ends here too. An HTML page with HTTP 200 gives the
  // invalid-response text, one with 502 names the status.
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    answer.kind = Kind::Unreadable;
    answer.message =
        httpOk ? kInvalidResponse
               : QStringLiteral("The server refused the upload (HTTP status %1).").arg(httpStatus);
    return answer;
  }
  const QJsonObject reply = doc.object();
  const QJsonValue status = reply.value(QLatin1String("status"));
  // Comes before the HTTP status and the record are looked at, so a 401 in the body wins even
  // under HTTP 200. No message is set; the kind says it all.
  if (statusIs(status, 401) || statusIs(status, 403)) {
    answer.kind = Kind::SessionRefused;
    return answer;
  }
  const QJsonValue info = reply.value(QLatin1String("info"));
  if (info.isArray() && !info.toArray().isEmpty() && info.toArray().first().isObject()) {
    answer.record = info.toArray().first().toObject().toVariantMap();
    const QVariant id = answer.record.value(QStringLiteral("id"));
    // A number and its decimal text both convert; other text gives 0, which the test for a stored
    // file turns down.
    answer.fileId = id.isValid() && !id.isNull() ? id.toLongLong() : 0;
  }
  // A file record in an answer that says anything but 200 is no stored file.
  const bool statusOk = status.isUndefined() || statusIs(status, 200);
  if (httpOk && statusOk && answer.fileId > 0) {
    answer.kind = Kind::Stored;
    return answer;
  }
  answer.kind = Kind::Refused;
  answer.message = refusedText();
  // Empty when the message is missing or not text; the HTTP status is then added instead, if it is
  // outside 2xx.
  const QString detail = reply.value(QLatin1String("message")).toString().trimmed();
  if (!detail.isEmpty())
    answer.message += QLatin1Char('\n') + detail;
  else if (!httpOk)
    answer.message += QStringLiteral("\n(HTTP status %1)").arg(httpStatus);
  return answer;
}
