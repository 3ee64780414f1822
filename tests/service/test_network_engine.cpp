// The operation-queue network engine and the HTTP request wrapper, against
// the stand-in service over TLS on loopback.
#include "support/ServiceStandin.h"

#include "platform/NotificationCenter.h"
#include "service/net/QVNetworkEngine.h"
#include "service/net/QWHTTPRequest.h"

#include <QTest>
#include <QThread>

using testing_support::Fault;
using testing_support::waitUntil;

namespace {

// The value is stored as a QString and no file name is set; in the multipart body such a part gets
// neither a filename nor a Content-Type line.
RequestParameterWrapper textPart(const QString &text) {
  RequestParameterWrapper p;
  p.data = text;
  return p;
}

// The value is stored as a QByteArray, with the file name and MIME type that the part's header
// lines repeat.
RequestParameterWrapper filePart(const QByteArray &bytes, const QString &name,
                                 const QString &mime) {
  RequestParameterWrapper p;
  p.data = bytes;
  p.filename = name;
  p.mimeType = mime;
  return p;
}

// Collects what the engine reports for one operation.
struct Outcome {
  bool responded = false;
  QVariant response;
  // A count rather than a flag, so that a test can tell one error report from two.
  int errors = 0;
  // Stays empty when the error handler is called without an error, as happens on cancelling; look
  // at errors to learn whether it was called.
  std::optional<ServiceError> error;
  // The handlers capture this, so the Outcome must stay at its address until the operation can no
  // longer report. Attach before enqueueing, since the operation is moved into the engine at that
  // point.
  void attach(QVNetworkOperation *op) {
    op->addCompletionHandler_errorHandler(
        [this](QVNetworkOperation *o) {
          responded = true;
          response = o->getResponseData();
        },
        [this](QVNetworkOperation *, const std::optional<ServiceError> &e) {
          ++errors;
          error = e;
        });
  }
  bool done() const { return responded || errors > 0; }
};

class EngineTest : public StandinTest {
protected:
  void SetUp() override {
    StandinTest::SetUp();
    engine = QVNetworkEngine::sharedInstance();
    engine->serverURL.clear();
    engine->apiPath.clear();
    engine->headerFields.clear();
  }
  QVNetworkEngine *engine = nullptr;
};

TEST(EngineAddresses, SchemesAndPaths) {
  auto *engine = QVNetworkEngine::sharedInstance();
  // Without a server address no operation can be made, and the caller gets a null pointer instead
  // of a request to a broken URL.
  engine->serverURL = QString();
  EXPECT_EQ(engine->operationWithPath_params_httpMethod_ssl("/x", std::nullopt, "GET", true),
            nullptr);
  engine->serverURL = "h.example:8443";
  engine->apiPath = "v1/items";
  auto op = engine->operationWithPath_params_httpMethod_ssl("ignored", std::nullopt, "GET", false);
  ASSERT_TRUE(op);
  EXPECT_EQ(op->request().url().toString(), "http://h.example:8443/v1/items");
  EXPECT_TRUE(op->request().rawHeader("Accept-Language").endsWith(", en-us"));
  EXPECT_EQ(op->request().rawHeader("Content-Type"),
            "application/x-www-form-urlencoded; charset=utf-8");
  // Puts the shared engine back, as this test has no fixture to do it.
  engine->serverURL.clear();
  engine->apiPath.clear();
}

TEST(EngineBody, MultipartPartsAndNoBodyWithoutParameters) {
  // QMap walks its keys in sorted order, which is why "file" comes before "note" in the expected
  // body whatever the order of insertion.
  QMap<QString, RequestParameterWrapper> params;
  params.insert("file", filePart("BYTES", "a.png", "image/png"));
  params.insert("note", textPart("hi"));
  // Built on the stack and never enqueued, so the body can be examined without any traffic.
  QVNetworkOperation op("https://h/x", params, "POST");
  EXPECT_EQ(*op.bodyData(),
            QByteArray("--0xLmRbTqSgTwGkT\r\nContent-Disposition: form-data; name=\"file\"; "
                       "filename=\"a.png\"\r\nContent-Type: image/png\r\n\r\nBYTES\r\n"
                       "--0xLmRbTqSgTwGkT\r\nContent-Disposition: form-data; name=\"note\""
                       "\r\n\r\nhi\r\n--0xLmRbTqSgTwGkT--\r\n"));
  QVNetworkOperation bare("https://h/x", std::nullopt, "GET");
  EXPECT_FALSE(bare.bodyData());
  bare.addParameter_Value("x", textPart("y")); // no dictionary: nothing
  EXPECT_FALSE(bare.bodyData());
  // Adding data turns the GET into a POST, even though the operation was made without a parameter
  // dictionary.
  bare.addData_userdata_userID_mimeType_fileName("d", {}, "u", "m", "f");
  EXPECT_EQ(bare.method(), "POST");
  ASSERT_EQ(bare.dataToSent().size(), 1);
  EXPECT_EQ(bare.dataToSent()[0].value("filename"), "f");
}

TEST_F(EngineTest, UploadSendsMultipartWithEngineHeadersAndAnswersText) {
  Fault ok;
  ok.body = R"({"done":true})";
  server->injectFault("/engine/upload", ok);
  // Accept-Language is treated differently from other fields: the configured "de" is appended to
  // the engine's own list, giving a value that ends in ", en-us, de", instead of replacing it.
  engine->headerFields = {{"X-Client", "korvel"}, {"Accept-Language", "de"}};
  QMap<QString, RequestParameterWrapper> params;
  params.insert("pics", filePart(QByteArray(3000, 'z'), "z.bin", "application/octet-stream"));
  params.insert("title", textPart("Hello"));
  QVariant response;
  int errors = 0;
  // The server text names no scheme: ssl chooses https; the path is appended as it is.
  engine
      ->uploadWithServerURL_apiPath_headerFields_params_httpMethod_ssl_notificationID_responseHandler_errorHandler(
          server->host(), "/engine/upload", {{"X-Ignored", "1"}}, params, "POST", true, "n1",
          [&](const QVariant &r) { response = r; },
          [&](const std::optional<ServiceError> &) { ++errors; });
  // Waits for either outcome, so an error ends the wait at once and the next line reports it,
  // rather than the timeout.
  ASSERT_TRUE(waitUntil([&] { return response.isValid() || errors; }));
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(response.toString(), R"({"done":true})");
  const auto recorded = requestsTo("/engine/upload");
  ASSERT_EQ(recorded.size(), 1);
  const auto &r = recorded[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.header("X-Client"), "korvel");
  // The headers sent are those set on the engine; the ones passed in this call do not reach the
  // server.
  EXPECT_FALSE(r.hasHeader("X-Ignored"));
  EXPECT_TRUE(r.header("Accept-Language").endsWith(", en-us, de"))
      << r.header("Accept-Language").toStdString();
  EXPECT_EQ(r.header("Content-Type"),
            "multipart/form-data; charset=utf-8; boundary=0xLmRbTqSgTwGkT");
  // The 3000 file bytes are only part of the body; boundaries, part headers and the title come on
  // top.
  EXPECT_GT(r.bodySize, 3000);
  EXPECT_TRUE(
      r.body.contains("--0xLmRbTqSgTwGkT\r\nContent-Disposition: form-data; name=\"pics\"; "
                      "filename=\"z.bin\"\r\nContent-Type: application/octet-stream\r\n\r\nzzz"));
  EXPECT_TRUE(r.body.endsWith("Content-Disposition: form-data; name=\"title\"\r\n\r\nHello\r\n"
                              "--0xLmRbTqSgTwGkT--\r\n"));
}

TEST_F(EngineTest, StatusOtherThan200IsAnErrorWithTheHeaders) {
  // 201 and 204 are successes in HTTP terms, yet the engine reports them through the error handler
  // with the status as the code. Callers that expect such an answer must handle it there.
  for (int status : {201, 204, 500}) {
    Fault f;
    f.status = status;
    // HTTP allows no body in a 204 answer.
    f.body = status == 204 ? QByteArray() : QByteArray("{}");
    server->injectFault("/engine/status", f);
    auto op = engine->operationWithURLString_params_httpMethod(
        server->baseUrl().toString() + "/engine/status", std::nullopt, "GET");
    Outcome out;
    out.attach(op.get());
    engine->enqueueOperation(std::move(op));
    ASSERT_TRUE(waitUntil([&] { return out.done(); })) << status;
    EXPECT_FALSE(out.responded) << status;
    EXPECT_EQ(out.errors, 1);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code, status);
    // Header names are case-insensitive in HTTP but the map's keys are not, so both spellings are
    // accepted.
    EXPECT_TRUE(out.error->userInfo.contains("Content-Length") ||
                out.error->userInfo.contains("content-length"))
        << status;
  }
}

