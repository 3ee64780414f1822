#include "Control.h"

#include <QDateTime>

#include <chrono>
#include <memory>
#include <thread>

namespace standin {

namespace {
constexpr size_t kMaxRecorded = 5000;
}

// Reads all fields first and checks them afterwards, so the checks see defaults for missing or
// wrongly typed values. *error is written only on rejection and must point to a string.
std::optional<Fault> Fault::fromJson(const QJsonObject &o, QString *error) {
  Fault f;
  f.path = o.value("path").toString();
  f.method = o.value("method").toString().toUpper();
  f.host = o.value("host").toString();
  f.status = o.value("status").toInt();
  if (o.contains("bodyBase64"))
    f.body = QByteArray::fromBase64(o.value("bodyBase64").toString().toLatin1());
  else
    f.body = o.value("body").toString().toUtf8();
  f.contentType = o.value("contentType").toString();
  f.contentEncoding = o.value("contentEncoding").toString();
  f.malformedJson = o.value("malformedJson").toBool();
  f.delayMs = o.value("delayMs").toInt();
  f.drop = o.value("drop").toBool();
  f.redirectTo = o.value("redirectTo").toString();
  f.headers = o.value("headers").toObject();
  f.dripMs = o.value("dripMs").toInt();
  // Defaults to 1 when count is missing or not a number, so a plain fault fires once; an explicit
  // 0 stays 0 and is rejected below.
  f.count = o.value("count").toInt(1);
  if (f.path.isEmpty() || !f.path.startsWith('/')) {
    *error = QStringLiteral("a fault needs a path that starts with /");
    return std::nullopt;
  }
  if (f.count == 0 || f.count < -1) {
    *error = QStringLiteral("count must be positive or -1");
    return std::nullopt;
  }
  if (f.status != 0 && (f.status < 100 || f.status > 599)) {
    *error = QStringLiteral("status must be between 100 and 599");
    return std::nullopt;
  }
  if (f.dripMs < 0 || f.dripMs > 600000) {
    *error = QStringLiteral("dripMs must be between 0 and 600000");
    return std::nullopt;
  }
  if (f.delayMs < 0 || f.delayMs > 600000) {
    *error = QStringLiteral("delayMs must be between 0 and 600000");
    return std::nullopt;
  }
  // Path, host, headers, dripMs and count only shape a fault. {"path":"/a","dripMs":50} has no
  // kind and is refused, because there would be no effect to apply.
  if (f.kind().isEmpty()) {
    *error = QStringLiteral("a fault needs status, body, malformedJson, delayMs, drop or "
                            "redirectTo");
    return std::nullopt;
  }
  return f;
}

QJsonObject Fault::toJson() const {
  return {{"path", path},
          {"method", method},
          {"host", host},
          {"status", status},
          {"bodyBase64", QString::fromLatin1(body.toBase64())},
          {"contentType", contentType},
          {"contentEncoding", contentEncoding},
          {"malformedJson", malformedJson},
          {"delayMs", delayMs},
          {"drop", drop},
          {"redirectTo", redirectTo},
          {"headers", headers},
          {"dripMs", dripMs},
          {"count", count}};
}

// The order decides which effect names a fault that sets several: status 503 with a body is
// "status", and adding drop makes it "drop". An empty result means no effect, which fromJson
// relies on.
QString Fault::kind() const {
  if (drop)
    return QStringLiteral("drop");
  if (!redirectTo.isEmpty())
    return QStringLiteral("redirect");
  if (malformedJson)
    return QStringLiteral("malformedJson");
  if (status != 0)
    return QStringLiteral("status");
  if (!body.isEmpty())
    return QStringLiteral("body");
  if (delayMs > 0)
    return QStringLiteral("delay");
  return {};
}

std::optional<Fault> Control::takeFault(const QString &method, const QString &host,
                                        const QString &path) {
  std::lock_guard lock(m_mutex);
  for (int i = 0; i < m_faults.size(); ++i) {
    Fault &f = m_faults[i];
    const bool pathOk = f.path.endsWith('*') ? path.startsWith(f.path.chopped(1)) : path == f.path;
    if (!pathOk || (!f.method.isEmpty() && f.method != method) ||
        (!f.host.isEmpty() && f.host.compare(host, Qt::CaseInsensitive) != 0))
      continue;
    // Copied before the count drops, because removeAt invalidates f. The first match in insertion
    // order wins: with count 2 it serves two requests and is removed on the second, while -1 is
    // never decremented and stays.
    Fault hit = f;
    if (f.count > 0 && --f.count == 0)
      m_faults.removeAt(i);
    return hit;
  }
  return std::nullopt;
}

void Control::addFault(const Fault &f) {
  std::lock_guard lock(m_mutex);
  m_faults.append(f);
}

void Control::clearFaults() {
  std::lock_guard lock(m_mutex);
  m_faults.clear();
}

QJsonArray Control::faults() const {
  std::lock_guard lock(m_mutex);
  QJsonArray a;
  for (const Fault &f : m_faults)
    a.append(f.toJson());
  return a;
}

qint64 Control::nextSeq() {
  std::lock_guard lock(m_mutex);
  return ++m_seq;
}

void Control::record(Recorded r) {
  std::lock_guard lock(m_mutex);
  // Requests finish out of order; keep them ordered by arrival.
  auto it = m_requests.end();
  // Walks back from the end, which is short when requests finish nearly in order. With 1, 2, 4
  // stored, 3 steps over 4 and lands before it. The trim below then drops the lowest numbers
  // first, even the new entry if it is the oldest.
  while (it != m_requests.begin() && std::prev(it)->seq > r.seq)
    --it;
  m_requests.insert(it, std::move(r));
  while (m_requests.size() > kMaxRecorded)
    m_requests.pop_front();
}

// Copying and clearing happen under one lock, so a request recorded meanwhile is either in this
// answer or kept for the next.
QJsonArray Control::requests(bool clear) {
  std::lock_guard lock(m_mutex);
  QJsonArray a;
  for (const Recorded &r : m_requests)
    a.append(r.toJson());
  if (clear)
    m_requests.clear();
  return a;
}

void Control::clearRequests() {
  std::lock_guard lock(m_mutex);
  m_requests.clear();
}

void Control::sendMail(const QString &to, const QString &subject, const QString &text) {
  std::lock_guard lock(m_mutex);
  m_mail.append(QJsonObject{{"to", to},
                            {"subject", subject},
                            {"text", text},
                            {"time", QDateTime::currentMSecsSinceEpoch()}});
}

QJsonArray Control::mail() const {
  std::lock_guard lock(m_mutex);
  return m_mail;
}

// bodyTruncated is derived by comparing the full size with the bytes kept: 100000 received and
// 65536 kept gives true. bodySize must therefore hold the full length.
QJsonObject Recorded::toJson() const {
  return {{"seq", seq},
          {"time", time},
          {"method", method},
          {"host", host},
          {"path", path},
          {"query", query},
          {"headers", headers},
          {"bodyBase64", QString::fromLatin1(body.toBase64())},
          {"bodySize", bodySize},
          {"bodySha256", bodySha256},
          {"bodyTruncated", bodySize > body.size()},
          {"parts", parts},
          {"fault", fault},
          {"status", status}};
}

void sendFaultAnswer(const Fault &fault, int status, const QByteArray &body,
                     const std::string &type, httplib::Response &res) {
  res.status = status;
  for (auto it = fault.headers.begin(); it != fault.headers.end(); ++it)
    res.set_header(it.key().toStdString(), it.value().toString().toStdString());
  if (fault.dripMs <= 0 || body.isEmpty()) {
    res.set_content(body.toStdString(), type);
    return;
  }
  // The provider runs after this function has returned, so the bytes live in a shared pointer that
  // the lambda holds.
  auto data = std::make_shared<std::string>(body.toStdString());
  const auto gap = std::chrono::milliseconds(fault.dripMs);
  res.set_content_provider(data->size(), type,
                           [data, gap](size_t offset, size_t, httplib::DataSink &sink) {
                             // Each call sleeps and then sends one byte at the given offset, so
                             // 100 bytes with dripMs 50 take at least 5 seconds. Returning false
                             // ends the transfer once the client is gone.
                             std::this_thread::sleep_for(gap);
                             return sink.is_writable() && sink.write(data->data() + offset, 1);
                           });
}

} // namespace standin
