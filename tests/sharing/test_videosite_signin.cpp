// Browser sign-in against the stand-in: the redirect comes back to the
// loopback listener, the stand-in checks state and PKCE, and every failure
// reaches the delegate.
#include "VideoSiteTestSupport.h"

#include "sharing/videosite/LoopbackRedirectListener.h"

#include <QTcpSocket>
#include <QTest>

using testing_support::waitUntil;

TEST_F(VideoSiteTest, SignInCompletesThroughTheRedirectWithStateAndPkce) {
  ASSERT_FALSE(client->isYoutubeSignedIn());
  ASSERT_TRUE(signIn());
  EXPECT_EQ(client->signedInUsername(), testing_support::VideoSiteStandin::userEmail());
  EXPECT_TRUE(delegate.signInFailed.isEmpty());

  // What the browser was sent to: S256 challenge, random state, loopback redirect.
  ASSERT_EQ(browser->opened.size(), 1);
  const QUrlQuery q(browser->opened.first());
  EXPECT_EQ(q.queryItemValue("code_challenge_method"), "S256");
  // A SHA-256 digest has 32 bytes, or 256 bits; at 6 bits a character, base64url without padding
  // needs 43 characters.
  EXPECT_EQ(q.queryItemValue("code_challenge").size(), 43);
  EXPECT_GE(q.queryItemValue("state").size(), 43);
  // The redirect address is percent-encoded inside the query, so it is fully decoded before QUrl
  // splits it. Its port is needed again below.
  const QUrl redirect(q.queryItemValue("redirect_uri", QUrl::FullyDecoded));
  EXPECT_EQ(redirect.scheme(), "http");
  EXPECT_EQ(redirect.host(), "127.0.0.1");
  EXPECT_EQ(
      q.queryItemValue("scope", QUrl::FullyDecoded),
      "https://www.googleapis.com/auth/youtube https://www.googleapis.com/auth/youtube.upload "
      "email profile");

  // The token request carried the verifier that the stand-in checked, and
  // the listener sent the browser on to the product site.
  const auto tokens = standin->requestsTo("/token");
  ASSERT_EQ(tokens.size(), 1);
  const QUrlQuery form(QString::fromLatin1(tokens.first().body));
  // Hashing the verifier from the token request must give the challenge from the browser's
  // address, which ties both steps to one sign-in.
  EXPECT_EQ(PkcePair::challengeFor(form.queryItemValue("code_verifier")),
            q.queryItemValue("code_challenge"));
  EXPECT_EQ(tokens.first().status, 200);
  ASSERT_EQ(browser->answers.size(), 1);
  EXPECT_EQ(browser->answers.first().second, 302);
  EXPECT_EQ(browser->sentOnTo, QList<QUrl>{QUrl("https://korvel.app")}); // the product-site link

  // The listener answered once and closed.
  QTcpSocket again;
  // With the listener gone, nothing accepts on this port and the connection fails.
  again.connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
  EXPECT_FALSE(again.waitForConnected(1000));
}

TEST_F(VideoSiteTest, ForgedRedirectsAreRefusedAndTheGenuineOneStillCompletes) {
  // The forged redirects are delivered ahead of the genuine one, so answers 0 to 2 belong to them
  // and answer 3 to the real redirect. A refusal must leave the listener open, or the last one
  // would find nobody.
  browser->forgeries = {
      [](const QUrl &u) { return StandinBrowser::withState(u, "forged-state-value"); },
      [](const QUrl &u) {
        QUrl other = u;
        other.setPath("/elsewhere");
        return other;
      },
      [](const QUrl &u) {
        QUrl noState = u;
        // The rest of the query is kept, so the missing state alone explains the 400.
        QUrlQuery q(u);
        q.removeAllQueryItems("state");
        noState.setQuery(q);
        return noState;
      }};
  ASSERT_TRUE(signIn());
  ASSERT_EQ(browser->answers.size(), 4);
  EXPECT_EQ(browser->answers[0].second, 400); // wrong state
  EXPECT_EQ(browser->answers[1].second, 404); // wrong path
  EXPECT_EQ(browser->answers[2].second, 400); // no state
  EXPECT_EQ(browser->answers[3].second, 302); // the genuine one
  // One exchange for four redirects: the refused ones never led to a token request.
  EXPECT_EQ(standin->requestsTo("/token").size(), 1);
}