TEST_F(EngineTest, CancelCallsErrorBlocksOnceWithoutErrorAndNeverCompletion) {
  Fault slow;
  // The answer comes after 1.5 seconds, which leaves time to cancel while the operation runs. The
  // 2 second wait further down is longer than this delay, so a late answer would show up as a
  // completion or a second error.
  slow.delayMs = 1500;
  slow.body = "{}";
  server->injectFault("/engine/slow", slow);
  auto made = engine->operationWithURLString_params_httpMethod(
      server->baseUrl().toString() + "/engine/slow", std::nullopt, "GET");
  made->iOperationID = "slow-1";
  Outcome out;
  out.attach(made.get());
  // A QPointer turns null if the operation is destroyed, so the wait below checks it before the
  // call.
  QPointer<QVNetworkOperation> op = engine->enqueueOperation(std::move(made));
  ASSERT_TRUE(waitUntil([&] { return op && op->isExecuting(); }));
  engine->cancelOperation("other"); // another id: untouched
  EXPECT_TRUE(op->isExecuting());
  engine->cancelOperation("slow-1");
  // Checked straight after cancelOperation, with no event loop in between: the error handler runs
  // inside the cancel call. Code that cancels must be ready for its handlers to run before the
  // call returns.
  EXPECT_EQ(out.errors, 1);
  EXPECT_FALSE(out.error.has_value());
  QTest::qWait(2000);
  EXPECT_FALSE(out.responded);
  EXPECT_EQ(out.errors, 1);
  EXPECT_EQ(engine->operationCount(), 0);
}

