/*
 * Gathers what a problem report is made of: a text of system facts, the crash reports and the two
 * log files. The files leave by one of two ways, a zip archive or a mail draft, and on both they
 * pass through copyMasked(), so what is handed over are redacted copies. Everything is kept under
 * the logger's folder. The archive's staging copies are removed once it is made, while the mail's
 * copies stay, because the mail program may read them after the call has returned.
 */
#include "preferences/DiagnosticBundle.h"

#include "platform/Folders.h"
#include "platform/Presenters.h"
#include "preferences/PreferenceStrings.h"
#include "preferences/ZipArchive.h"
#include "service/KorvelServiceProvider.h"
#include "service/ServiceSettings.h"
#include "ui/ErrorAlert.h"
#include "ui/LogRedaction.h"
#include "ui/Logger.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>

#include <cctype>
#include <unistd.h>

namespace DiagnosticBundle {

namespace {

// Empty until setMailComposer() is called; SendFeedBack() then falls back to defaultCompose().
MailComposer &installedComposer() {
  static MailComposer composer;
  return composer;
}

// With an empty key, gives the first line; otherwise the text after the colon of the first line
// that starts with the key, so "model name : X" gives "X". A file that cannot be read and a key
// that is not found both give an empty string, which the report prints as it is.
QString firstLineValue(const QString &path, const QString &key) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    return {};
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine());
    if (key.isEmpty())
      return line.trimmed();
    if (line.startsWith(key)) {
      const qsizetype colon = line.indexOf(QLatin1Char(':'));
      if (colon > 0)
        return line.mid(colon + 1).trimmed();
    }
  }
  return {};
}

// Copies a text file with its secrets masked; false when it cannot be read
// or written.
bool copyMasked(const QString &from, const QString &to) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly))
    return false;
  const QString text = QString::fromUtf8(in.readAll());
  // QSaveFile writes to a temporary file and renames it in commit(), so `to` never holds half a
  // copy. commit() also fails after a failed write, which is why write() is not checked by itself.
  QSaveFile out(to);
  if (!out.open(QIODevice::WriteOnly))
    return false;
  out.write(LogRedaction::redact(text).toUtf8());
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return out.commit();
}

// Keeps files ending in ".crash" whose name contains the application's, in any case, which leaves
// out reports of other programs. A folder that does not exist gives an empty list.
QStringList crashReports() {
  QStringList out;
  const QString app = QCoreApplication::applicationName();
  QDir dir(crashReportsFolder());
  for (const QFileInfo &fi : dir.entryInfoList(QDir::Files, QDir::Name))
    if (fi.fileName().endsWith(QLatin1String(".crash")) &&
        fi.fileName().contains(app, Qt::CaseInsensitive))
      out << fi.absoluteFilePath();
  return out;
}

// Tries xdg-email first because it can attach files, then a mailto: link. True means that the mail
// program or the link could be started, not that a mail was sent.
bool defaultCompose(const MailDraft &draft) {
  const QString xdgEmail = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
  if (!xdgEmail.isEmpty()) {
    QStringList args{QStringLiteral("--subject"), draft.subject, QStringLiteral("--body"),
                     draft.body};
    for (const QString &a : draft.attachments)
      args << QStringLiteral("--attach") << a;
    args << draft.recipient;
    // Arguments go to the program as they are: no shell reads them.
    if (QProcess::startDetached(xdgEmail, args))
      return true;
  }
  // A mailto: link carries no attachments; say where they are.
  QString body = draft.body;
  if (!draft.attachments.isEmpty())
    body += QStringLiteral("\n\nLogs: %1").arg(draft.attachments.join(QStringLiteral(", ")));
  QUrl url(QStringLiteral("mailto:") + draft.recipient);
  QUrlQuery q;
  // addQueryItem() takes its value as percent-encoded text. Without encoding it first, a "%41" in
  // the subject would be read as "A".
  q.addQueryItem(QStringLiteral("subject"),
                 QString::fromLatin1(QUrl::toPercentEncoding(draft.subject)));
  q.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(body)));
  url.setQuery(q);
  return QDesktopServices::openUrl(url);
}

} // namespace

