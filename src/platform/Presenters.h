#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QDialog;

namespace platform {

// Every modal question the program asks goes through here: alerts, save
// and open panels, and custom sheets. In the running program they are Qt
// dialogs; in tests an installed Presenters::Responder answers them
// instead, so no test ever waits on a dialog.
//
// Two forms of each question:
//  - begin...(request, completion): returns at once; the completion runs
//    later on the main thread with the answer. With a parent the dialog is
//    window-modal on it (a sheet); without one it is application-modal.
//  - run...(request): the synchronous form, for callers that cannot go on
//    without the answer. It runs a nested event loop unless a
//    responder is installed; prefer begin... wherever the caller can wait.
// Main thread only.
namespace Presenters {

enum class AlertStyle { Warning, Informational, Critical };

// The button at index i answers kFirstButtonReturn + i.
constexpr int kFirstButtonReturn = 1000;

struct AlertRequest {
  QString message;         // the alert's main text
  QString informativeText; // smaller text under it; may be empty
  QString iconName;        // named image ("error_message"), looked up as
                           // ":/images/<name>.png|.svg"; empty or missing:
                           // the style's standard icon
  QString title;           // window title
  QStringList buttons;     // first is the default (Return); empty: {"OK"}
  AlertStyle style = AlertStyle::Warning;
  QPointer<QWidget> parent; // window for a sheet; null: application-modal
};

struct FilePanelRequest {
  enum class Kind { Open, Save };
  Kind kind = Kind::Open;
  QString title;
  QString directory;                    // folder shown first
  QString fileName;                     // proposed name (save panels)
  QStringList nameFilters;              // "Images (*.png *.gif)"; empty: every file
  QString selectedNameFilter;           // the filter chosen first; empty: the first
  bool allowsMultipleSelection = false; // open panels
  bool canChooseDirectories = false;    // open panels: folders instead of files
  // Open panels: files and folders together.
  bool canChooseFilesAndDirectories = false;
  QPointer<QWidget> parent;
  // Save panels: the extension of what is written ("png"). A name typed
  // without one gets it, or the chosen type's ("*.gif" gives "gif"), before
  // the panel asks about replacing a file.
  QString defaultSuffix;
  // Save panels: the path that will be written for the chosen path and
  // type, when the caller changes it (adds or swaps an extension). The panel
  // asks before replacing that file, and answers it as the chosen path.
  std::function<QString(const QString &chosen, const QString &nameFilter)> targetPath;
};

// The question a save panel asks before it replaces `path`; its first
// button keeps the file, the second replaces it.
AlertRequest replaceQuestion(const QString &path, QWidget *parent);

struct FilePanelResult {
  bool accepted = false;      // false: cancelled
  QStringList paths;          // absolute paths when accepted
  QString selectedNameFilter; // the filter chosen when the panel closed
  QString path() const { return paths.value(0); }
};

void beginAlert(const AlertRequest &request, std::function<void(int returnCode)> completion);
int runAlert(const AlertRequest &request);

void beginFilePanel(const FilePanelRequest &request,
                    std::function<void(const FilePanelResult &)> completion);
FilePanelResult runFilePanel(const FilePanelRequest &request);

// A dialog of the caller's own (a sheet with custom controls that ends with
// QDialog::done(code)). The dialog stays owned by the caller and must live
// until the completion runs; the completion gets the code.
void beginSheet(QDialog *dialog, QWidget *parent, std::function<void(int code)> completion);

// While a responder is installed, every question above is answered by it
// instead of a dialog (tests install one that records the questions and
// answers them in order). Completions still run later on the main thread,
// as after a real dialog.
class Responder {
public:
  virtual ~Responder() = default;
  // The return code of the alert (kFirstButtonReturn + button index).
  virtual int takeAlertAnswer(const AlertRequest &request) = 0;
  virtual FilePanelResult takeFilePanelAnswer(const FilePanelRequest &request) = 0;
  // The code the sheet ends with.
  virtual int takeSheetAnswer(QDialog *dialog) = 0;
};

// Installs the responder (not owned); nullptr brings the dialogs back.
void setResponder(Responder *responder);
// The installed responder, or null.
Responder *responder();

} // namespace Presenters
} // namespace platform