TEST_F(EngineTest, AtMostSixRunAtOnceAndTheCountIsAnnounced) {
  Fault slow;
  slow.delayMs = 400;
  slow.body = "{}";
  // Nine requests go to the same path, so the slow answer has to last beyond the first of them.
  slow.count = -1;
  server->injectFault("/engine/many", slow);
  QList<int> counts;
  QObject context;
  platform::NotificationCenter::defaultCenter().addObserver(
      "QVNetworkEngineNoOfTaskChanged", nullptr,
      [&](const platform::Notification &n) { counts.append(n.userInfo.value("count").toInt()); },
      &context);
  QList<QPointer<QVNetworkOperation>> ops;
  int finished = 0;
  // The highest number of operations seen running at the same moment, updated on every state
  // change.
  int maxRunning = 0;
  for (int i = 0; i < 9; ++i) {
    auto op = engine->operationWithURLString_params_httpMethod(
        server->baseUrl().toString() + "/engine/many", std::nullopt, "GET");
    op->addCompletionHandler_errorHandler([&](QVNetworkOperation *) { ++finished; },
                                          [&](QVNetworkOperation *, const auto &) { ++finished; });
    // Recounts the running operations of the whole queue each time one of the nine changes state.
    // The context object ends the connection when it is destroyed, which matters because the
    // lambda refers to locals of this test.
    QObject::connect(op.get(), &QVNetworkOperation::stateChanged, &context, [&] {
      int running = 0;
      for (auto *o : engine->operations())
        running += o->isExecuting() ? 1 : 0;
      maxRunning = std::max(maxRunning, running);
    });
    ops.append(engine->enqueueOperation(std::move(op)));
  }
  // Nine operations with six at a time need two rounds of 400 ms; the limit of 20 seconds leaves
  // room for a slow machine.
  ASSERT_TRUE(waitUntil([&] { return finished == 9; }, 20000));
  // Equality checks both sides: more than six would break the limit, and fewer would mean that the
  // queue does not use all its places.
  EXPECT_EQ(maxRunning, 6);
  ASSERT_FALSE(counts.isEmpty());
  EXPECT_EQ(counts.first(), 1);
  // The announced count covers waiting operations as well as running ones: it climbs from 1 to 9
  // although six run at most, and ends at 0 when the queue is empty.
  EXPECT_EQ(*std::max_element(counts.begin(), counts.end()), 9);
  EXPECT_EQ(counts.last(), 0);
}

