// korvel-standin: the project's stand-in for the hosted service. Serves the
// service's HTTPS API on one loopback port; see README.md.

#include "Control.h"
#include "Crypto.h"
#include "Listen.h"
#include "Report.h"
#include "Service.h"
#include "Store.h"
#include "Tls.h"

#include <httplib.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

// Also the number of connections served at once; a 33rd waits until a worker is free.
constexpr int kWorkers = 32;
constexpr int kKeepAliveSeconds = 5;
// The port a kept-port stand-in tries first when it has none of its own yet.
constexpr int kDefaultKeptPort = 47443;

// The port kept in the data folder by an earlier run, or 0.
int readKeptPort(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  bool ok = false;
  const int port = QString::fromLatin1(f.read(16)).trimmed().toInt(&ok);
  // Text that is not a number, zero, a negative value and anything from 65536 up all count as no
  // kept port.
  return ok && port > 0 && port < 65536 ? port : 0;
}

// QSaveFile writes to a temporary file and renames it on commit, so a program waiting for the port
// file does not read half a number. Failure to write does not stop the server; the port is printed
// on stdout as well.
void writePortFile(const QString &path, int port) {
  QSaveFile f(path);
  if (f.open(QIODevice::WriteOnly)) {
    f.write(QByteArray::number(port) + "\n");
    f.commit();
  }
}

// A variable that is set but empty counts as unset.
QString envOr(const char *name, const QString &fallback) {
  const QString v = qEnvironmentVariable(name);
  return v.isEmpty() ? fallback : v;
}

bool isLoopback(const QString &host) {
  return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
         host == QLatin1String("localhost");
}

// A new control token for this run, written where the starter reads it
// (0600); a token of an earlier run is worth nothing.
QString writeNewToken(const QString &path) {
  const QString t = standin::randomToken(24);
  QSaveFile out(path);
  if (out.open(QIODevice::WriteOnly)) {
    // Set before the token is written, so the file that commit() puts in place already has the
    // narrow permissions.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(t.toLatin1() + "\n");
    out.commit();
  }
  return t;
}

} // namespace

