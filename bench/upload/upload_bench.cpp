// Uploads one file (1 GiB by default) to the stand-in service on loopback in
// paired rounds: first through AttachUploader (the client), then with curl,
// the same file to the same server. After each upload the bench checks what
// the server stored (the part it parsed and the file it kept: size and
// SHA-256) and prints the wall time, the uploader's CPU time and the
// server's CPU time. At the end: the throughput ratio (the median of the
// rounds' paired ratios, client over curl; goal at least 0.9),
// CPU seconds per GiB on both sides and the client's peak resident memory.
// Nothing is asserted; a wrong stored file ends the run with status 1.
//
//   bench_upload [size in MiB, default 1024] [rounds, default 3]
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "platform/http/Tls.h"
#include "service/KorvelServiceProvider.h"
#include "service/upload/AttachmentUploadManager.h"
#include "service/upload/FileAttachmentWrapper.h"
#include "support/StandinServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include "BenchStats.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

qint64 peakRssKiB() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').first().toLongLong();
  return -1;
}

double seconds(const timeval &t) {
  return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// User + system CPU seconds of this process (who: RUSAGE_SELF) or of its
// children that have ended and been waited for (RUSAGE_CHILDREN).
double cpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// User + system CPU seconds of another process, all its threads.
double processCpuSeconds(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return -1;
  const QByteArray text = stat.readAll();
  // The command name may hold blanks: fields count from after its ")".
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13)
    return -1;
  const double ticks = double(sysconf(_SC_CLK_TCK));
  return (fields[11].toLongLong() + fields[12].toLongLong()) / ticks; // utime, stime
}

bool makeFile(const QString &path, qint64 bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    return false;
  QByteArray block(1 << 20, Qt::Uninitialized);
  auto *rng = QRandomGenerator::global();
  for (qint64 written = 0; written < bytes; written += block.size()) {
    rng->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
    if (f.write(block.constData(), qMin<qint64>(block.size(), bytes - written)) < 0)
      return false;
  }
  return f.flush();
}

QByteArray sha256Of(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(&f);
  return hash.result().toHex();
}

struct Round {
  double wall = -1;     // seconds until the answer was in
  double clientCpu = 0; // CPU seconds of the uploading side
  double serverCpu = 0; // CPU seconds of the stand-in meanwhile
  qint64 fileId = 0;    // the id the server gave the file
};

// The upload through the client, until its result notification arrived.
Round clientUpload(const QString &file, qint64 timeStamp, qint64 standinPid) {
  FileAttachmentWrapper item;
  item.iFileStoragePath = file;
  item.iFileName = "bench.bin";
  item.iContentType = 2;
  QEventLoop loop;
  Round round;
  QObject context;
  auto &center = platform::NotificationCenter::defaultCenter();
  center.addObserver(
      "Uploadng_Notfcaton" + QString::number(timeStamp), nullptr,
      [&](const platform::Notification &n) {
        const QVariantMap result = n.userInfo.value("UPLOADING_RESPONSE_DICTIONARY").toMap();
        if (n.userInfo.value("success").toBool())
          round.fileId = result.value("FILE_ATTACH_ID").toLongLong();
        loop.quit();
      },
      &context);
  center.addObserver(
      "Uploadng_Failed_Notfcaton" + QString::number(timeStamp), nullptr,
      [&](const platform::Notification &n) {
        std::fprintf(stderr, "client upload failed: %s\n",
                     qPrintable(n.userInfo.value("message").toString()));
        loop.quit();
      },
      &context);
  const double cpu0 = cpuSeconds(RUSAGE_SELF);
  const double server0 = processCpuSeconds(standinPid);
  QElapsedTimer t;
  t.start();
  if (!AttachmentUploadManager::SharedInstance()->UploadItem_TimeStamp(&item, timeStamp))
    return round;
  loop.exec();
  const double wall = t.nsecsElapsed() / 1e9;
  round.clientCpu = cpuSeconds(RUSAGE_SELF) - cpu0;
  round.serverCpu = processCpuSeconds(standinPid) - server0;
  if (round.fileId > 0)
    round.wall = wall;
  return round;
}

// The same upload with curl as the "pics" part.
Round curlUpload(const QString &url, const QString &caFile, const QString &file,
                 qint64 standinPid) {
  Round round;
  QProcess curl;
  const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
  const double server0 = processCpuSeconds(standinPid);
  QElapsedTimer t;
  t.start();
  curl.start("curl", {"-sS", "--cacert", caFile, "-F", "pics=@" + file, url});
  if (!curl.waitForFinished(30 * 60 * 1000) || curl.exitCode() != 0) {
    std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
    return round;
  }
  const double wall = t.nsecsElapsed() / 1e9;
  round.clientCpu = cpuSeconds(RUSAGE_CHILDREN) - cpu0; // curl has been waited for
  round.serverCpu = processCpuSeconds(standinPid) - server0;
  const QJsonObject reply = QJsonDocument::fromJson(curl.readAllStandardOutput()).object();
  if (reply.value("status").toInt() != 200) {
    std::fprintf(stderr, "curl: the server did not take the file\n");
    return round;
  }
  round.fileId = reply.value("info").toArray().first().toObject().value("id").toInteger();
  round.wall = wall;
  return round;
}