TEST_F(EngineTest, ProgressStopsBelowNinetyPercent) {
  QList<int> percents;
  QObject context;
  platform::NotificationCenter::defaultCenter().addObserver(
      "GOT_UPLOAD_PERCENTAGE", nullptr,
      [&](const platform::Notification &n) {
        percents.append(n.userInfo.value("PERCENTAGE").toInt());
      },
      &context);
  Fault ok;
  ok.body = "{}";
  server->injectFault("/engine/big", ok);
  QMap<QString, RequestParameterWrapper> params;
  // 8 MiB, large enough that the upload is not over in a single step and progress has something to
  // report.
  params.insert("f", filePart(QByteArray(8 << 20, 'b'), "b.bin", "application/octet-stream"));
  auto op = engine->operationWithURLString_params_httpMethod(
      server->baseUrl().toString() + "/engine/big", params, "POST");
  Outcome out;
  out.attach(op.get());
  engine->enqueueOperation(std::move(op));
  ASSERT_TRUE(waitUntil([&] { return out.done(); }, 20000));
  EXPECT_TRUE(out.responded);
  ASSERT_FALSE(percents.isEmpty());
  // Equal neighbours are allowed; the value just must not go down. That makes the last entry the
  // largest, so the next check bounds them all.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  // Even after the operation has completed, no value of 90 or more was announced. A progress bar
  // fed by this notification needs the completion to reach its end.
  EXPECT_LT(percents.last(), 90);
}

TEST_F(EngineTest, RedirectsKeepMethodAndBodyOnTheOriginOnly) {
  // First half: a redirect within the same origin is followed, and the POST arrives at the target
  // as a POST with identical body bytes.
  Fault same;
  same.redirectTo = "/engine/target";
  server->injectFault("/engine/from", same);
  Fault ok;
  ok.body = R"({"at":"target"})";
  server->injectFault("/engine/target", ok);
  QMap<QString, RequestParameterWrapper> params;
  params.insert("k", textPart("v"));
  auto op = engine->operationWithURLString_params_httpMethod(
      server->baseUrl().toString() + "/engine/from", params, "POST");
  Outcome out;
  out.attach(op.get());
  engine->enqueueOperation(std::move(op));
  ASSERT_TRUE(waitUntil([&] { return out.done(); }));
  EXPECT_EQ(out.response.toString(), R"({"at":"target"})");
  const auto target = requestsTo("/engine/target");
  ASSERT_EQ(target.size(), 1);
  EXPECT_EQ(target[0].method, "POST");
  EXPECT_EQ(target[0].body, requestsTo("/engine/from").value(0).body);

  // Second half: the same path now points to another origin. The operation ends with an error
  // instead of sending the body there.
  Fault cross;
  cross.redirectTo = server->alternateBaseUrl().toString() + "/engine/target";
  server->injectFault("/engine/from", cross);
  auto op2 = engine->operationWithURLString_params_httpMethod(
      server->baseUrl().toString() + "/engine/from", params, "POST");
  Outcome out2;
  out2.attach(op2.get());
  engine->enqueueOperation(std::move(op2));
  ASSERT_TRUE(waitUntil([&] { return out2.done(); }));
  EXPECT_FALSE(out2.responded);
  ASSERT_TRUE(out2.error);
  EXPECT_EQ(out2.error->code, -1007);
  // The count is still the one request from the first half.
  EXPECT_EQ(requestsTo("/engine/target").size(), 1) << "the other origin was never asked";
}

// ------------------------------------------------------------ QWHTTPRequest

