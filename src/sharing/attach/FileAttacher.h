#pragma once

#include "service/upload/FileAttachmentWrapper.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QWidget;

#include <memory>
#include <optional>

// Why a file was left out when it was attached.
enum class AttachSkipReason {
  RefusedCharacter,  // its name holds a character the service refuses
  Unreadable,        // missing, not a regular file, or no read access
  Empty,             // no bytes to upload
  Duplicate,         // already in the window's list
  NotLocalFile,      // a web address or other non-local text
  FolderNotAccepted, // a folder where only files are taken
  NotZipped,         // a folder whose archive could not be written
};

struct AttachSkip {
  QString path;
  AttachSkipReason reason = AttachSkipReason::Unreadable;
  QString detail; // more about the reason (the zip error), may be empty
};

// The files one attach step left out, told to the user in one message.
class AttachSkips {
public:
  void add(const AttachSkip &skip) { skips_.append(skip); }
  void add(const QString &path, AttachSkipReason reason, const QString &detail = {}) {
    skips_.append({path, reason, detail});
  }
  void append(const AttachSkips &other) { skips_.append(other.skips_); }
  bool isEmpty() const { return skips_.isEmpty(); }
  qsizetype size() const { return skips_.size(); }
  const QList<AttachSkip> &list() const { return skips_; }

  // "These files were not added:" and one line per file with its reason;
  // empty when nothing was skipped.
  QString message() const;
  static QString reasonText(AttachSkipReason reason);

private:
  QList<AttachSkip> skips_;
};

// An upload item, or why there is none.
struct AttachOutcome {
  std::unique_ptr<FileAttachmentWrapper> item;
  std::optional<AttachSkip> skip;
  explicit operator bool() const { return item != nullptr; }
};

// Turns one file into an upload item with the shared rules: the upload name
// is the path's last component, a name holding a refused character is left
// out, the content-type code comes from the extension, and an item without
// bytes is never made (it would upload an empty part). The caller sets the
// time stamp (UploadTimeStamps) and tests for duplicates in its own list.
namespace FileAttacher {

// A file on disk. The item keeps the path, not the bytes: the uploader
// streams the file when it is sent. Folders are refused here (the share
// window zips them first).
AttachOutcome fromFile(const QString &path);

// Bytes the caller already holds (a capture), uploaded under the path's
// last component; the path is kept as the item's storage path. Without
// bytes, the file at the path is taken as by fromFile.
AttachOutcome fromBytes(const QString &path, const QByteArray &bytes);

// The name rule alone, for work that comes before the item (zipping).
std::optional<AttachSkip> checkName(const QString &path);

// Fills name, size and content-type code of an item (size in bytes).
void describe(FileAttachmentWrapper &item, const QString &path, qint64 size);

// Tells the user what was left out (AttachSkips::message or another text):
// an alert with one "Ok", as a sheet on window when it is shown. Nothing for
// an empty message.
void tellUser(const QString &message, QWidget *window);

} // namespace FileAttacher
