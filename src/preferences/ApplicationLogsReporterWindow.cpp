/*
 * Runs the problem-report form: it shows the system report and the log files, checks the reply
 * address and hands the address and the description to ProblemReport. From there the report's
 * signals drive the view: busyChanged covers it with the wait indicator, and sent or failed ends
 * in an alert and close(). The flag bShowWindow is shared by all these steps; when it is false the
 * same path runs without alerts or indicator. The window refreshes the view at each show, so the
 * list follows the files on disk.
 */
#include "preferences/ApplicationLogsReporterWindow.h"

#include "platform/Presenters.h"
#include "preferences/DiagnosticBundle.h"
#include "preferences/PreferenceSettings.h"
#include "preferences/PreferenceStrings.h"
#include "preferences/ProblemReport.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceSettings.h"
#include "service/windows/EmailIDUtil.h"
#include "ui/CustomActivityIndicator.h"
#include "ui/FixedGround.h"
#include "ui/LogRedaction.h"
#include "ui/WaitIndicatorView.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Units are steps of 1024 with one decimal from KB up: 1536 bytes read "1.5 KB". The unit is
// chosen before rounding, so 1048575 bytes read "1024.0 KB".
QString sizeText(qint64 bytes) {
  if (bytes < 1024)
    return QStringLiteral("%1 bytes").arg(bytes);
  if (bytes < 1024 * 1024)
    return QStringLiteral("%1 KB").arg(QString::number(bytes / 1024.0, 'f', 1));
  return QStringLiteral("%1 MB").arg(QString::number(bytes / 1048576.0, 'f', 1));
}

// Turns the alert's return code into a zero-based index into `buttons` by taking off
// kFirstButtonReturn, so callers can test for 0, 1 and so on. Without a callback the answer is
// dropped.
void alertOn(QWidget *parent, const QString &message, const QStringList &buttons,
             std::function<void(int)> answered = {}) {
  platform::Presenters::AlertRequest r;
  r.message = message;
  r.buttons = buttons;
  r.iconName = QStringLiteral("error_message");
  r.title = QCoreApplication::applicationName();
  r.parent = parent;
  platform::Presenters::beginAlert(r, [answered = std::move(answered)](int code) {
    if (answered)
      answered(code - platform::Presenters::kFirstButtonReturn);
  });
}

} // namespace