TEST(HttpRequestText, EncodingParsingAndBuilders) {
  // Encoding works on UTF-8 bytes, so the single character é becomes the two escapes %C3%A9; a
  // space becomes %20, not a plus sign.
  EXPECT_EQ(QWHTTPRequest::urlEncode(QString::fromUtf8("a b&c=d/é")), "a%20b%26c%3Dd%2F%C3%A9");
  // Only the marks - . _ ~ stay as they are; ! * ' ( ) are escaped too.
  EXPECT_EQ(QWHTTPRequest::urlEncode("-._~!*'()"), "-._~%21%2A%27%28%29");
  // A plus sign is left alone when decoding, in line with urlEncode, which writes spaces as %20.
  EXPECT_EQ(QWHTTPRequest::urlDecode("a%20b+%C3%A9"), QString::fromUtf8("a b+é"));
  // "b" has no equals sign and is dropped, "c=x=y" is split at its first equals sign, and of the
  // two values for "a" the later one wins.
  const auto params = QWHTTPRequest::parseGetParamsFromURLString("https://h/p?a=1&b&c=x=y&a=2");
  ASSERT_TRUE(params);
  EXPECT_EQ(*params, (QMap<QString, QString>{{"a", "2"}, {"c", "x=y"}}));
  // Without a query the result is an empty optional rather than an empty map.
  EXPECT_FALSE(QWHTTPRequest::parseGetParamsFromURLString("https://h/p"));
  EXPECT_FALSE(QWHTTPRequest::parseGetParamsFromURLString(""));

  URLRequest get;
  get.request.setUrl(QUrl("https://h/p?old=1"));
  // The new query replaces "old=1". The number under "n" is left out because it is not a string,
  // and its separator goes with it, so q and z are joined by a single ampersand.
  NSMutableURLRequest::setUpGetParams(get, {{"q", "a b"}, {"n", 5}, {"z", "1"}});
  EXPECT_EQ(get.request.url().toString(QUrl::FullyEncoded), "https://h/p?q=a%20b&z=1");
  URLRequest trailing;
  trailing.request.setUrl(QUrl("https://h/p"));
  NSMutableURLRequest::setUpGetParams(trailing, {{"a", "1"}, {"b", 2}});
  EXPECT_EQ(trailing.request.url().toString(QUrl::FullyEncoded), "https://h/p?a=1&")
      << "a left-out last pair leaves its separator";

  URLRequest post;
  NSMutableURLRequest::setUpPostParams(post, {{"k", "v w"}});
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.body, "k=v%20w");
  // The length counts the encoded body: "k=v%20w" has 7 characters, while the plain "k=v w" would
  // have 5.
  EXPECT_EQ(post.request.rawHeader("Content-Length"), "7");
  EXPECT_EQ(post.request.rawHeader("Content-Type"),
            "application/x-www-form-urlencoded; charset=utf-8");

  URLRequest form;
  NSMutableURLRequest::setUpMultiPartFormDataRequestWithPostParams_filesArray(form, {{"only", "1"}},
                                                                              {});
  const QByteArray type = form.request.rawHeader("Content-Type");
  ASSERT_TRUE(type.startsWith("multipart/form-data; charset=utf-8; boundary=0xKhTmLbOuNdArY-"));
  // The part after the fixed prefix is not known in advance, so the boundary is read back from the
  // header. The 9 is the length of "boundary=".
  const QByteArray boundary = type.mid(type.indexOf("boundary=") + 9);
  EXPECT_EQ(form.body, "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"only\"\r\n\r\n1\r\n--" +
                           boundary + "--\r\n");
  EXPECT_EQ(form.request.rawHeader("Content-Length"), QByteArray::number(form.body.size()));

  URLRequest withFile;
  // A Content-Type that is already set, boundary included, is kept by the builder instead of being
  // replaced by a generated one.
  withFile.request.setRawHeader("Content-Type", "multipart/form-data; boundary=mine");
  QWHTTPRequestUploadFile file;
  // Only the bytes are given; field name, file name and type fall back to "name", "fileName" and
  // "application/octet-stream".
  file.fileData = "DATA";
  NSMutableURLRequest::setUpMultiPartFormDataRequestWithPostParams_file(withFile, {{"p", "v"}},
                                                                        file);
  EXPECT_EQ(withFile.request.rawHeader("Content-Type"), "multipart/form-data; boundary=mine");
  EXPECT_TRUE(withFile.body.contains("name=\"name\"; filename=\"fileName\"\r\nContent-Type: "
                                     "application/octet-stream\r\n\r\nDATA\r\n--"));
}

// Writes the delegate calls down as short strings, so that a test can compare their whole order at
// once.
class Recorder : public QObject, public QWHTTPRequestDelegate {
public:
  QStringList events;
  QByteArray total;
  std::optional<ServiceError> error;
  void qwHTTPRequest_didReceiveResponse(QWHTTPRequest *, const QWHTTPResponse &r) override {
    events << QStringLiteral("response %1").arg(r.statusCode);
  }
  // Consecutive data calls are folded into one entry, because the number of pieces an answer
  // arrives in depends on the network.
  void qwHTTPRequest_dataUpdated(QWHTTPRequest *, const QByteArray &) override {
    if (events.isEmpty() || events.last() != "data")
      events << "data";
  }
  void qwHTTPRequest_dataUpdated_totalData(QWHTTPRequest *, const QByteArray &,
                                           const QByteArray &all) override {
    // Each call hands over everything received so far, so the value is replaced rather than
    // appended to.
    total = all;
  }
  void qwHTTPRequestFinished(QWHTTPRequest *) override { events << "finished"; }
  void qwHTTPRequestFailed_error(QWHTTPRequest *, const ServiceError &e) override {
    events << "failed";
    error = e;
  }
};