TEST_F(VideoSiteTest, AWrongStateAloneNeverSignsIn) {
  browser->forgeries = {[](const QUrl &u) { return StandinBrowser::withState(u, "x"); }};
  browser->sendGenuine = false;
  client->getYouTubeFiles();
  ASSERT_TRUE(waitUntil([&] { return browser->answers.size() == 1; }, 20000));
  EXPECT_EQ(browser->answers[0].second, 400);
  // The 400 has already arrived; this pause runs the event loop so that a token request started by
  // mistake would show up in the checks below.
  QTest::qWait(200);
  EXPECT_FALSE(client->isYoutubeSignedIn());
  EXPECT_TRUE(standin->requestsTo("/token").isEmpty());
  EXPECT_TRUE(delegate.lists.isEmpty());
}

TEST_F(VideoSiteTest, FailedSignInsAreReportedAndTheWaitingOperationDoesNotRun) {
  // Each case breaks one thing and names a piece of the reason the user should get. For the
  // refused token that is the error_description, not the bare error code.
  const struct {
    const char *name;
    std::function<void()> arrange;
    const char *reason;
  } cases[] = {
      {"declined", [] { standin->setConsent(false); }, "cancelled"},
      {"token refused",
       [] {
         testing_support::Fault f;
         f.status = 400;
         f.body = R"({"error":"invalid_grant","error_description":"Bad code"})";
         standin->injectFault("/token", f);
       },
       "Bad code"},
      {"wrong client secret",
       [] { platform::UserDefaults::standard().setValue("YoutubeClientSecret", "wrong"); },
       "OAuth client was not found"},
      {"no client id", [] { platform::UserDefaults::standard().setValue("YoutubeClientID", ""); },
       "client id"},
      {"plain http sign-in page",
       [] {
         // The expected reason speaks of https, so the scheme has to be rejected, not merely a
         // connection that fails.
         platform::UserDefaults::standard().setValue("YoutubeAuthorizationURL",
                                                     "http://127.0.0.1:1/o/oauth2/v2/auth");
       },
       "https"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Settings, consent, faults and records outlive a pass of the loop, so they are reset before
    // each case. arrange() has to come after this, or the reset would undo it.
    standin->configureClient();
    standin->setConsent(true);
    standin->clearFaults();
    standin->clearRequests();
    delegate.signInFailed.clear();
    c.arrange();
    client->getYouTubeFiles();
    ASSERT_TRUE(waitUntil([&] { return !delegate.signInFailed.isEmpty(); }, 20000));
    EXPECT_TRUE(delegate.signInFailed.first().contains(c.reason))
        << delegate.signInFailed.first().toStdString();
    EXPECT_FALSE(client->isYoutubeSignedIn());
    // The client keeps the same reason it gave the delegate, for callers that ask later.
    EXPECT_EQ(client->channelListFetchError(), delegate.signInFailed.first());
    // The listing that asked for the sign-in must be dropped: no channel request goes out and no
    // list is delivered.
    EXPECT_TRUE(standin->requestsTo("/youtube/v3/channels").isEmpty());
    EXPECT_TRUE(delegate.lists.isEmpty());
  }
}

TEST_F(VideoSiteTest, ASignInNobodyCompletesTimesOut) {
  platform::UserDefaults::standard().setValue("YoutubeSignInTimeoutSeconds", 1);
  // The address is opened but not visited, so no redirect comes and the one-second limit has to
  // end the attempt.
  browser->follow = false;
  client->getYouTubeFiles();
  ASSERT_TRUE(waitUntil([&] { return !delegate.signInFailed.isEmpty(); }));
  EXPECT_TRUE(delegate.signInFailed.first().contains("in time"));
  // The setting is process-wide and would shorten the sign-ins of later tests.
  platform::UserDefaults::standard().remove("YoutubeSignInTimeoutSeconds");
}

TEST_F(VideoSiteTest, TokensNeverReachTheLog) {
  // Everything the client writes goes through Qt's message handler.
  static QStringList lines;
  // The list is static because Qt takes a plain function pointer as handler, and a lambda that
  // captures cannot become one. It is emptied here since it survives a repeated run.
  lines.clear();
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext &, const QString &m) { lines.append(m); });
  ASSERT_TRUE(signIn());
  standin->expireAccessTokens();
  // The sign-in already left a list here; without clearing it the wait below would end at once,
  // before the refresh.
  delegate.lists.clear();
  client->getYouTubeFiles(); // refreshes the token on the way
  ASSERT_TRUE(waitUntil([&] { return !delegate.lists.isEmpty(); }, 20000));
  // A failing details request takes the client through its error path as well, where an answer or
  // a request might be written out.
  standin->injectFault("/youtube/v3/videos", {.status = 500, .count = -1});
  client->getYoutubeVideoDetails(Files{.m_youtube_video_id = "abc"});
  ASSERT_TRUE(waitUntil([&] { return !delegate.detailFailed.isEmpty(); }, 20000));
  // The earlier handler returns before the checks, so the collected lines no longer change while
  // they are walked.
  qInstallMessageHandler(previous);
  const auto token = standin->requestsTo("/youtube/v3/channels").first().header("Authorization");
  ASSERT_TRUE(token.startsWith("Bearer "));
  // mid(7) cuts off "Bearer ", leaving the bare token. The fixed prefixes widen the search beyond
  // this one value.
  for (const QString &line : lines) {
    EXPECT_FALSE(line.contains(token.mid(7))) << line.toStdString();
    EXPECT_FALSE(line.contains("ya29.")) << line.toStdString();
    EXPECT_FALSE(line.contains("1//standin")) << line.toStdString();
  }
}

