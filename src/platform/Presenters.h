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
// dialogs; in tests a Presenters::TestResponder answers them instead, so no
// test ever waits on a dialog.
//
// Two forms of each question:
//  - begin...(request, completion): returns at once; the completion runs
//    later on the main thread with the answer. With a parent the dialog is
//    window-modal on it (a sheet); without one it is application-modal.
//  - run...(request): the synchronous form, for callers that cannot go on
//    without the answer. It runs a nested event loop unless a test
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
  bool allowsMultipleSelection = false; // open panels
  bool canChooseDirectories = false;    // open panels: folders instead of files
  // Open panels: files and folders together.
  bool canChooseFilesAndDirectories = false;
  QPointer<QWidget> parent;
};

struct FilePanelResult {
  bool accepted = false; // false: cancelled
  QStringList paths;     // absolute paths when accepted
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

// Test hook. While one exists, every question above is answered by it
// instead of a dialog, and recorded. Answers are taken first-in first-out
// per kind of question; an unanswered alert picks its first button, an
// unanswered panel is cancelled, an unanswered sheet ends with 0.
// Completions still run later on the main thread, as after a real dialog.
class TestResponder {
public:
  TestResponder();
  ~TestResponder();
  TestResponder(const TestResponder &) = delete;
  TestResponder &operator=(const TestResponder &) = delete;

  void answerAlert(int buttonIndex);
  void answerFilePanel(const QStringList &paths);
  void cancelFilePanel();
  void answerSheet(int code);
  // Lets the test work the dialog's own controls; the answer is the code
  // the dialog ended with (or 0 when the function left it running).
  void answerSheet(std::function<void(QDialog &)> interact);

  const QList<AlertRequest> &alerts() const { return alerts_; }
  const QList<FilePanelRequest> &filePanels() const { return panels_; }
  const QList<QPointer<QDialog>> &sheets() const { return sheets_; }
  int questionCount() const { return int(alerts_.size() + panels_.size() + sheets_.size()); }

  // Used by the presenters.
  int takeAlertAnswer(const AlertRequest &request);
  FilePanelResult takeFilePanelAnswer(const FilePanelRequest &request);
  int takeSheetAnswer(QDialog *dialog);

private:
  QList<int> alertAnswers_;
  QList<FilePanelResult> panelAnswers_;
  QList<std::function<int(QDialog &)>> sheetAnswers_;
  QList<AlertRequest> alerts_;
  QList<FilePanelRequest> panels_;
  QList<QPointer<QDialog>> sheets_;
};

// The installed responder, or null.
TestResponder *testResponder();

} // namespace Presenters
} // namespace platform
