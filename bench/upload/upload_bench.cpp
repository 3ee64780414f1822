// Uploads one 1 GiB file to the stand-in service on loopback, first with
// curl, then through AttachUploader, in alternating rounds; prints each
// time, the throughput ratio (client / curl, best round of each) and the
// client's peak resident memory (VmHWM). Nothing is asserted.
//
//   bench_upload [size in MiB, default 1024] [rounds, default 2]
#include "platform/UserDefaults.h"
#include "platform/http/Tls.h"
#include "service/KorvelServiceProvider.h"
#include "service/upload/AttachmentUploadManager.h"
#include "service/upload/FileAttachmentWrapper.h"
#include "support/StandinServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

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

// Seconds curl takes to upload the file as the "pics" part; -1 on failure.
double curlUpload(const QString &url, const QString &caFile, const QString &file) {
  QProcess curl;
  QElapsedTimer t;
  t.start();
  curl.start("curl", {"-sS", "--cacert", caFile, "-o", "/dev/null", "-w", "%{http_code}", "-F",
                      "pics=@" + file, url});
  if (!curl.waitForFinished(30 * 60 * 1000) || curl.exitCode() != 0) {
    std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
    return -1;
  }
  const double s = t.nsecsElapsed() / 1e9;
  if (curl.readAllStandardOutput() != "200") {
    std::fprintf(stderr, "curl: unexpected status\n");
    return -1;
  }
  return s;
}

// Seconds the client takes for the same upload, until its result arrives.
double clientUpload(const QString &file, qint64 timeStamp) {
  FileAttachmentWrapper item;
  item.iFileStoragePath = file;
  item.iFileName = "bench.bin";
  item.iContentType = 2;
  QEventLoop loop;
  bool ok = false;
  QObject context;
  auto &center = platform::NotificationCenter::defaultCenter();
  center.addObserver(
      "Uploadng_Notfcaton" + QString::number(timeStamp), nullptr,
      [&](const platform::Notification &n) {
        ok = n.userInfo.value("success").toBool() &&
             n.userInfo.value("UPLOADING_RESPONSE_DICTIONARY")
                     .toMap()
                     .value("FILE_ATTACH_ID")
                     .toLongLong() > 0;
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
  QElapsedTimer t;
  t.start();
  if (!AttachmentUploadManager::SharedInstance()->UploadItem_TimeStamp(&item, timeStamp))
    return -1;
  loop.exec();
  const double s = t.nsecsElapsed() / 1e9;
  return ok ? s : -1;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  app.setApplicationName("Korvel");
  app.setOrganizationName("Korvel");
  const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
  const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 2;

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
  const qint64 userId = server.addUser("bench@korvel.localhost", "bench-password", "bench");
  const QString token = server.createSession("bench@korvel.localhost");
  platform::UserDefaults::standard().setValue(platform::http::kCaFileSettingKey, server.caFile());
  auto *provider = KorvelServiceProvider::sharedInstance();
  provider->SetServerURL(server.host());
  provider->SetZelcorSessionID(token);
  provider->SetZelcorUserTesselID(userId);

  const QString file = home.filePath("upload.bin");
  if (!makeFile(file, mib << 20)) {
    std::fprintf(stderr, "could not write the test file\n");
    return 1;
  }
  const qint64 baseline = peakRssKiB();
  const QString url =
      server.baseUrl().toString() +
      "/fu?attachment_type=FA&folder_id=null&brightRelay=Y&convertVideo=N&&tessel_id=" +
      QString::number(userId) + "&_tessel_session_id=" + token;

  double bestCurl = 1e300, bestClient = 1e300;
  for (int r = 0; r < rounds; ++r) {
    const double c = curlUpload(url, server.caFile(), file);
    const double k = clientUpload(file, r);
    std::printf("round %d: curl %.3f s, client %.3f s\n", r + 1, c, k);
    if (c < 0 || k < 0)
      return 1;
    bestCurl = std::min(bestCurl, c);
    bestClient = std::min(bestClient, k);
  }
  const double bytes = double(mib << 20);
  std::printf("file size            %lld MiB\n", static_cast<long long>(mib));
  std::printf("curl throughput      %.1f MiB/s\n", bytes / bestCurl / (1 << 20));
  std::printf("client throughput    %.1f MiB/s\n", bytes / bestClient / (1 << 20));
  std::printf("ratio client/curl    %.3f (aim >= 0.9)\n", bestCurl / bestClient);
  std::printf("client peak memory   %.1f MiB VmHWM (%.1f MiB before the uploads; aim < 64 MiB)\n",
              peakRssKiB() / 1024.0, baseline / 1024.0);
  return 0;
}