ApplicationLogsReporterView::ApplicationLogsReporterView(QWidget *parent)
    : QWidget(parent), report_(new ProblemReport(this)), userInfo_(new QPlainTextEdit(this)),
      issue_(new QPlainTextEdit(this)), email_(new QLineEdit(this)), attachments_(new QLabel(this)),
      viewLogs_(new QPushButton(QStringLiteral("View Logs\u2026"), this)),
      send_(new QPushButton(QStringLiteral("Send"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)), wait_(new WaitIndicatorView(this)) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(8);

  auto *help = new QLabel(
      QStringLiteral("Tell us what went wrong. Your description, the system report and Korvel's "
                     "logs go to Korvel's support team; passwords, tokens and session ids in "
                     "the logs are masked."),
      this);
  help->setObjectName(QStringLiteral("helpLabel"));
  help->setWordWrap(true);
  layout->addWidget(help);

  auto *emailRow = new QHBoxLayout;
  emailRow->addWidget(new QLabel(QStringLiteral("Your e-mail:"), this));
  email_->setObjectName(QStringLiteral("emailField"));
  emailRow->addWidget(email_, 1);
  layout->addLayout(emailRow);

  issue_->setObjectName(QStringLiteral("userTextField"));
  issue_->setPlaceholderText(QStringLiteral("Please tell us more about the issue..."));
  issue_->setMinimumHeight(90);
  layout->addWidget(issue_, 1);

  auto *sent = new QGroupBox(QStringLiteral("What will be sent"), this);
  auto *sentLayout = new QVBoxLayout(sent);
  userInfo_->setObjectName(QStringLiteral("UserInfoLabel"));
  ui::holdGround(userInfo_, Qt::white); // the report on white in both appearances
  userInfo_->setReadOnly(true);
  userInfo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The report's columns line up at tab stops of four characters.
  userInfo_->setTabStopDistance(
      4 * QFontMetricsF(userInfo_->font()).horizontalAdvance(QLatin1Char(' ')));
  userInfo_->setFixedHeight(130);
  sentLayout->addWidget(userInfo_);
  auto *filesRow = new QHBoxLayout;
  attachments_->setObjectName(QStringLiteral("appLogsLabel"));
  attachments_->setWordWrap(true);
  filesRow->addWidget(attachments_, 1);
  filesRow->addWidget(viewLogs_);
  sentLayout->addLayout(filesRow);
  layout->addWidget(sent);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  send_->setDefault(true);
  buttons->addWidget(send_);
  layout->addLayout(buttons);

  // The indicator is in no layout: it lies over the whole form, and StartWaitIndicator() and
  // resizeEvent() give it its size.
  wait_->hide();
  connect(send_, &QPushButton::clicked, this, &ApplicationLogsReporterView::SendReportClicked);
  connect(cancel_, &QPushButton::clicked, this, &ApplicationLogsReporterView::close);
  connect(viewLogs_, &QPushButton::clicked, this, &ApplicationLogsReporterView::viewLogs);
  connect(report_, &ProblemReport::busyChanged, this, [this](bool busy) {
    if (busy)
      StartWaitIndicator();
    else
      StopWaitIndicator();
  });
  connect(report_, &ProblemReport::sent, this, [this] {
    if (bShowWindow)
      DiagnosticBundle::showErrorAlertWithInformativeText(
          QStringLiteral("Report successfully sent."));
    close();
  });
  // A failure ends like a success: the alert if the form is shown, then close(), which also
  // empties the description.
  connect(report_, &ProblemReport::failed, this, [this] {
    if (bShowWindow)
      DiagnosticBundle::showErrorAlertWithInformativeText(
          QStringLiteral("Unable to send Report. Please try again later. If it continues to "
                         "fail, email us at ") +
          ServiceSettings::supportEmail() + QLatin1Char('.'));
    close();
  });

  // The address is filled in here and not in refreshContents(), so what the user typed is still
  // there when the window is shown again.
  if (const auto id = KorvelServiceProvider::sharedInstance()->GetUserID(); id && !id->isEmpty())
    email_->setText(*id);
  refreshContents();
}

// The sizes are those of the files on disk, before masking; a masked copy can differ in length. An
// entry reads like "LogFile.txt (1.5 KB)".
void ApplicationLogsReporterView::refreshContents() {
  userInfo_->setPlainText(DiagnosticBundle::GetEmailBody());
  QStringList names;
  for (const QString &path : DiagnosticBundle::filesToArchive()) {
    const QFileInfo fi(path);
    names << QStringLiteral("%1 (%2)").arg(fi.fileName(), sizeText(fi.size()));
  }
  attachments_->setText(names.isEmpty()
                            ? QStringLiteral("No log files yet.")
                            : QStringLiteral("Logs: ") + names.join(QStringLiteral(", ")));
}

// Takes the same file list and the same redaction as the copies DiagnosticBundle makes, so the
// preview matches them. A file that cannot be opened is skipped along with its heading. The result
// is empty when nothing could be read, which viewLogs() tests for.
QString ApplicationLogsReporterView::maskedLogsPreview() {
  QString out;
  for (const QString &path : DiagnosticBundle::filesToArchive()) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
      continue;
    out += QStringLiteral("==== %1 ====\n").arg(QFileInfo(path).fileName());
    out += LogRedaction::redact(QString::fromUtf8(f.readAll()));
    // Without a final line break the next file's heading would run on from this file's last line.
    if (!out.endsWith(QLatin1Char('\n')))
      out += QLatin1Char('\n');
  }
  return out;
}