SystemFacts SystemFacts::current() {
  SystemFacts f;
  KorvelServiceProvider *p = KorvelServiceProvider::sharedInstance();
  f.userName = p->GetUserName().value_or(QString());
  f.applicationName = QCoreApplication::applicationName();
  f.version = QCoreApplication::applicationVersion();
  f.machineName = QSysInfo::machineHostName();
  f.osVersion = systemVersionString();
  // sysconf() gives -1 for a value it does not know; memoryBytes is then not set. The factors are
  // widened before multiplying: 4194304 pages of 4096 bytes are 16 GB.
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0)
    f.memoryBytes = quint64(pages) * quint64(pageSize);
  f.processor = firstLineValue(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name"));
  f.model = firstLineValue(QStringLiteral("/sys/devices/virtual/dmi/id/product_name"), {});
  if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
    // The primary screen goes first because GetEmailBody() prints the first entry as the main one.
    // Without a GUI application the list stays empty.
    if (QScreen *main = app->primaryScreen())
      f.screens << main->geometry().size();
    for (QScreen *s : app->screens())
      if (s != app->primaryScreen())
        f.screens << s->geometry().size();
  }
  f.domain = p->GetServerURL().value_or(QString());
  f.userId = p->GetUserID().value_or(QString());
  // Only whether there is a session is kept, so the session id itself cannot reach the report.
  f.hasSession = !p->GetZelcorSessionID().value_or(QString()).isEmpty();
  f.now = QDateTime::currentDateTime();
  return f;
}

QString applicationFilesDirectory() {
  return Logger::logFolder();
}

QString stagingFolder() {
  return applicationFilesDirectory() + QStringLiteral("/CrashLog");
}

QString crashReportsFolder() {
  return applicationFilesDirectory() + QStringLiteral("/DiagnosticReports");
}

// Spaces are taken out of the name, so "My App" becomes "MyApp". With AP in the format the hours
// count to twelve: 14:07:09 ends the name in "02_07_09_PM". The C locale keeps the text the same
// under any user's language.
QString archivePathFor(const QDateTime &when) {
  QString name = QCoreApplication::applicationName();
  name.remove(QLatin1Char(' '));
  const QString date = QLocale::c().toString(when, QStringLiteral("dd_MM_yyyy_hh_mm_ss_AP"));
  return QStringLiteral("%1/%2_For_Mac_%3.zip").arg(applicationFilesDirectory(), name, date);
}

namespace {

// Decodes "%" followed by two hex digits as a UTF-8 byte and keeps every
// other "%" as it is, so a "%" left by the replacements above survives.
QString decodeWellFormedEscapes(const QString &text) {
  const QByteArray in = text.toUtf8();
  QByteArray out;
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    // Both digits must be there, so a "%4" at the end is kept as it is. Decoding goes byte by byte
    // and the text is made at the end, so that "%C3%A9" comes out as one letter.
    if (in[i] == '%' && i + 2 < in.size() && std::isxdigit(uchar(in[i + 1])) &&
        std::isxdigit(uchar(in[i + 2]))) {
      out += char(QByteArray::fromHex(in.mid(i + 1, 2)).at(0));
      i += 2;
    } else {
      out += in[i];
    }
  }
  return QString::fromUtf8(out);
}

} // namespace

QString cleanPath(const QString &text) {
  QString t = text;
  t.replace(QLatin1String("%20"), QLatin1String(" "));
  t.replace(QLatin1String("%23"), QLatin1String("#"));
  t.replace(QLatin1String("%25"), QLatin1String("%"));
  t.replace(QLatin1String("%22"), QLatin1String("\""));
  t.replace(QLatin1String("%3F"), QLatin1String("?"));
  t = decodeWellFormedEscapes(t);
  const qsizetype users = t.indexOf(QLatin1String("/Users/"), 0, Qt::CaseInsensitive);
  if (users >= 0)
    return t.mid(users);
  const qsizetype scheme = t.indexOf(QLatin1String("file://"), 0, Qt::CaseInsensitive);
  if (scheme >= 0)
    return t.mid(scheme + 7);
  return t;
}

QString systemVersionString() {
  return QStringLiteral("%1 (kernel %2)")
      .arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
}

QString GetEmailBody(const SystemFacts &f) {
  QString s;
  s += QStringLiteral("Report received from %1\n")
           .arg(f.userName.isEmpty() ? QStringLiteral("user...") : f.userName);
  s += QStringLiteral("\nApplication\t   : %1").arg(f.applicationName);
  s += QStringLiteral("\nVersion\t\t   : %1").arg(f.version);
  s += QStringLiteral("\nMachine Name : %1").arg(f.machineName);
  s += QStringLiteral("\nOS\t\t\t   : %1").arg(f.osVersion);
  // The shift drops the fraction: 16500000000 bytes are printed as 15 GB.
  s += QStringLiteral("\nMemory\t\t   : %1 GB").arg(f.memoryBytes >> 30);
  s += QStringLiteral("\nProcessor\t   : %1").arg(f.processor.left(99));
  s += QStringLiteral("\nModel\t\t   : %1").arg(f.model.left(99));
  // With no screens, value(0) is a default QSize, printed as "-1 x -1".
  const QSize main = f.screens.value(0);
  s += QStringLiteral("\nMain Screen\t   : %1 x %2\t").arg(main.width()).arg(main.height());
  for (int i = 1; i < f.screens.size(); ++i)
    s += QStringLiteral("Display %1 : %2 x %3\t")
             .arg(i + 1)
             .arg(f.screens[i].width())
             .arg(f.screens[i].height());
  // Needs both a user id and a session. Otherwise the domain line is left out, while the e-mail
  // line stays with nothing after it.
  const bool signedIn = !f.userId.isEmpty() && f.hasSession;
  if (signedIn)
    s += QStringLiteral("\nDomain URL\t   : %1").arg(f.domain);
  s += QStringLiteral("\nUser email\t: %1").arg(signedIn ? f.userId : QString());
  s += QStringLiteral("\nTime\t\t: %1")
           .arg(QLocale::c().toString(f.now, QStringLiteral("dd-MM-yyyy HH:mm:ss AP")));
  return s;
}

