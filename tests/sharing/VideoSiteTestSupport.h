#pragma once

// What the video-site tests share: a browser that drives the stand-in's
// authorization page instead of a desktop browser, a keychain in memory, a
// delegate that records every report, and a test base that starts one
// stand-in per suite.

#include "support/InMemoryKeychain.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "platform/http/HttpTransfer.h"
#include "sharing/YoutubeManager.h"
#include "sharing/videosite/BrowserLauncher.h"
#include "sharing/videosite/VideoSiteAuth.h"
#include "support/TestSupport.h"
#include "support/VideoSiteStandin.h"
#include "ui/FontManager.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Plays the user's browser: fetches the authorization page, takes the
// site's redirect and delivers it to the loopback listener. Before the
// genuine redirect it can deliver forged ones (another state, another
// path); every answer of the listener is recorded.
class StandinBrowser : public BrowserLauncher {
public:
  struct State {
    QList<QUrl> opened;
    bool follow = true;
    // Variants of the redirect sent before the genuine one.
    QList<std::function<QUrl(const QUrl &)>> forgeries;
    bool sendGenuine = true;
    // Listener URL -> status (302 for a redirect, 0: no answer).
    QList<QPair<QUrl, int>> answers;
    QList<QUrl> sentOnTo; // where the listener's redirects pointed
  };

  explicit StandinBrowser(std::shared_ptr<State> state) : state_(std::move(state)) {}

  bool openUrl(const QUrl &url) override {
    state_->opened.append(url);
    if (!state_->follow)
      return true;
    std::shared_ptr<State> state = state_;
    get(url, [state](const platform::http::HttpResult &page) {
      // The site answers with a redirect to the loopback listener, which
      // the transport does not follow across origins.
      const QUrl redirect = page.refusedRedirect;
      if (!redirect.isValid())
        return;
      QList<QUrl> targets;
      for (const auto &forge : state->forgeries)
        targets.append(forge(redirect));
      if (state->sendGenuine)
        targets.append(redirect);
      deliver(state, targets);
    });
    return true;
  }

  // The redirect with its state replaced.
  static QUrl withState(const QUrl &url, const QString &stateValue) {
    QUrl out = url;
    QUrlQuery q(url);
    q.removeAllQueryItems("state");
    q.addQueryItem("state", stateValue);
    out.setQuery(q);
    return out;
  }

private:
  static void get(const QUrl &url, std::function<void(const platform::http::HttpResult &)> done) {
    platform::http::HttpExchange exchange;
    exchange.url = url;
    exchange.maxRedirects = 0;
    exchange.timeoutMs = 20000;
    auto *t = new platform::http::HttpTransfer(std::move(exchange));
    QObject::connect(t, &platform::http::HttpTransfer::finished, t,
                     [t, done](const platform::http::HttpResult &r) {
                       t->deleteLater();
                       done(r);
                     });
    t->start();
  }
  static void deliver(std::shared_ptr<State> state, QList<QUrl> targets) {
    if (targets.isEmpty())
      return;
    const QUrl next = targets.takeFirst();
    get(next, [state, next, targets](const platform::http::HttpResult &r) {
      // The transport refuses a redirect away from the listener: that
      // refusal is the listener's 302.
      state->answers.append({next, r.refusedRedirect.isValid() ? 302 : r.status});
      if (r.refusedRedirect.isValid())
        state->sentOnTo.append(r.refusedRedirect);
      deliver(state, targets);
    });
  }

  std::shared_ptr<State> state_;
};

// Records every report of the video-site client.
class RecordingDelegate : public QObject, public YoutubeManagerDelegate {
public:
  QList<FileSections> lists;
  QList<QPair<quint64, quint64>> progress;
  QStringList uploadSuccess, uploadFailed, deleteSuccess, deleteFailed, updateSuccess, updateFailed,
      signInFailed, detailFailed;
  QList<YoutubeVideo> details;

