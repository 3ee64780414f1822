// The libcurl transport under every request: blocking sends, transfers
// reported on the main thread, downloads to a file, redirects, cancel and the
// mapping of failures onto transport codes, against the stand-in over TLS.
#include "support/ServiceStandin.h"

#include "platform/Settings.h"
#include "platform/http/HttpTransfer.h"
#include "platform/http/SyncHttp.h"
#include "platform/http/TransportError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <thread>

using platform::http::HttpExchange;
using platform::http::HttpResult;
using platform::http::HttpTransfer;
using platform::http::RedirectPolicy;
using testing_support::Fault;
using testing_support::waitUntil;

namespace {

namespace Code = platform::http::TransportCode;

// A small answer (about 50 KB on the wire) that decodes to 48 MiB.
Fault compressionBomb() {
  Fault bomb;
  // qCompress puts a four-byte length before the zlib data, and mid(4) cuts it off, or the body
  // would not be a valid deflate answer. The 48 MiB lie between the default cap of 32 MiB and the
  // 64 MiB one in the cap test, so the same body can both fail and pass.
  bomb.body = qCompress(QByteArray(48 << 20, ' '), 9).mid(4); // zlib stream: "deflate"
  bomb.contentEncoding = "deflate";
  bomb.contentType = "application/octet-stream";
  return bomb;
}

class TransportTest : public StandinTest {
protected:
  QUrl at(const QString &path) const { return QUrl(server->baseUrl().toString() + path); }

  // Blocks the test thread until the exchange ends. The options keep their default redirect rule,
  // which refuses another origin; the failure table depends on that.
  static HttpResult send(const QUrl &url, const QByteArray &method = "GET",
                         const QByteArray &body = {}, int timeoutMs = 10000) {
    platform::http::HttpSendOptions options;
    options.timeoutMs = timeoutMs;
    return platform::http::sendBlocking(platform::http::HttpRequest(url), method, body, options);
  }
};

// Everything a transfer reports, with the thread it came on.
struct Recorded {
  QStringList events;
  QByteArray data;
  QList<qint64> received;
  QList<qint64> sent;
  std::optional<HttpResult> result;
  bool offMainThread = false;

