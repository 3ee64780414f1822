#pragma once

// Test-facing state of the stand-in: recorded requests, injected faults and
// the outbox of messages the real service would have e-mailed.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <httplib.h>

#include <deque>
#include <mutex>
#include <optional>

namespace standin {

struct Fault {
  QString path; // exact, or a prefix when it ends in "*"
  QString method;
  QString host;
  int status = 0;
  QByteArray body;
  QString contentType;
  QString contentEncoding; // sent as Content-Encoding; the body is already encoded
  bool malformedJson = false;
  int delayMs = 0;
  bool drop = false;
  QString redirectTo;
  QJsonObject headers; // extra answer headers, name -> value
  int dripMs = 0;      // the body goes out one byte at a time, this far apart
  int count = 1;       // -1: until cleared

  static std::optional<Fault> fromJson(const QJsonObject &o, QString *error);
  QJsonObject toJson() const;
  QString kind() const;
};

struct Recorded {
  qint64 seq = 0;
  qint64 time = 0; // ms since epoch
  QString method;
  QString host;
  QString path;
  QString query;
  QJsonArray headers; // [[name, value], ...]
  QByteArray body;    // first kRecordedBodyLimit bytes
  qint64 bodySize = 0;
  QString bodySha256;
  QJsonArray parts;
  QString fault;
  int status = 0;

  QJsonObject toJson() const;
};

constexpr qint64 kRecordedBodyLimit = 64 * 1024;

// Sends a fault's answer body and headers: all at once, or one byte every
// dripMs for a client's stall limit to catch.
void sendFaultAnswer(const Fault &fault, int status, const QByteArray &body,
                     const std::string &type, httplib::Response &res);

class Control {
public:
  std::optional<Fault> takeFault(const QString &method, const QString &host, const QString &path);
  void addFault(const Fault &f);
  void clearFaults();
  QJsonArray faults() const;

  qint64 nextSeq();
  void record(Recorded r);
  QJsonArray requests(bool clear);
  void clearRequests();

  void sendMail(const QString &to, const QString &subject, const QString &text);
  QJsonArray mail() const;

private:
  mutable std::mutex m_mutex;
  QList<Fault> m_faults;
  std::deque<Recorded> m_requests;
  qint64 m_seq = 0;
  QJsonArray m_mail;
};

} // namespace standin
