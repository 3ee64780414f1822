// korvel-videosite-standin: the project's stand-in for the video site's
// OAuth and Data API. Serves HTTPS on one loopback port; see README.md.

#include "Crypto.h"
#include "Listen.h"
#include "Tls.h"
#include "VideoSiteService.h"

#include <httplib.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <thread>

// Starts an HTTPS server on one loopback address and runs it until SIGINT or SIGTERM arrives.
// Command-line options fill a config, which the service takes together with a shared control
// object before it installs itself on the server. The port is bound before the service is built,
// and the address, CA path and data folder go to stdout just before the blocking listen call. A
// separate thread waits for the stop signals and ends that call. Bad host values exit with 2, and
// TLS or bind failures with 1.
int main(int argc, char **argv) {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Threads inherit the signal mask, so this has to run before any thread starts. Otherwise a
  // thread with the signals unblocked could take SIGINT and end the process before sigwait sees
  // it.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // With SIGPIPE ignored, writing to a connection the client has dropped gives an error instead of
  // killing the process.
  std::signal(SIGPIPE, SIG_IGN);

  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("korvel-videosite-standin");

  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Stand-in for the video site's sign-in and API (HTTPS on loopback).");
  parser.addHelpOption();
  QCommandLineOption dataOpt("data-dir", "Folder for the control token and the TLS files.", "dir",
                             QDir::homePath() + "/.local/share/korvel-videosite-standin");
  QCommandLineOption tlsOpt("tls-dir", "Folder for the CA and server certificate.", "dir");
  QCommandLineOption hostOpt("host", "Loopback address to listen on.", "address", "127.0.0.1");
  QCommandLineOption portOpt("port", "Port; 0 picks a free one.", "port", "0");
  QCommandLineOption clientIdOpt("client-id", "OAuth client id to accept.", "id",
                                 videosite::Config().clientId);
  QCommandLineOption clientSecretOpt("client-secret", "OAuth client secret to accept.", "secret",
                                     videosite::Config().clientSecret);
  QCommandLineOption emailOpt("user-email", "E-mail of the test user the sign-in approves.",
                              "email", videosite::Config().userEmail);
  QCommandLineOption lifetimeOpt("token-lifetime", "Seconds an access token lives.", "seconds",
                                 "3600");
  QCommandLineOption logOpt("log-file", "Write the request log here instead of stderr.", "file");
  QCommandLineOption quietOpt("quiet", "No request log.");
  parser.addOptions({dataOpt, tlsOpt, hostOpt, portOpt, clientIdOpt, clientSecretOpt, emailOpt,
                     lifetimeOpt, logOpt, quietOpt});
  parser.process(app);

  const QString host = parser.value(hostOpt);
  // The comparison is literal, so "localhost" is refused too.
  if (host != QLatin1String("127.0.0.1") && host != QLatin1String("::1")) {
    std::fprintf(stderr, "korvel-videosite-standin: listens on loopback only (127.0.0.1, ::1)\n");
    return 2;
  }
  const QString dataDir = QDir(parser.value(dataOpt)).absolutePath();
  QDir().mkpath(dataDir);
  const QString tlsDir =
      parser.isSet(tlsOpt) ? QDir(parser.value(tlsOpt)).absolutePath() : dataDir + "/tls";
  standin::TlsFiles tls;
  QString error;
  if (!standin::ensureTlsFiles(tlsDir, &tls, &error)) {
    std::fprintf(stderr, "korvel-videosite-standin: %s\n", qPrintable(error));
    return 1;
  }

  videosite::Config config;
  config.clientId = parser.value(clientIdOpt);
  config.clientSecret = parser.value(clientSecretOpt);
  config.userEmail = parser.value(emailOpt);
  // toInt() yields 0 for text that is no number, so "abc" and "-5" both end up as a lifetime of 1
  // second.
  config.tokenLifetimeSeconds = std::max(1, parser.value(lifetimeOpt).toInt());
  config.controlToken = standin::randomToken(24);
  {
    // QSaveFile writes to a temporary file and renames it on commit, so a reader never sees half a
    // token. Permissions are narrowed before the token is written.
    QSaveFile f(dataDir + "/control-token");
    if (f.open(QIODevice::WriteOnly)) {
      f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      f.write(config.controlToken.toLatin1() + "\n");
      f.commit();
    }
  }
  std::FILE *logFile = stderr;
  if (parser.isSet(logOpt))
    if (std::FILE *f = std::fopen(QFile::encodeName(parser.value(logOpt)).constData(), "a"))
      logFile = f;
  // std::function needs a copyable callable and a mutex cannot be copied; through the shared
  // pointer, every copy of the config locks the same one.
  auto logMutex = std::make_shared<std::mutex>();
  if (!parser.isSet(quietOpt))
    config.log = [logFile, logMutex](const QString &line) {
      std::lock_guard lock(*logMutex);
      std::fprintf(logFile, "%s %s\n",
                   qPrintable(QDateTime::currentDateTime().toString(Qt::ISODateWithMs)),
                   qPrintable(line));
      std::fflush(logFile);
    };

  httplib::SSLServer server(QFile::encodeName(tls.serverCert).constData(),
                            QFile::encodeName(tls.serverKey).constData());
  if (!server.is_valid()) {
    std::fprintf(stderr, "korvel-videosite-standin: cannot set up TLS from %s\n",
                 qPrintable(tlsDir));
    return 1;
  }
  server.set_read_timeout(60);
  server.set_write_timeout(60);
  // 600 MiB, that is 629,145,600 bytes for one request body.
  server.set_payload_max_length(600ULL * 1024 * 1024);

  const std::string bindHost = host.toStdString();
  int port = parser.value(portOpt).toInt();
  // The result replaces the requested port, so with --port 0 the lines printed below carry the
  // port really bound.
  port = standin::bindExclusively(server, bindHost, port, "korvel-videosite-standin");
  if (port <= 0)
    return 1;

  standin::Control control;
  videosite::Service service(config, control);
  service.install(server);

  // An IPv6 address needs brackets in a URL to keep its colons apart from the port.
  const QString hostPart = host == QLatin1String("::1") ? QStringLiteral("[::1]") : host;
  std::printf("LISTENING %d\nURL https://%s:%d\nCA %s\nDATA %s\n", port, qPrintable(hostPart), port,
              qPrintable(tls.caCert), qPrintable(dataDir));
  // Stdout is block-buffered when piped, so without the flush a parent process waiting for
  // LISTENING could hang.
  std::fflush(stdout);

  std::thread stopper([&server, stopSignals]() {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    // Runs on an ordinary thread, not in a signal handler, so stop() is free of async-signal
    // limits.
    server.stop();
  });
  stopper.detach();
  server.listen_after_bind();
  return 0;
}