  // Connect before start(). The handlers write into this object, so it must stay at one address
  // while the transfer can still report; the transfer is also the context of each connection,
  // which ends them when it is destroyed.
  void attach(HttpTransfer *t) {
    const auto mark = [this] { offMainThread |= QThread::currentThread() != qApp->thread(); };
    QObject::connect(t, &HttpTransfer::responseReceived, t, [this, mark](const auto &head) {
      mark();
      events << QStringLiteral("response %1").arg(head.status);
    });
    QObject::connect(t, &HttpTransfer::bodyData, t, [this, mark](const QByteArray &chunk) {
      mark();
      // Chunks that follow one another count as a single entry, so the event list shows the order
      // without depending on how the network cut up the body.
      if (events.isEmpty() || events.last() != "data")
        events << "data";
      data += chunk;
    });
    QObject::connect(t, &HttpTransfer::downloadProgress, t, [this, mark](qint64 n, qint64) {
      mark();
      received << n;
    });
    QObject::connect(t, &HttpTransfer::uploadProgress, t, [this, mark](qint64 n, qint64) {
      mark();
      sent << n;
    });
    QObject::connect(t, &HttpTransfer::finished, t, [this, mark](const HttpResult &r) {
      mark();
      events << "finished";
      result = r;
    });
  }
};

TEST_F(TransportTest, TransferReportsHeadChunksProgressAndEndInOrderOnTheMainThread) {
  Fault big;
  big.body = QByteArray(3 << 20, 'k');
  big.contentType = "application/octet-stream";
  server->injectFault("/t/big", big);
  HttpExchange exchange;
  exchange.url = at("/t/big");
  HttpTransfer transfer(exchange, HttpTransfer::BodyDelivery::Chunks);
  Recorded rec;
  rec.attach(&transfer);
  transfer.start();
  ASSERT_TRUE(waitUntil([&] { return rec.result.has_value(); }));
  EXPECT_FALSE(rec.offMainThread);
  EXPECT_EQ(rec.events, (QStringList{"response 200", "data", "finished"}));
  EXPECT_EQ(rec.data, big.body);
  EXPECT_TRUE(rec.result->body.isEmpty()) << "chunks are not kept a second time";
  ASSERT_FALSE(rec.received.isEmpty());
  EXPECT_TRUE(std::is_sorted(rec.received.begin(), rec.received.end()));
  EXPECT_EQ(rec.received.last(), big.body.size());
  EXPECT_FALSE(transfer.isRunning());
}

TEST_F(TransportTest, UploadProgressRisesToTheBodySizeAndTheBodyArrivesWhole) {
  Fault ok;
  ok.body = "{}";
  server->injectFault("/t/up", ok);
  QTemporaryDir dir;
  QFile file(dir.filePath("body.bin"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(6 << 20, 'f'));
  // Closing writes out what is still buffered; the transfer is given only the file's name and
  // might otherwise find it short.
  file.close();
  HttpExchange exchange;
  exchange.url = at("/t/up");
  exchange.method = "PUT";
  // The body is sent in three parts, the text, the file and the tail: 4 + 6291456 + 4 = 6291464
  // bytes, which is the (6 << 20) + 8 checked below.
  exchange.body = "HEAD";
  exchange.bodyFile = file.fileName();
  exchange.bodyTail = "TAIL";
  HttpTransfer transfer(exchange);
  Recorded rec;
  rec.attach(&transfer);
  transfer.start();
  ASSERT_TRUE(waitUntil([&] { return rec.result.has_value(); }));
  EXPECT_EQ(rec.result->transportCode, 0);
  EXPECT_EQ(rec.result->body, "{}");
  ASSERT_FALSE(rec.sent.isEmpty());
  EXPECT_TRUE(std::is_sorted(rec.sent.begin(), rec.sent.end()));
  // Only an upper bound, so the last report may come before the final bytes; that the whole body
  // arrived is shown by the size the server recorded.
  EXPECT_LE(rec.sent.last(), (6 << 20) + 8);
  const auto recorded = requestsTo("/t/up");
  ASSERT_EQ(recorded.size(), 1);
  EXPECT_EQ(recorded[0].method, "PUT");
  EXPECT_EQ(recorded[0].bodySize, (6 << 20) + 8);
  EXPECT_TRUE(recorded[0].body.startsWith("HEADfff"));
  EXPECT_FALSE(recorded[0].hasHeader("Content-Type")) << "no form type made up";
}

TEST_F(TransportTest, DownloadGoesToTheFileOnlyWhenItCompletesWithSuccess) {
  QTemporaryDir dir;
  const QString target = dir.filePath("out.bin");
  struct Case {
    const char *label;
    Fault fault;
    int code;
    int status;
  };
  Fault ok;
  ok.body = QByteArray(500000, 'd');
  ok.contentType = "application/octet-stream";
  Fault missing;
  missing.status = 404;
  missing.body = "not here";
  Fault drop;
  drop.drop = true;
  const std::vector<Case> cases = {{"404 answer", missing, 0, 404},
                                   {"dropped connection", drop, Code::NetworkConnectionLost, 0},
                                   {"complete", ok, 0, 200}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    {
      QFile old(target); // what was there stays unless a download completes
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("OLD");
    }
    server->clearFaults();
    server->injectFault("/t/file", c.fault);
    HttpExchange exchange;
    exchange.url = at("/t/file");
    exchange.saveTo = target;
    HttpTransfer transfer(exchange);
    Recorded rec;
    rec.attach(&transfer);
    transfer.start();
    ASSERT_TRUE(waitUntil([&] { return rec.result.has_value(); }));
    EXPECT_EQ(rec.result->transportCode, c.code);
    // A 404 is a complete answer, so its transport code is 0 and only the status keeps its body
    // out of the file. A dropped connection has no status at all and reports 0.
    EXPECT_EQ(rec.result->status, c.status);
    EXPECT_TRUE(rec.result->body.isEmpty()) << "nothing is kept in memory";
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), c.status == 200 ? ok.body : QByteArray("OLD"));
    // Any partial file the download used must be gone too, after a failure as well as after a
    // success.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.bin"}) << "no leftovers";
  }
}