TEST(LoopbackRedirectListener, AnswersOnlyItsOwnRequestOnce) {
  LoopbackRedirectListener listener;
  QString error;
  ASSERT_TRUE(listener.start(&error)) << error.toStdString();
  listener.setExpectedState("s3cret-state");
  int reports = 0;
  QObject::connect(&listener, &LoopbackRedirectListener::redirectReceived,
                   [&](const QUrlQuery &) { ++reports; });
  // The listener runs on this thread: the exchange spins the event loop.
  const auto ask = [&](const QByteArray &request) {
    // The socket lives for one request, so each case makes a fresh connection.
    QTcpSocket s;
    QByteArray answer;
    QObject::connect(&s, &QTcpSocket::readyRead, [&] { answer += s.readAll(); });
    QObject::connect(&s, &QTcpSocket::connected, [&] { s.write(request); });
    s.connectToHost(QHostAddress::LocalHost, quint16(listener.redirectUrl().port()));
    // The wait ends when the connection is closed or refused; an empty answer then stands for
    // nobody listening.
    waitUntil([&] { return s.state() == QAbstractSocket::UnconnectedState; }, 5000);
    if (answer.isEmpty())
      return QByteArray("no connection");
    return answer.left(answer.indexOf("\r\n"));
  };
  // The order matters: the refused requests must leave the listener open, the first correct one is
  // answered and closes it, and its exact repeat finds no connection. A POST with the right path
  // and state still gets 405, and a full address as target gets 404 although its path and state
  // match.
  const struct {
    QByteArray request;
    QByteArray status;
  } cases[] = {
      {"POST /oauth2callback?code=x&state=s3cret-state HTTP/1.1\r\nHost: a\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed"},
      {"GET /other?code=x&state=s3cret-state HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
      {"GET /oauth2callback?code=x&state=wrong HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET http://evil/oauth2callback?code=x&state=s3cret-state HTTP/1.1\r\n\r\n",
       "HTTP/1.1 404 Not Found"},
      {"garbage\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      // A body the listener never reads: its answer still arrives whole.
      {"POST /oauth2callback HTTP/1.1\r\nContent-Length: 300000\r\n\r\n" + QByteArray(300000, 'b'),
       "HTTP/1.1 405 Method Not Allowed"},
      {"GET /oauth2callback?x=" + QByteArray(9000, 'a') + " HTTP/1.1\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"GET /oauth2callback?code=x&state=s3cret-state HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK"},
      {"GET /oauth2callback?code=x&state=s3cret-state HTTP/1.1\r\n\r\n", "no connection"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ask(c.request), c.status) << c.request.left(60).toStdString();
  // Counted over the whole table, so none of the refused requests was reported as a redirect.
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(listener.isListening());
}