  void fetchedYoutubeUploadedVideos(const FileSections &s) override { lists.append(s); }
  void youtubeUpLoadProgress_totalData(quint64 sent, quint64 total) override {
    progress.append({sent, total});
  }
  void youtubeUploadSuccess(const QString &l) override { uploadSuccess.append(l); }
  void youtubeUploadFailed(const QString &e) override { uploadFailed.append(e); }
  void youtubeDeleteSuccess(const QString &t) override { deleteSuccess.append(t); }
  void youtubeDeleteFailed(const QString &e) override { deleteFailed.append(e); }
  void fetchedYoutubeFileDetail(const YoutubeVideo &v) override { details.append(v); }
  void youtubeUpdateVideoDetailsSuccess(const QString &t) override { updateSuccess.append(t); }
  void youtubeUpdateVideoDetailsFailed(const QString &e) override { updateFailed.append(e); }
  void youtubeSignInFailed(const QString &e) override { signInFailed.append(e); }
  void fetchYoutubeFileDetailFailed(const QString &e) override { detailFailed.append(e); }

  int uploadEnds() const { return int(uploadSuccess.size() + uploadFailed.size()); }
};

// One stand-in per suite; each test gets a fresh client, a fresh browser
// and (unless the suite uses the real keyring) a keychain in memory.
class VideoSiteTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { standin = new testing_support::VideoSiteStandin; }
  static void TearDownTestSuite() {
    delete standin;
    standin = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(standin && standin->isRunning()) << standin->errorString().toStdString();
    standin->configureClient();
    standin->clearFaults();
    standin->clearRequests();
    standin->setConsent(true);
    if (usesMemoryKeychain())
      platform::Keychain::setShared(std::make_unique<platform::InMemoryKeychain>());
    browser = std::make_shared<StandinBrowser::State>();
    BrowserLauncher::setShared(std::make_unique<StandinBrowser>(browser));
    client = std::make_unique<YoutubeManager>();
    client->setRetryDelayMs(20);
    client->setDelegate(&delegate);
  }
  void TearDown() override {
    client.reset();
    BrowserLauncher::setShared(nullptr);
    if (usesMemoryKeychain())
      platform::Keychain::setShared(nullptr);
  }
  virtual bool usesMemoryKeychain() const { return true; }

  // Signs the client in through the stand-in's authorization page.
  bool signIn() {
    client->getYouTubeFiles();
    return testing_support::waitUntil(
               [&] { return !delegate.lists.isEmpty() || !delegate.signInFailed.isEmpty(); },
               20000) &&
           client->isYoutubeSignedIn();
  }

  // Every upload chunk (PUT) waits this long at the stand-in.
  static void slowUploadChunks(int delayMs) {
    testing_support::Fault slow;
    slow.delayMs = delayMs;
    slow.count = -1;
    slow.method = "PUT";
    standin->injectFault("/upload/youtube/v3/videos", slow);
  }
  // The next request with this method on the path answers the API error.
  static void refuseNext(const QString &path, const QByteArray &method, int status,
                         const QString &message) {
    testing_support::Fault refuse;
    refuse.status = status;
    refuse.method = QString::fromLatin1(method);
    refuse.body =
        QStringLiteral(R"({"error":{"code":%1,"message":"%2"}})").arg(status).arg(message).toUtf8();
    standin->injectFault(path, refuse);
  }

  // A short MPEG-4 movie of at least `minBytes` bytes, made by FFmpeg.
  static QString makeMovie(const QString &dir, qint64 minBytes = 700 * 1024) {
    const QString path = dir + "/movie.mp4";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-v", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "mpeg4", "-q:v", "1", path});
    ffmpeg.waitForFinished(60000);
    QFile f(path);
    if (f.size() > 0 && f.size() < minBytes && f.open(QIODevice::Append))
      f.write(QByteArray(minBytes - f.size(), '\0')); // padding the container ignores
    return QFileInfo(path).size() >= minBytes ? path : QString();
  }

  static inline testing_support::VideoSiteStandin *standin = nullptr;
  std::shared_ptr<StandinBrowser::State> browser;
  RecordingDelegate delegate;
  std::unique_ptr<YoutubeManager> client;
};

// Window tests: the icon fonts registered and small upload chunks.
class VideoSiteWindowTest : public VideoSiteTest {
protected:
  void SetUp() override {
    VideoSiteTest::SetUp();
    FontManager::registerFonts();
    platform::UserDefaults::standard().setValue("YoutubeUploadChunkBytes", 256 * 1024);
  }
  void TearDown() override {
    for (const char *key :
         {"YoutubeUploadChunkBytes", "k_YOUTUBE_UPLOAD_PRIVACY", "k_DONT_ASK_YOUTUBE_UPLOAD"})
      platform::UserDefaults::standard().remove(key);
    VideoSiteTest::TearDown();
  }
};