TEST_F(TransportTest, FailuresMapOntoTransportCodes) {
  Fault late;
  late.delayMs = 3000;
  Fault drop;
  drop.drop = true;
  Fault cross;
  cross.redirectTo = server->alternateBaseUrl().toString() + "/t/other";
  server->injectFault("/t/late", late);
  server->injectFault("/t/drop", drop);
  server->injectFault("/t/cross", cross);
  server->injectFault("/t/bomb", compressionBomb());
  struct Case {
    const char *label;
    QUrl url;
    int timeoutMs;
    int code;
  };
  // No two cases expect the same code, so a mix-up between neighbours such as a missing host and a
  // refused connection shows. The .invalid domain is reserved and does not resolve.
  const std::vector<Case> cases = {
      {"past the timeout", at("/t/late"), 1000, Code::TimedOut},
      {"dropped connection", at("/t/drop"), 10000, Code::NetworkConnectionLost},
      {"redirect to another origin", at("/t/cross"), 10000, Code::RedirectRefused},
      {"host not found", QUrl("https://korvel-no-such-host.invalid/x"), 10000,
       Code::CannotFindHost},
      {"nothing listening", QUrl("https://127.0.0.1:1/x"), 10000, Code::CannotConnectToHost},
      {"not http", QUrl("ftp://127.0.0.1/x"), 10000, Code::BadURL},
      {"answer that decodes past the cap", at("/t/bomb"), 10000, Code::DataLengthExceedsMaximum}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // A timeout that did not fire would show as the late answer's 200.
    const HttpResult r = send(c.url, "GET", {}, c.timeoutMs);
    EXPECT_EQ(r.transportCode, c.code);
    // This one failure names the limit that applied, 32 MiB = 33554432 bytes, in place of the
    // fixed text for its code.
    if (c.code == Code::DataLengthExceedsMaximum)
      EXPECT_EQ(r.errorText, "The server's answer is larger than the 33554432 bytes the program "
                             "accepts here.");
    else
      EXPECT_EQ(r.errorText, platform::http::transportDescription(c.code));
    EXPECT_TRUE(r.body.isEmpty());
  }
  EXPECT_TRUE(requestsTo("/t/other").isEmpty()) << "the other origin was never asked";
}

TEST_F(TransportTest, CertificatesAreCheckedAgainstTheSystemStorePlusTheExtraCa) {
  Fault ok;
  ok.body = "{}";
  ok.count = -1;
  server->injectFault("/t/tls", ok);
  auto &defaults = platform::UserDefaults::standard();
  defaults.setValue(settings::serviceExtraCaFile.key(), QString());
  // A CA from the environment could make the first request succeed, so the refusal is checked only
  // if the variable is unset.
  const bool envCa = qEnvironmentVariableIsSet("KORVEL_CA_FILE");
  const HttpResult untrusted = send(at("/t/tls"));
  // Changed between two requests in the same process, so the setting has to be read anew for the
  // second one.
  defaults.setValue(settings::serviceExtraCaFile.key(), server->caFile());
  if (!envCa) {
    EXPECT_EQ(untrusted.transportCode, Code::ServerCertificateUntrusted);
    // The TLS handshake fails before HTTP begins, so the server must have recorded no request.
    EXPECT_TRUE(requestsTo("/t/tls").isEmpty());
  }
  const HttpResult trusted = send(at("/t/tls"));
  EXPECT_EQ(trusted.transportCode, 0);
  EXPECT_EQ(trusted.status, 200);
  EXPECT_EQ(requestsTo("/t/tls").size(), 1);
}