// Sets up in a fixed order: signals, options, store, certificates, port, routes, and then the
// lines that tell the starter the port. Returns 2 for arguments it refuses, 1 when the store, TLS
// or the port fails, and 0 after a stop signal.
int main(int argc, char **argv) {
  // Signals go to one waiting thread, which stops the server.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Must happen before any thread starts, since threads inherit the mask. A worker without it
  // could receive SIGTERM and end the process before the waiting thread sees the signal.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a connection the client has closed then gives an error for that connection instead
  // of ending the process.
  std::signal(SIGPIPE, SIG_IGN);

  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("korvel-standin");

  QCommandLineParser parser;
  parser.setApplicationDescription("Stand-in for the Korvel hosted service (HTTPS on loopback).");
  parser.addHelpOption();
  const QString defaultData = QDir::homePath() + "/.local/share/korvel-standin";
  QCommandLineOption dataOpt("data-dir", "Folder for accounts, files and sessions.", "dir",
                             defaultData);
  QCommandLineOption tlsOpt("tls-dir",
                            "Folder for the CA and server certificate (default: "
                            "<data-dir>/tls).",
                            "dir");
  QCommandLineOption hostOpt("host", "Loopback address to listen on.", "address", "127.0.0.1");
  QCommandLineOption portOpt("port", "Port; 0 picks a free one.", "port", "0");
  QCommandLineOption portFileOpt("port-file", "Write the chosen port to this file.", "file");
  QCommandLineOption keepPortOpt(
      "keep-port",
      "Listen on the port of the last run, kept in <data-dir>/port; the first time, or when "
      "that port is taken, on the default port when it is free, else on any free port.");
  QCommandLineOption defaultPortOpt("default-port", "The kept port's first choice.", "port",
                                    QString::number(kDefaultKeptPort));
  QCommandLineOption publicHostOpt("public-host",
                                   "host:port handed out as the company domain (default: "
                                   "<host>:<port>).",
                                   "host");
  QCommandLineOption keyOpt("password-key",
                            "Key of the login password encryption (default: "
                            "$KORVEL_PASSWORD_KEY or the built-in stand-in key).",
                            "key");
  QCommandLineOption credOpt("api-credential",
                             "Require 'Authorization: Basic <credential>' on POST /api/ "
                             "(default: $KORVEL_API_CREDENTIAL; unset: not checked).",
                             "base64");
  QCommandLineOption demoOpt("demo", "Create the demo account demo@korvel.localhost.");
  QCommandLineOption demoPwOpt("demo-password",
                               "Password of the demo account (default: "
                               "$KORVEL_STANDIN_DEMO_PASSWORD or korvel-demo).",
                               "password");
  QCommandLineOption versionOpt("latest-version", "Version the version check reports.", "version",
                                "1.0.0");
  QCommandLineOption logOpt("log-file", "Write the request log here instead of stderr.", "file");
  QCommandLineOption quietOpt("quiet", "No request log.");
  parser.addOptions({dataOpt, tlsOpt, hostOpt, portOpt, portFileOpt, keepPortOpt, defaultPortOpt,
                     publicHostOpt, keyOpt, credOpt, demoOpt, demoPwOpt, versionOpt, logOpt,
                     quietOpt});
  // Has to come before process(), which exits with an error on an option it does not know.
  standin::ReportHost::addOptions(parser);
  parser.process(app);

  const QString host = parser.value(hostOpt);
  if (!isLoopback(host)) {
    std::fprintf(stderr, "korvel-standin: listens on loopback only (127.0.0.1, ::1)\n");
    return 2;
  }
  // Made absolute so the paths printed at the end also work for a starter in another working
  // directory.
  const QString dataDir = QDir(parser.value(dataOpt)).absolutePath();
  const QString tlsDir =
      parser.isSet(tlsOpt) ? QDir(parser.value(tlsOpt)).absolutePath() : dataDir + "/tls";

  standin::Store store(dataDir);
  QString error;
  if (!store.load(&error)) {
    std::fprintf(stderr, "korvel-standin: %s\n", qPrintable(error));
    return 1;
  }
  standin::TlsFiles tls;
  if (!standin::ensureTlsFiles(tlsDir, &tls, &error)) {
    std::fprintf(stderr, "korvel-standin: %s\n", qPrintable(error));
    return 1;
  }

  standin::Config config;
  // The option wins over the environment variable, which wins over the default in Config.
  config.passwordKey = parser.isSet(keyOpt) ? parser.value(keyOpt)
                                            : envOr("KORVEL_PASSWORD_KEY", config.passwordKey);
  config.apiCredential =
      parser.isSet(credOpt) ? parser.value(credOpt) : qEnvironmentVariable("KORVEL_API_CREDENTIAL");
  config.latestVersion = parser.value(versionOpt);
  // Written before the LISTENING line is printed, so a starter that waits for that line finds this
  // run's token in the file.
  config.controlToken = writeNewToken(dataDir + "/control-token");

  std::FILE *logFile = stderr;
  if (parser.isSet(logOpt)) {
    logFile = std::fopen(QFile::encodeName(parser.value(logOpt)).constData(), "a");
    if (!logFile)
      logFile = stderr;
  }
  // Workers log at the same time, and the lock keeps their lines whole. The mutex is shared
  // through a pointer because std::function needs a copyable callable, and a mutex cannot be
  // copied.
  auto logMutex = std::make_shared<std::mutex>();
  if (!parser.isSet(quietOpt))
    config.log = [logFile, logMutex](const QString &line) {
      std::lock_guard lock(*logMutex);
      std::fprintf(logFile, "%s %s\n",
                   qPrintable(QDateTime::currentDateTime().toString(Qt::ISODateWithMs)),
                   qPrintable(line));
      std::fflush(logFile);
    };

  // Loads both PEM files in the constructor, so ensureTlsFiles() must have run by now; is_valid()
  // below tells whether they were usable.
  httplib::SSLServer server(QFile::encodeName(tls.serverCert).constData(),
                            QFile::encodeName(tls.serverKey).constData());
  if (!server.is_valid()) {
    std::fprintf(stderr, "korvel-standin: cannot set up TLS from %s\n", qPrintable(tlsDir));
    return 1;
  }
  server.set_read_timeout(60);
  server.set_write_timeout(60);
  // Each open connection holds a worker while it waits: an idle kept-alive
  // connection for the keep-alive time, one that never speaks for the read
  // time. Short keep-alives and enough workers keep idle clients from
  // stalling everyone else.
  server.set_keep_alive_timeout(kKeepAliveSeconds);
  server.set_keep_alive_max_count(1000);
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };

  // Text that is not a number becomes 0, which asks for a free port.
  int port = parser.value(portOpt).toInt();
  const std::string bindHost =
      host == QLatin1String("localhost") ? "127.0.0.1" : host.toStdString();
  const QString keptPortFile = dataDir + "/port";
  bool bound = false;
  if (parser.isSet(keepPortOpt)) {
    // A company domain saved by a client names the port: the same port on
    // every run keeps it valid.
    port = 0;
    // Tries the kept port, then the default one. With 50123 kept but taken and 47443 free, the
    // result is 47443. If neither can be bound, `port` is still 0 and the bind below takes any
    // free port.
    for (const int candidate : {readKeptPort(keptPortFile), parser.value(defaultPortOpt).toInt()}) {
      if (candidate <= 0 || candidate >= 65536)
        continue;
      if (standin::bindExclusively(server, bindHost, candidate, "korvel-standin", true) > 0) {
        port = candidate;
        bound = true;
        break;
      }
      std::fprintf(stderr, "korvel-standin: %s; trying another\n",
                   standin::bindFailure(bindHost, candidate).c_str());
    }
  }
  if (!bound)
    port = standin::bindExclusively(server, bindHost, port, "korvel-standin");
  if (port <= 0)
    return 1;
  // An IPv6 address needs brackets before ":port" can follow it.
  const QString hostPart =
      host == QLatin1String("::1") ? QStringLiteral("[::1]") : QString::fromStdString(bindHost);
  // The port is known only after binding, so this is filled in here, before the service is built
  // from `config`.
  config.publicHost = parser.isSet(publicHostOpt) ? parser.value(publicHostOpt)
                                                  : QStringLiteral("%1:%2").arg(hostPart).arg(port);

  if (parser.isSet(demoOpt)) {
    const QString pw = parser.isSet(demoPwOpt)
                           ? parser.value(demoPwOpt)
                           : envOr("KORVEL_STANDIN_DEMO_PASSWORD", QStringLiteral("korvel-demo"));
    store.addOrReplaceUser(QStringLiteral("demo@korvel.localhost"), pw, QStringLiteral("demo"),
                           QStringLiteral("Demo User"), false);
    std::fprintf(stderr,
                 "korvel-standin: demo account demo@korvel.localhost, password %s, company "
                 "domain %s\n",
                 qPrintable(pw), qPrintable(config.publicHost));
  }

  standin::ReportHost report(store, config.controlToken);
  if (!report.configure(parser))
    return 2;
  report.install(server); // before the service's catch-all routes

  standin::Control control;
  standin::Service service(config, store, control);
  service.install(server);

  // Saves whichever port was bound, even one picked as a last resort, so the next run tries that
  // one first.
  if (parser.isSet(keepPortOpt))
    writePortFile(keptPortFile, port);
  if (parser.isSet(portFileOpt))
    writePortFile(parser.value(portFileOpt), port);
  std::printf("LISTENING %d\nURL https://%s\nCA %s\nDATA %s\n", port, qPrintable(config.publicHost),
              qPrintable(tls.caCert), qPrintable(dataDir));
  // A pipe is block-buffered, so without the flush a starter reading these lines could wait
  // indefinitely.
  std::fflush(stdout);

  // sigwait takes a blocked signal as an ordinary return value, so stop() runs in a normal thread
  // and not inside a signal handler.
  std::thread stopper([&server, stopSignals]() {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.stop();
  });
  // Detached because the thread may still be in sigwait when the server ends for another reason,
  // and a join would then hang.
  stopper.detach();

  // Blocks here, serving requests, until stop() is called.
  server.listen_after_bind();
  return 0;
}
