#pragma once

#include <QWidget>

class ProblemReport;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class WaitIndicatorView;

// The problem-report form: the reply address, a description, and what will
// be sent (the system report and the masked logs) shown before sending.
class ApplicationLogsReporterView : public QWidget {
  Q_OBJECT
public:
  explicit ApplicationLogsReporterView(QWidget *parent = nullptr);

  // true: the form is shown and answers with alerts; false: sends at once,
  // silently.
  void showUI(bool showWindow);
  void setContactSupport(bool contact) { bContactSupport = contact; }

  void SendReportClicked();
  void StartWaitIndicator();
  void StopWaitIndicator();
  void close();
  // Lists the files that will be sent and refreshes the system report.
  void refreshContents();

  ProblemReport *report() const { return report_; }
  QPushButton *SendReportButton() const { return send_; }
  QPlainTextEdit *UserInfoLabel() const { return userInfo_; }
  QPlainTextEdit *userTextField() const { return issue_; }
  QLineEdit *emailField() const { return email_; }
  QLabel *attachmentsLabel() const { return attachments_; }
  QPushButton *viewLogsButton() const { return viewLogs_; }
  WaitIndicatorView *iWaitIndicatorView() const { return wait_; }
  bool isShowingWindow() const { return bShowWindow; }
  // The masked text of the logs as they will be sent.
  static QString maskedLogsPreview();

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void viewLogs();
  void offerMailInstead();

  ProblemReport *report_;
  QPlainTextEdit *userInfo_;
  QPlainTextEdit *issue_;
  QLineEdit *email_;
  QLabel *attachments_;
  QPushButton *viewLogs_;
  QPushButton *send_;
  QPushButton *cancel_;
  WaitIndicatorView *wait_;
  bool bShowWindow = true;
  bool bContactSupport = false;
};

// The problem-report window; made once by the window hub and kept.
class ApplicationLogsReporterWindow : public QWidget {
  Q_OBJECT
public:
  explicit ApplicationLogsReporterWindow(QWidget *parent = nullptr);
  ApplicationLogsReporterView *view() const { return view_; }
  void showUI(bool showWindow) { view_->showUI(showWindow); }
  void setContactSupport(bool contact) { view_->setContactSupport(contact); }

protected:
  void showEvent(QShowEvent *event) override;

private:
  ApplicationLogsReporterView *view_;
};