TEST_F(TransportTest, RedirectPoliciesAndWhatTravelsToAnotherOrigin) {
  Fault cross;
  cross.redirectTo = server->alternateBaseUrl().toString() + "/t/landing";
  cross.count = -1;
  server->injectFault("/t/away", cross);
  Fault landing;
  landing.body = R"({"landed":true})";
  landing.count = -1;
  server->injectFault("/t/landing", landing);
  Fault down;
  down.redirectTo = "http://" + server->host() + "/t/landing";
  server->injectFault("/t/down", down);

  platform::http::HttpRequest request(at("/t/away"));
  request.setRawHeader("Authorization", "Basic c2VjcmV0");
  request.setRawHeader("Cookie", "_tessel_session_id=S");
  request.setRawHeader("X-Client", "korvel");
  platform::http::HttpSendOptions anywhere;
  // Turned off so that the move to another origin is followed and its headers can be looked at;
  // with the default it would end as RedirectRefused.
  anywhere.sameOriginRedirectsOnly = false;
  const HttpResult followed = platform::http::sendBlocking(request, "GET", {}, anywhere);
  EXPECT_EQ(followed.transportCode, 0);
  EXPECT_EQ(followed.body, R"({"landed":true})");
  EXPECT_EQ(followed.finalUrl.host(), "localhost");
  const auto landed = requestsTo("/t/landing");
  ASSERT_EQ(landed.size(), 1);
  EXPECT_EQ(landed[0].header("X-Client"), "korvel");
  EXPECT_FALSE(landed[0].hasHeader("Authorization")) << "credentials stay on their origin";
  EXPECT_FALSE(landed[0].hasHeader("Cookie"));
  // The first hop did carry the header, so its absence at the landing page is due to the redirect
  // and not to a header that was never sent.
  EXPECT_EQ(requestsTo("/t/away")[0].header("Authorization"), "Basic c2VjcmV0");

  request.setUrl(at("/t/down"));
  const HttpResult downgraded = platform::http::sendBlocking(request, "GET", {}, anywhere);
  // Allowing other origins does not lift the ban on leaving https, and the refused address is
  // handed back in refusedRedirect.
  EXPECT_EQ(downgraded.transportCode, Code::RedirectRefused) << "never from https to http";
  EXPECT_EQ(downgraded.refusedRedirect.scheme(), "http");

  // A POST that a 302 sends on becomes a GET, unless asked to repeat itself.
  server->clearRequests();
  // The request log was just cleared, so index 0 below is the first perform and index 1 the
  // second.
  HttpExchange post;
  post.url = at("/t/away");
  post.method = "POST";
  post.body = "payload";
  post.headers = {{"Content-Type", "text/plain"}};
  post.redirects = RedirectPolicy::NoDowngrade;
  EXPECT_EQ(platform::http::perform(post).transportCode, 0);
  post.repeatOnRedirect = true;
  EXPECT_EQ(platform::http::perform(post).transportCode, 0);
  const auto posted = requestsTo("/t/landing");
  ASSERT_EQ(posted.size(), 2);
  EXPECT_EQ(posted[0].method, "GET");
  EXPECT_EQ(posted[0].bodySize, 0);
  EXPECT_FALSE(posted[0].hasHeader("Content-Type"));
  EXPECT_EQ(posted[1].method, "POST");
  EXPECT_EQ(posted[1].body, "payload");
}

TEST_F(TransportTest, CancelEndsABlockingSendAtOnceAndATransferSilently) {
  Fault slow;
  slow.delayMs = 5000;
  slow.count = -1;
  server->injectFault("/t/slow", slow);

  auto token = std::make_shared<platform::http::CancelToken>();
  platform::http::HttpSendOptions options;
  options.cancel = token;
  // Written by the worker and read only after join(), so the two threads never touch it at once.
  HttpResult result;
  QElapsedTimer clock;
  clock.start();
  std::thread worker([&] {
    result = platform::http::sendBlocking(platform::http::HttpRequest(at("/t/slow")), "GET", {},
                                          options);
  });
  // Gives the request time to get under way, so the cancel hits a send that is already waiting and
  // not one yet to begin.
  QTest::qWait(300);
  token->cancel();
  worker.join();
  EXPECT_EQ(result.transportCode, Code::Cancelled);
  EXPECT_LT(clock.elapsed(), 4000); // well before the 5 s answer

  HttpExchange exchange;
  exchange.url = at("/t/slow");
  Recorded rec;
  clock.restart();
  {
    // A blocking send returns Cancelled, because its caller needs an answer; a transfer reports
    // nothing at all. The recorder lives outside this block, so it can still be read once the
    // transfer is gone.
    HttpTransfer transfer(exchange);
    rec.attach(&transfer);
    transfer.start();
    QTest::qWait(300);
    EXPECT_TRUE(transfer.isRunning());
    transfer.cancel();
  }                                 // the destructor waits for the worker, which stops at once
  EXPECT_LT(clock.elapsed(), 4000); // well before the 5 s answer
  QTest::qWait(300);
  EXPECT_TRUE(rec.events.isEmpty()) << rec.events.join(",").toStdString();
}

