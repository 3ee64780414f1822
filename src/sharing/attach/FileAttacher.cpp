/*
 * Builds upload items from files or bytes and words the message about those left out. fromFile and
 * fromBytes both start with checkName, and an item they make is filled in by describe; they hand
 * back either an item or a skip, not both. Skips gathered in AttachSkips become one text, which
 * can go to tellUser.
 */
#include "sharing/attach/FileAttacher.h"

#include "platform/Presenters.h"
#include "sharing/attach/AttachmentRules.h"
#include "ui/ErrorAlert.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>

QString AttachSkips::reasonText(AttachSkipReason reason) {
  switch (reason) {
  case AttachSkipReason::RefusedCharacter: {
    QString shown;
    for (const QChar c : AttachmentRules::refusedCharacters())
      shown += (shown.isEmpty() ? QString() : QStringLiteral(" ")) + c;
    return QStringLiteral("its name holds a character the service does not accept (%1)").arg(shown);
  }
  case AttachSkipReason::Unreadable:
    return QStringLiteral("it could not be read");
  case AttachSkipReason::Empty:
    return QStringLiteral("it is empty");
  case AttachSkipReason::Duplicate:
    return QStringLiteral("it is already in the list");
  case AttachSkipReason::NotLocalFile:
    return QStringLiteral("it is not a file on this computer");
  case AttachSkipReason::FolderNotAccepted:
    return QStringLiteral("folders cannot be attached here");
  case AttachSkipReason::NotZipped:
    return QStringLiteral("the folder could not be zipped");
  }
  return {};
}

QString AttachSkips::message() const {
  if (skips_.isEmpty())
    return {};
  QString text = skips_.size() == 1 ? QStringLiteral("This file was not added:")
                                    : QStringLiteral("These files were not added:");
  for (const AttachSkip &s : skips_) {
    // Empty for a path such as "/", which is then shown whole.
    QString name = AttachmentRules::lastPathComponent(s.path);
    if (name.isEmpty())
      name = s.path;
    // Both values go in with one arg call, so a "%2" inside a file name, possible here because
    // names with "%" are refused, is not taken for a placeholder.
    text += QStringLiteral("\n%1: %2").arg(name, reasonText(s.reason));
    if (!s.detail.isEmpty())
      text += QStringLiteral(" (%1)").arg(s.detail);
  }
  return text;
}

namespace FileAttacher {

std::optional<AttachSkip> checkName(const QString &path) {
  if (AttachmentRules::hasRefusedCharacter(AttachmentRules::lastPathComponent(path)))
    return AttachSkip{path, AttachSkipReason::RefusedCharacter, {}};
  return std::nullopt;
}

void describe(FileAttachmentWrapper &item, const QString &path, qint64 size) {
  item.iFileStoragePath = path;
  item.iFileSize = double(size);
  item.iFileName = AttachmentRules::lastPathComponent(path);
  item.iContentType = AttachmentRules::contentTypeCodeForPath(path);
}

AttachOutcome fromFile(const QString &path) {
  AttachOutcome out;
  if (auto refused = checkName(path)) {
    out.skip = refused;
    return out;
  }
  const QFileInfo info(path);
  // Folders are tested before the regular-file check below, which would report them as merely
  // unreadable.
  if (info.isDir()) {
    out.skip = AttachSkip{path, AttachSkipReason::FolderNotAccepted, {}};
    return out;
  }
  QFile file(path);
  // Opening is the real test of read access; no bytes are read here, and the file closes when the
  // function returns.
  if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
    out.skip = AttachSkip{path, AttachSkipReason::Unreadable, {}};
    return out;
  }
  const qint64 size = file.size();
  if (size <= 0) {
    out.skip = AttachSkip{path, AttachSkipReason::Empty, {}};
    return out;
  }
  out.item = std::make_unique<FileAttachmentWrapper>();
  describe(*out.item, path, size);
  return out;
}

AttachOutcome fromBytes(const QString &path, const QByteArray &bytes) {
  AttachOutcome out;
  if (auto refused = checkName(path)) {
    out.skip = refused;
    return out;
  }
  if (bytes.isEmpty())
    return fromFile(path); // the file itself, when it has bytes to send
  out.item = std::make_unique<FileAttachmentWrapper>();
  out.item->setIFileData(bytes);
  // The size is that of the bytes in hand, which need not match a file at the path.
  describe(*out.item, path, bytes.size());
  return out;
}

void tellUser(const QString &message, QWidget *window) {
  if (message.isEmpty())
    return;
  // A hidden window is replaced by null, so the alert is not tied to something the user cannot
  // see.
  ui::showErrorAlert(message, window && window->isVisible() ? window : nullptr);
}

} // namespace FileAttacher
