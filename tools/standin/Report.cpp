/*
 * Sets up the problem-report account from the command line or the environment and lists the posted
 * feeds to callers holding the control token. addOptions() has to run before the command line is
 * parsed, because configure() reads the values it declares. feeds() reads feeds.jsonl afresh on
 * each call, one JSON object per line, and joins each entry with the file records and contents of
 * its attachments.
 */
#include "Report.h"

#include <httplib.h>

#include <QCommandLineParser>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/crypto.h>

#include <cstdio>

namespace standin {

namespace {

constexpr qint64 kMaxAttachmentBytes = 4 * 1024 * 1024;

QString envOr(const char *name, const QString &fallback) {
  const QString v = qEnvironmentVariable(name);
  return v.isEmpty() ? fallback : v;
}

} // namespace

ReportHost::ReportHost(Store &store, QString controlToken)
    : m_store(store), m_controlToken(std::move(controlToken)) {}

void ReportHost::addOptions(QCommandLineParser &parser) {
  parser.addOption({"report-account",
                    "Create the problem-report account USER:PASSWORD (default: "
                    "$KORVEL_STANDIN_REPORT_ACCOUNT; unset: none).",
                    "user:password"});
  parser.addOption({"report-team", "Team feed id printed for the report account.", "id", "1"});
}

bool ReportHost::configure(const QCommandLineParser &parser) {
  const QString spec = parser.isSet("report-account")
                           ? parser.value("report-account")
                           : envOr("KORVEL_STANDIN_REPORT_ACCOUNT", QString());
  if (spec.isEmpty())
    return true;
  // The first colon separates, so a password may contain more of them: "bob:a:b" gives the user
  // "bob" and the password "a:b". An empty user or password is refused.
  const qsizetype colon = spec.indexOf(':');
  if (colon <= 0 || colon == spec.size() - 1) {
    std::fprintf(stderr, "korvel-standin: --report-account needs USER:PASSWORD\n");
    return false;
  }
  const QString user = spec.left(colon);
  const qint64 id = ensureAccount(user, spec.mid(colon + 1));
  std::printf("REPORT %s %lld %s\n", qPrintable(user), static_cast<long long>(id),
              qPrintable(parser.value("report-team")));
  // Output to a pipe is buffered in full, so without the flush a program waiting for this line
  // might not see it.
  std::fflush(stdout);
  return true;
}

qint64 ReportHost::ensureAccount(const QString &user, const QString &password) {
  return m_store
      .addOrReplaceUser(user, password, QStringLiteral("reports"),
                        QStringLiteral("Korvel problem reports"), false)
      .id;
}

QJsonArray ReportHost::feeds() const {
  QJsonArray out;
  QFile f(m_store.dataDir() + "/feeds.jsonl");
  if (!f.open(QIODevice::ReadOnly))
    return out;
  while (!f.atEnd()) {
    QJsonObject entry = QJsonDocument::fromJson(f.readLine()).object();
    // A line that does not parse as a JSON object comes out empty and is skipped.
    if (entry.isEmpty())
      continue;
    QJsonArray attachments;
    for (const QJsonValue &v : entry.value("feed").toObject().value("attachments").toArray()) {
      // Going through QVariant accepts an id written as a number or as a string.
      const qint64 id = v.toVariant().toLongLong();
      std::optional<FileRecord> r = m_store.file(id);
      if (!r || r->userId != entry.value("user_id").toVariant().toLongLong())
        continue; // only the poster's own uploads travel with the entry
      QJsonObject a{{"id", id}, {"fileName", r->fileName}, {"size", r->size}};
      QFile content(m_store.contentPath(id));
      // Files above 4 MiB are still listed with name and size, but without contentBase64.
      if (r->size <= kMaxAttachmentBytes && content.open(QIODevice::ReadOnly))
        a.insert("contentBase64", QString::fromLatin1(content.readAll().toBase64()));
      attachments.append(a);
    }
    entry.insert("attachmentFiles", attachments);
    out.append(entry);
  }
  return out;
}

void ReportHost::install(httplib::Server &server) {
  server.Get("/__standin/feeds", [this](const httplib::Request &req, httplib::Response &res) {
    const std::string token = req.get_header_value("X-Standin-Token");
    const QByteArray expected = m_controlToken.toUtf8();
    // An empty configured token refuses everyone. The lengths must agree first, because
    // CRYPTO_memcmp reads the same number of bytes from both sides.
    if (expected.isEmpty() || token.size() != size_t(expected.size()) ||
        CRYPTO_memcmp(token.data(), expected.constData(), token.size()) != 0) {
      res.status = 403;
      res.set_content("{\"error\":\"control token missing or wrong\"}", "application/json");
      return;
    }
    const QByteArray body =
        QJsonDocument(QJsonObject{{"feeds", feeds()}}).toJson(QJsonDocument::Compact);
    res.set_content(body.toStdString(), "application/json; charset=utf-8");
  });
}

} // namespace standin