// One rule for every exchange: a size cap on decoded bytes, a stall limit
// and a total time, each larger than the default only with a named reason.
TEST(TransportLimits, DefaultsHoldUnlessAReasonIsGiven) {
  using platform::http::effectiveLimits;
  using platform::http::LimitReason;
  namespace H = platform::http;
  struct Case {
    const char *what;
    qint64 maxBody;
    int total;
    int stall;
    LimitReason reason;
    H::ExchangeLimits expected;
  };
  // Without a reason each limit is the smaller of what was asked and the default, and zero or less
  // means the default: 1000 bytes stay 1000, while 1 << 34 (16 GiB) drops to kApiAnswerLimit. With
  // FileDownload the same 16 GiB, 24 hours (86400000 ms) and ten minutes are taken as asked. A cap
  // of -1 does not mean unlimited, even for an upload.
  const Case cases[] = {
      {"nothing asked",
       0,
       0,
       0,
       LimitReason::None,
       {H::kApiAnswerLimit, H::kDefaultTotalMs, H::kDefaultStallMs}},
      {"less asked", 1000, 5000, 2000, LimitReason::None, {1000, 5000, 2000}},
      {"more asked without a reason",
       qint64(1) << 34,
       24 * 3600000,
       600000,
       LimitReason::None,
       {H::kApiAnswerLimit, H::kDefaultTotalMs, H::kDefaultStallMs}},
      {"more asked for a file download",
       qint64(1) << 34,
       24 * 3600000,
       600000,
       LimitReason::FileDownload,
       {qint64(1) << 34, 24 * 3600000, 600000}},
      {"a file upload still has limits",
       -1,
       0,
       0,
       LimitReason::FileUpload,
       {H::kApiAnswerLimit, H::kDefaultTotalMs, H::kDefaultStallMs}},
  };
  for (const Case &c : cases) {
    HttpExchange e;
    e.maxBodyBytes = c.maxBody;
    e.timeoutMs = c.total;
    e.stallMs = c.stall;
    e.limitReason = c.reason;
    const H::ExchangeLimits l = effectiveLimits(e);
    EXPECT_EQ(l.maxBodyBytes, c.expected.maxBodyBytes) << c.what;
    EXPECT_EQ(l.totalMs, c.expected.totalMs) << c.what;
    EXPECT_EQ(l.stallMs, c.expected.stallMs) << c.what;
  }
}

