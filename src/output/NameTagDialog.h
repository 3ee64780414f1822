#pragma once

#include "appcore/EditorOpening.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

// The name-and-tags dialog as the editor's output commands open it. The
// dialog belongs to the gallery (above this library), which installs the
// opener at start-up; without one the user is told it is not available.
namespace NameTagDialog {

enum Mode {
  EditUploaded = 0, // the name and tags of the uploaded file the editor was opened for
  ShareCapture = 1, // a name and tags for the capture about to be uploaded
  ShareAnimated = 2 // a name, GIF or MP4, and tags for a maker project
};

struct Request {
  Mode mode = ShareCapture;
  QPointer<QWidget> parent; // the editor's window: the dialog centres on its screen
  // Mode 0: the uploaded file the editor was opened for (none: a fresh capture).
  std::shared_ptr<SelectedFileRecord> fileRecord;
  QString defaultName; // modes 1 and 2 (the record's name in mode 0)
  // Modes 1 and 2, the Save button: the typed name, the chosen extension
  // ("gif" or "mp4" in mode 2, empty in mode 1) and the comma-joined tags.
  // Answers false to keep the dialog open with the typed values (the user
  // has been told why); true closes it.
  std::function<bool(const QString &name, const QString &extension, const QString &tags)> save;
};

using Opener = std::function<void(const Request &request)>;
void setOpener(Opener opener);
bool hasOpener();
void open(const Request &request);

} // namespace NameTagDialog
