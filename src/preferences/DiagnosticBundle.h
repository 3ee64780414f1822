#pragma once

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the program hands to its maker's support: a zip archive of the logs
// and crash reports, a plain-text system report and an e-mail with the logs
// attached.
namespace DiagnosticBundle {

// Facts about the machine and the session that the system report shows.
struct SystemFacts {
  QString userName; // display name of the signed-in user; empty: none
  QString applicationName;
  QString version;
  QString machineName; // host name
  QString osVersion;
  quint64 memoryBytes = 0;
  QString processor;
  QString model;
  QList<QSize> screens; // the main screen first
  QString domain;       // saved server domain
  QString userId;       // the login e-mail
  bool hasSession = false;
  QDateTime now;

  static SystemFacts current();
};

// The folders and files of the bundle.
QString applicationFilesDirectory(); // the log folder
QString stagingFolder();             // "<application files>/CrashLog"
// Where Korvel's own crash reports go ("<application files>/DiagnosticReports").
QString crashReportsFolder();
// The archive path for a moment: "<folder>/<name>_For_Mac_<dd_MM_yyyy_hh_mm_ss_a>.zip",
// the date always in ASCII (C locale).
QString archivePathFor(const QDateTime &when);

// The clean-up applied to every copied crash report and every attachment:
// a few escapes first, then every percent escape decoded as UTF-8, then the
// part from "/Users/" (or after "file://") on.
QString cleanPath(const QString &text);

// The system report text.
QString GetEmailBody(const SystemFacts &facts);
QString GetEmailBody();
// The operating system's version text.
QString systemVersionString();

// The files the archive would hold now, in the order they are added:
// Korvel's crash reports, then console.log and LogFile.txt when present.
QStringList filesToArchive();

// Packs the crash reports and the logs, secrets masked, into a new archive
// (earlier archives of the folder are deleted first) and answers its path;
// nothing when the staging folder cannot be made or the zip fails.
std::optional<QString> GetApplicationCrashReports();

// Deletes console.log, then LogFile.txt, each when present.
void ClearLogs();

// One e-mail for the mail program.
struct MailDraft {
  QString recipient;
  QString subject;
  QString body;
  QStringList attachments; // file paths
};
MailDraft feedbackDraft();
// Hands the e-mail report to the mail program (the installed composer, or
// xdg-email, else a mailto: link without attachments); false when nothing
// could take it.
bool SendFeedBack();
using MailComposer = std::function<bool(const MailDraft &)>;
void setMailComposer(MailComposer composer); // tests; empty restores the default

// A modal alert: the text as message, one button "Ok_Text", the icon
// "error_message" and the bundle name as title. done runs when it is dismissed.
void showErrorAlertWithInformativeText(const QString &text, std::function<void()> done = {});

} // namespace DiagnosticBundle