TEST_F(TransportTest, TheCapHoldsWhereverTheBodyGoes) {
  server->injectFault("/t/bomb", [] {
    Fault f = compressionBomb();
    f.count = -1;
    return f;
  }());
  QTemporaryDir dir;
  const QString target = dir.filePath("bomb.bin");
  // The body decodes to 50331648 bytes in each case. A cap of 1 << 30 without a reason falls back
  // to 33554432, so it fails; 64 << 20 with FileDownload is 67108864, so it passes. The 1 << 20
  // case shows that a reason does not stop a smaller cap from holding.
  const struct {
    const char *what;
    qint64 maxBody;
    platform::http::LimitReason reason;
    bool toFile;
    HttpTransfer::BodyDelivery delivery;
    int code;
  } cases[] = {
      {"kept in memory, no cap set", 0, platform::http::LimitReason::None, false,
       HttpTransfer::BodyDelivery::Collect, Code::DataLengthExceedsMaximum},
      {"handed over in chunks", 0, platform::http::LimitReason::None, false,
       HttpTransfer::BodyDelivery::Chunks, Code::DataLengthExceedsMaximum},
      {"a larger cap without a reason", qint64(1) << 30, platform::http::LimitReason::None, false,
       HttpTransfer::BodyDelivery::Collect, Code::DataLengthExceedsMaximum},
      {"to a file under its own smaller cap", 1 << 20, platform::http::LimitReason::FileDownload,
       true, HttpTransfer::BodyDelivery::Collect, Code::DataLengthExceedsMaximum},
      {"to a file under its own larger cap", 64 << 20, platform::http::LimitReason::FileDownload,
       true, HttpTransfer::BodyDelivery::Collect, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the last round's file, since the size check reads a missing file as 0 and a leftover
    // would spoil it.
    QFile::remove(target);
    HttpExchange exchange;
    exchange.url = at("/t/bomb");
    exchange.maxBodyBytes = c.maxBody;
    exchange.limitReason = c.reason;
    if (c.toFile)
      exchange.saveTo = target;
    HttpTransfer transfer(exchange, c.delivery);
    Recorded rec;
    rec.attach(&transfer);
    transfer.start();
    ASSERT_TRUE(waitUntil([&] { return rec.result.has_value(); }, 30000));
    EXPECT_EQ(rec.result->transportCode, c.code);
    // In chunk mode some data may have gone out before the cap is reached, so the promise is not
    // that nothing arrives but that no more than the cap does.
    EXPECT_LE(rec.data.size() + rec.result->body.size(), platform::http::kApiAnswerLimit);
    EXPECT_EQ(QFileInfo(target).size(), c.code == 0 ? (48 << 20) : 0);
  }
}

// A server that sends a byte now and then keeps nobody waiting: the stall
// limit ends the exchange long before its total time, with its own words.
TEST_F(TransportTest, AnAnswerThatTricklesInEndsAtTheStallLimit) {
  Fault drip;
  drip.body = QByteArray(400, 'd');
  // One byte every 250 ms makes 400 bytes last 100 s. Within the 2000 ms stall limit some eight
  // bytes still arrive, so a timer restarted by each byte would never fire; the limit has to act
  // although data is moving.
  drip.dripMs = 250;
  drip.contentType = "application/octet-stream";
  server->injectFault("/t/drip", drip);
  HttpExchange exchange;
  exchange.url = at("/t/drip");
  exchange.stallMs = 2000;
  QElapsedTimer clock;
  clock.start();
  const HttpResult r = platform::http::perform(exchange);
  EXPECT_EQ(r.transportCode, Code::TimedOut);
  // The code is the same as for the total time, so the text is what tells a stall from a plain
  // timeout.
  EXPECT_TRUE(r.errorText.startsWith("The server stopped sending")) << r.errorText.toStdString();
  EXPECT_LT(clock.elapsed(), 20000) << "the whole body would take 100 s";
}

TEST_F(TransportTest, HttpsOnlyRefusesPlainAddressesAndRedirectsToThem) {
  Fault down;
  down.redirectTo = "http://" + server->host() + "/t/landing";
  server->injectFault("/t/down", down);
  HttpExchange plain;
  plain.url = QUrl("http://" + server->host() + "/t/landing");
  plain.httpsOnly = true;
  // A plain address is refused under its own code, a redirect to one as RedirectRefused, so a
  // caller can tell a bad address from a server that sends it elsewhere.
  EXPECT_EQ(platform::http::perform(plain).transportCode, Code::SecureConnectionRequired);
  HttpExchange redirected;
  redirected.url = at("/t/down");
  redirected.httpsOnly = true;
  // This policy lets other origins through, so the refusal comes from the change to http and not
  // from a new host.
  redirected.redirects = RedirectPolicy::NoDowngrade;
  EXPECT_EQ(platform::http::perform(redirected).transportCode, Code::RedirectRefused);
  // Covers both halves: neither the direct request nor the redirected one may reach the server in
  // plain text.
  EXPECT_TRUE(requestsTo("/t/landing").isEmpty());
}

} // namespace