// Each click makes a new dialog, which deletes itself when closed. show() returns at once, so the
// form stays usable, and the text is a snapshot that does not follow later log lines.
void ApplicationLogsReporterView::viewLogs() {
  auto *dialog = new QDialog(window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Logs to be sent"));
  auto *layout = new QVBoxLayout(dialog);
  auto *text = new QPlainTextEdit(dialog);
  text->setReadOnly(true);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  const QString preview = maskedLogsPreview();
  text->setPlainText(preview.isEmpty() ? QStringLiteral("No log files yet.") : preview);
  layout->addWidget(text);
  dialog->resize(640, 420);
  dialog->show();
}

// The flag must be set before SendReportClicked(), which reads it to decide whether a refusal is
// shown. With true, only the flag is stored here.
void ApplicationLogsReporterView::showUI(bool showWindow) {
  bShowWindow = showWindow;
  if (!showWindow)
    SendReportClicked();
}

// The checks run in order and the first that fails ends the call: an empty address, a malformed
// one, then a missing report account. In silent mode such an end gives no sign to the user. The
// description is not checked, so an empty one is sent as it is.
void ApplicationLogsReporterView::SendReportClicked() {
  const QString email = email_->text().trimmed();
  QString error;
  if (email.isEmpty())
    error = prefText("EMPTY_EMAILID_ERROR");
  else if (!EmailIDUtil::IsValidEmailIDFormat(email))
    error = prefText("INVALID_EMAILID_ERROR");
  if (!error.isEmpty()) {
    if (bShowWindow)
      alertOn(window(), error, {prefText("Ok_Text")});
    return;
  }
  if (!PreferenceSettings::reportAccountConfigured()) {
    if (bShowWindow)
      offerMailInstead();
    return;
  }
  report_->send(email, issue_->toPlainText());
}

// Index 0 is "E-mail Logs"; any other answer does nothing. The callback captures nothing, so it
// does not depend on this view still being there when the answer comes.
void ApplicationLogsReporterView::offerMailInstead() {
  alertOn(window(),
          QStringLiteral("Problem reports are not set up on this computer. Send the logs to %1 "
                         "by e-mail instead?")
              .arg(ServiceSettings::supportEmail()),
          {QStringLiteral("E-mail Logs"), QStringLiteral("Cancel")}, [](int index) {
            if (index == 0)
              DiagnosticBundle::SendFeedBack();
          });
}

// Send is hidden while a report is on its way, so a second one cannot be started by a click.
// raise() puts the indicator above the form's other children.
void ApplicationLogsReporterView::StartWaitIndicator() {
  if (!bShowWindow)
    return;
  wait_->setGeometry(rect());
  wait_->raise();
  wait_->ShowIndicatorWithText(false);
  send_->hide();
}

// Tests the same flag as StartWaitIndicator(), so in silent mode neither touches the form.
void ApplicationLogsReporterView::StopWaitIndicator() {
  if (!bShowWindow)
    return;
  wait_->HideIndicator();
  send_->show();
}

// Hides QWidget::close(), which is not virtual: here the window around the view is closed. If the
// view is itself the top-level widget, nothing is closed and only the form is reset. The reply
// address is kept for the next report.
void ApplicationLogsReporterView::close() {
  wait_->HideIndicator();
  issue_->clear();
  if (QWidget *w = window(); w && w != this)
    w->close();
}

void ApplicationLogsReporterView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  wait_->setGeometry(rect());
}

ApplicationLogsReporterWindow::ApplicationLogsReporterWindow(QWidget *parent)
    : QWidget(parent, Qt::Window), view_(new ApplicationLogsReporterView(this)) {
  setObjectName(QStringLiteral("ApplicationLogsReporterWindow"));
  setWindowTitle(QStringLiteral("Report a Problem"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  resize(520, 560);
}

// The window outlives a single use, so the report and the file list made in the view's constructor
// may be out of date by now.
void ApplicationLogsReporterWindow::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  view_->refreshContents();
}