QString GetEmailBody() {
  return GetEmailBody(SystemFacts::current());
}

// Crash reports come first, sorted by name, then those of the two logs that exist. The form's
// list, its preview and the archive all take their files from here, so a change shows in all
// three.
QStringList filesToArchive() {
  QStringList out = crashReports();
  for (const QString &name : {QStringLiteral("console.log"), QStringLiteral("LogFile.txt")}) {
    const QString path = applicationFilesDirectory() + QLatin1Char('/') + name;
    if (QFileInfo(path).isFile())
      out << path;
  }
  return out;
}

std::optional<QString> GetApplicationCrashReports() {
  const QString folder = applicationFilesDirectory();
  // Archives of earlier reports go first.
  for (const QFileInfo &fi : QDir(folder).entryInfoList({QStringLiteral("*.zip")}, QDir::Files))
    QFile::remove(fi.absoluteFilePath());
  const QString staging = stagingFolder();
  // Clears what an interrupted earlier run may have left, so that staging holds only this run's
  // copies.
  if (QFileInfo::exists(staging))
    QDir(staging).removeRecursively();
  if (!platform::Folders::ensureFolder(staging, 0700))
    return std::nullopt;
  QStringList entries;
  for (const QString &path : filesToArchive()) {
    const QString name = QFileInfo(cleanPath(path)).fileName();
    // Archive entries are bare names, so of two files with the same name the first is kept. A file
    // that cannot be copied is left out and the rest still go in.
    if (!entries.contains(name) && copyMasked(path, staging + QLatin1Char('/') + name))
      entries << name;
  }
  const QString archive = archivePathFor(QDateTime::currentDateTime());
  QString error;
  const bool zipped = ZipArchive::create(archive, staging, entries, &error);
  // Done before the result is looked at, so the copies go on failure too.
  QDir(staging).removeRecursively();
  if (!zipped) {
    Logger::sharedInstance().WriteToLogFile_withType(
        QStringLiteral("The report archive could not be made: %1").arg(error), Logger::Always);
    return std::nullopt;
  }
  return archive;
}

// Removes the two logs only; crash reports, archives and the mail's copies stay.
void ClearLogs() {
  for (const QString &name : {QStringLiteral("console.log"), QStringLiteral("LogFile.txt")}) {
    const QString path = applicationFilesDirectory() + QLatin1Char('/') + name;
    if (QFileInfo::exists(path))
      QFile::remove(path);
  }
}

MailDraft feedbackDraft() {
  MailDraft d;
  d.body = GetEmailBody();
  d.subject = QStringLiteral("%1 for Mac logs").arg(QCoreApplication::applicationName());
  d.recipient = ServiceSettings::supportEmail();
  // The mail carries masked copies, like the archive, never the logs themselves.
  const QString folder = applicationFilesDirectory() + QStringLiteral("/MailLogs");
  platform::Folders::ensureFolder(folder, 0700);
  for (const QString &name : {QStringLiteral("console.log"), QStringLiteral("LogFile.txt")}) {
    const QString path = applicationFilesDirectory() + QLatin1Char('/') + name;
    const QString copy = folder + QLatin1Char('/') + name;
    // The old copy goes first, so when the log no longer exists no copy of an earlier one stays
    // behind.
    QFile::remove(copy);
    if (QFileInfo(path).isFile() && copyMasked(path, copy))
      d.attachments << cleanPath(copy);
  }
  return d;
}

// An installed composer takes the place of the default altogether; its result is passed on as it
// is.
bool SendFeedBack() {
  const MailDraft draft = feedbackDraft();
  const MailComposer &composer = installedComposer();
  return composer ? composer(draft) : defaultCompose(draft);
}

void setMailComposer(MailComposer composer) {
  installedComposer() = std::move(composer);
}

void showErrorAlertWithInformativeText(const QString &text, std::function<void()> done) {
  ui::showErrorAlert(text, nullptr, std::move(done));
}

} // namespace DiagnosticBundle