TEST_F(StandinTest, HttpRequestReportsResponseDataAndFinishOnTheMainThread) {
  Fault body;
  body.status = 404;
  body.body = QByteArray(70000, 'p');
  // The answer names a charset other than UTF-8; responseString has to turn it into text of the
  // same 70000 characters.
  body.contentType = "text/plain; charset=iso-8859-1";
  server->injectFault("/wrapper/get", body);
  URLRequest req;
  req.request.setUrl(QUrl(server->baseUrl().toString() + "/wrapper/get"));
  QWHTTPRequest request(req);
  Recorder recorder;
  request.setDelegate(&recorder);
  // Started from a worker thread: it moves itself to the main thread.
  QThread *worker = QThread::create([&request] { request.start(); });
  worker->start();
  // Blocks the main thread until start() has returned on the worker. start() must therefore not
  // wait for the main thread, or both would hang; the request proceeds once waitUntil lets events
  // run.
  worker->wait();
  delete worker;
  ASSERT_TRUE(waitUntil(
      [&] { return recorder.events.contains("finished") || recorder.events.contains("failed"); },
      10000));
  EXPECT_EQ(recorder.events, (QStringList{"response 404", "data", "finished"}))
      << "the status is not examined";
  EXPECT_EQ(recorder.total.size(), 70000);
  EXPECT_EQ(request.responseStatusCode(), 404);
  EXPECT_EQ(request.responseData()->size(), 70000);
  EXPECT_EQ(request.responseString(), QString(70000, 'p'));
}

TEST_F(StandinTest, HttpRequestFailureIsReportedOnceAndLeavesNothing) {
  Fault drop;
  drop.drop = true;
  drop.count = -1;
  server->injectFault("/wrapper/drop", drop);
  URLRequest req;
  req.request.setUrl(QUrl(server->baseUrl().toString() + "/wrapper/drop"));
  QWHTTPRequest request(req);
  Recorder recorder;
  request.setDelegate(&recorder);
  request.start();
  request.start(); // a running request does not start twice
  ASSERT_TRUE(waitUntil([&] { return recorder.events.contains("failed"); }));
  // Gives a second failure report, for instance from the repeated start, time to arrive before the
  // count is checked.
  QTest::qWait(200);
  EXPECT_EQ(recorder.events.count("failed"), 1);
  EXPECT_FALSE(recorder.events.contains("finished"));
  ASSERT_TRUE(recorder.error);
  EXPECT_EQ(recorder.error->code, -1005);
  // A failed request keeps neither data nor a response and counts as no longer running.
  EXPECT_FALSE(request.responseData());
  EXPECT_FALSE(request.response());
  EXPECT_FALSE(request.isRunning());
}

// Images come only over https, and an answer that decodes past the cap ends
// with a failure instead of filling memory.
TEST_F(StandinTest, HttpRequestRefusesPlainHttpAndAnswersPastTheCap) {
  Fault bomb;
  // qCompress puts a four-byte length in front of its zlib stream; mid(4) removes it, which leaves
  // the format that HTTP calls "deflate". The 40 MiB of spaces shrink to a small body, so it is
  // the decoded size that passes the cap of 32 MiB.
  bomb.body = qCompress(QByteArray(40 << 20, ' '), 9).mid(4);
  bomb.contentEncoding = "deflate";
  bomb.contentType = "image/png";
  server->injectFault("/wrapper/bomb", bomb);
  const struct {
    const char *what;
    QUrl url;
    int code;
  } cases[] = {
      {"plain http", QUrl("http://" + server->host() + "/wrapper/img.png"), -1022},
      {"decodes past 32 MiB", QUrl(server->baseUrl().toString() + "/wrapper/bomb"), -1103},
  };
  for (const auto &c : cases) {
    URLRequest req;
    req.request.setUrl(c.url);
    QWHTTPRequest request(req);
    Recorder recorder;
    request.setDelegate(&recorder);
    request.start();
    ASSERT_TRUE(waitUntil([&] { return recorder.events.contains("failed"); }, 20000)) << c.what;
    ASSERT_TRUE(recorder.error) << c.what;
    EXPECT_EQ(recorder.error->code, c.code) << c.what;
    // 32 << 20 is 33554432 bytes. The data handed to the delegate must not exceed the cap even
    // before the failure is reported.
    EXPECT_LE(recorder.total.size(), 32 << 20) << c.what;
  }
  EXPECT_TRUE(requestsTo("/wrapper/img.png").isEmpty()) << "nothing asked in the clear";
}

} // namespace
