#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// The hosted service's answer to an upload, read the same way wherever an
// upload's answer is read (captures, shared files, movies, problem reports).
//
//   Stored          HTTP 2xx, no "status" other than 200 (an absent one is
//                   fine) and a file record ("info"[0]) whose "id" is above 0
//   SessionRefused  "status" 401 or 403, number or text: sign in again
//   Refused         any other JSON object: a "status" that is not 200, an
//                   HTTP status outside 2xx, no file record or no file id
//   Unreadable      not a JSON object (an HTML error page, a cut-off body)
struct UploadAnswer {
  enum class Kind { Stored, SessionRefused, Refused, Unreadable };

  Kind kind = Kind::Unreadable;
  QVariantMap record; // the file record, when the answer holds one
  qint64 fileId = 0;  // its "id" (0 when absent)
  QString message;    // for the user when not stored

  bool stored() const { return kind == Kind::Stored; }

  static UploadAnswer read(int httpStatus, const QByteArray &body);

  // What the user is told when the service did not keep the file.
  static QString refusedText();
  // What an answer that cannot be read as JSON says, wherever it is shown.
  static inline const QString kInvalidResponse = QStringLiteral("Invalid response from server.");
};