// What the server parsed and what it kept must be the file, byte for byte.
bool storedIntact(testing_support::StandinServer &server, const Round &round, qint64 size,
                  const QByteArray &sha) {
  bool parsed = false;
  for (const auto &r : server.takeRequests())
    for (const auto &p : r.parts) {
      const QJsonObject part = p.toObject();
      if (part.value("name").toString() == QLatin1String("pics"))
        parsed = part.value("size").toInteger() == size &&
                 part.value("sha256").toString().toLatin1() == sha;
    }
  const QString stored = server.dataDir() + QStringLiteral("/blobs/%1/content").arg(round.fileId);
  const bool kept = QFileInfo(stored).size() == size && sha256Of(stored) == sha;
  QFile::remove(stored); // keeps the disk from filling over many rounds
  if (!parsed || !kept)
    std::fprintf(stderr, "stored file differs: part %s, file %s\n", parsed ? "ok" : "WRONG",
                 kept ? "ok" : "WRONG");
  return parsed && kept;
}

void printRound(int r, const char *who, const Round &round, double gib) {
  std::printf("round %d %-6s %7.3f s  %7.1f MiB/s  client CPU %6.2f s  server CPU %6.2f s\n", r,
              who, round.wall, gib * 1024 / round.wall, round.clientCpu, round.serverCpu);
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  app.setApplicationName("Korvel");
  app.setOrganizationName("Korvel");
  const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
  const int rounds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 3;

  QTemporaryDir home(QDir::tempPath() + "/korvel-bench-XXXXXX");
  qputenv("HOME", QFile::encodeName(home.path()));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/.local/share"));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path() + "/runtime"));

  testing_support::StandinServer server;
  if (!server.isRunning()) {
    std::fprintf(stderr, "stand-in did not start: %s\n", qPrintable(server.errorString()));
    return 1;
  }
  const qint64 standinPid = server.processId();
  const qint64 userId = server.addUser("bench@korvel.localhost", "bench-password", "bench");
  const QString token = server.createSession("bench@korvel.localhost");
  settings::serviceExtraCaFile.set(server.caFile());
  auto *provider = KorvelServiceProvider::sharedInstance();
  provider->SetServerURL(server.host());
  provider->SetZelcorSessionID(token);
  provider->SetZelcorUserTesselID(userId);

  const QString file = home.filePath("upload.bin");
  const qint64 size = mib << 20;
  if (!makeFile(file, size)) {
    std::fprintf(stderr, "could not write the test file\n");
    return 1;
  }
  const QByteArray sha = sha256Of(file);
  const qint64 baseline = peakRssKiB();
  const QString url =
      server.baseUrl().toString() +
      "/fu?attachment_type=FA&folder_id=null&brightRelay=Y&convertVideo=N&&tessel_id=" +
      QString::number(userId) + "&_tessel_session_id=" + token;
  server.clearRequests();

  const double gib = double(size) / double(1 << 30);
  std::vector<double> ratios, clientMiBs, curlMiBs;
  double clientCpu = 0, curlCpu = 0, serverForClient = 0, serverForCurl = 0;
  for (int r = 1; r <= rounds; ++r) {
    const Round k = clientUpload(file, r, standinPid);
    if (k.wall < 0 || !storedIntact(server, k, size, sha))
      return 1;
    printRound(r, "client", k, gib);
    const Round c = curlUpload(url, server.caFile(), file, standinPid);
    if (c.wall < 0 || !storedIntact(server, c, size, sha))
      return 1;
    printRound(r, "curl", c, gib);
    // Throughput ratio of the round's pair: client over curl.
    ratios.push_back(c.wall / k.wall);
    clientMiBs.push_back(gib * 1024 / k.wall);
    curlMiBs.push_back(gib * 1024 / c.wall);
    clientCpu += k.clientCpu;
    curlCpu += c.clientCpu;
    serverForClient += k.serverCpu;
    serverForCurl += c.serverCpu;
  }
  const double perGib = 1.0 / (gib * rounds);
  std::printf("file size                 %lld MiB, stored size and SHA-256 checked every round\n",
              static_cast<long long>(mib));
  reportPairedRatio("throughput, client over curl", ratios, 0.9, /*atLeast=*/true);
  std::printf("client throughput         %.1f MiB/s median (curl %.1f MiB/s median)\n",
              median(clientMiBs), median(curlMiBs));
  std::printf("client CPU per GiB        %.2f s (curl %.2f s)\n", clientCpu * perGib,
              curlCpu * perGib);
  std::printf("server CPU per GiB        %.2f s with the client, %.2f s with curl\n",
              serverForClient * perGib, serverForCurl * perGib);
  const double peakMiB = peakRssKiB() / 1024.0;
  std::printf("client peak memory        %.1f MiB VmHWM (%.1f MiB before the uploads); goal < 64 "
              "MiB: %s\n",
              peakMiB, baseline / 1024.0, peakMiB < 64 ? "met" : "NOT MET");
  return 0;
}
