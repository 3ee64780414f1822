#pragma once

#include "platform/Presenters.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace platform::Presenters {

// Answers every question of the presenters while it exists, and records
// them. Answers are taken first-in first-out per kind of question; an
// unanswered alert picks its first button, an unanswered panel is
// cancelled, an unanswered sheet ends with 0.
class TestResponder : public Responder {
public:
  TestResponder() { setResponder(this); }
  ~TestResponder() override {
    if (responder() == this)
      setResponder(nullptr);
  }
  TestResponder(const TestResponder &) = delete;
  TestResponder &operator=(const TestResponder &) = delete;

  void answerAlert(int buttonIndex) { alertAnswers_.append(buttonIndex); }
  void answerFilePanel(const QStringList &paths) { panelAnswers_.append({true, paths, {}}); }
  // A save panel closed with this file type chosen.
  void answerFilePanel(const QStringList &paths, const QString &nameFilter) {
    panelAnswers_.append({true, paths, nameFilter});
  }
  void cancelFilePanel() { panelAnswers_.append(FilePanelResult{}); }
  void answerSheet(int code) {
    sheetAnswers_.append([code](QDialog &) { return code; });
  }
  // Lets the test work the dialog's own controls; the answer is the code
  // the dialog ended with (or 0 when the function left it running).
  void answerSheet(std::function<void(QDialog &)> interact) {
    sheetAnswers_.append([interact = std::move(interact)](QDialog &dialog) {
      dialog.setResult(0);
      // A dialog that is never shown still records its code in done().
      interact(dialog);
      return dialog.result();
    });
  }

  const QList<AlertRequest> &alerts() const { return alerts_; }
  const QList<FilePanelRequest> &filePanels() const { return panels_; }
  const QList<QPointer<QDialog>> &sheets() const { return sheets_; }
  int questionCount() const { return int(alerts_.size() + panels_.size() + sheets_.size()); }

  int takeAlertAnswer(const AlertRequest &request) override {
    alerts_.append(request);
    const int index = alertAnswers_.isEmpty() ? 0 : alertAnswers_.takeFirst();
    return kFirstButtonReturn + index;
  }
  FilePanelResult takeFilePanelAnswer(const FilePanelRequest &request) override {
    panels_.append(request);
    return panelAnswers_.isEmpty() ? FilePanelResult{} : panelAnswers_.takeFirst();
  }
  int takeSheetAnswer(QDialog *dialog) override {
    sheets_.append(dialog);
    if (sheetAnswers_.isEmpty())
      return 0;
    return sheetAnswers_.takeFirst()(*dialog);
  }

private:
  QList<int> alertAnswers_;
  QList<FilePanelResult> panelAnswers_;
  QList<std::function<int(QDialog &)>> sheetAnswers_;
  QList<AlertRequest> alerts_;
  QList<FilePanelRequest> panels_;
  QList<QPointer<QDialog>> sheets_;
};

} // namespace platform::Presenters
