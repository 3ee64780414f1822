/*
 * Sends a movie file to the video site in chunks through one upload session, and after an
 * interruption carries on from the byte the site says it holds. openSession() posts the video's
 * description and receives the session address; sendChunk() and askOffset() both PUT to that
 * address, and onAnswer() picks the next step from the reply and state_. Each request goes through
 * send(), which sets the state its answer is judged by. State::Done is final, whether reached by
 * success, fail() or cancel().
 */
#include "sharing/videosite/ResumableUpload.h"

#include "platform/http/HttpExchange.h"
#include "platform/http/TransportError.h"
#include "sharing/videosite/VideoSiteAuthorizer.h"
#include "sharing/videosite/VideoSiteSettings.h"
#include "sharing/videosite/YouTubeApi.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace {

// "bytes=0-1234" -> 1235; no header: nothing held yet.
qint64 heldBytes(const QByteArray &range) {
  static const QRegularExpression re(QStringLiteral("^bytes=0-(\\d+)$"));
  // The range's end is inclusive, hence the added one. A header of another shape, such as
  // "bytes=5-9", counts as nothing held.
  const auto m = re.match(QString::fromLatin1(range).trimmed());
  return m.hasMatch() ? m.captured(1).toLongLong() + 1 : 0;
}

// One chunk's exchange at most (a chunk is a few MiB; the stall limit
// catches a dead line long before).
constexpr int kChunkTotalMs = 60 * 60 * 1000;

} // namespace

ResumableUpload::ResumableUpload(VideoSiteAuthorizer *authorizer, YoutubeVideo video,
                                 QString filePath, QString mimeType, QObject *parent)
    : QObject(parent), authorizer_(authorizer), video_(std::move(video)),
      filePath_(std::move(filePath)), mimeType_(std::move(mimeType)) {
  retryTimer_.setSingleShot(true);
  connect(&retryTimer_, &QTimer::timeout, this, &ResumableUpload::askOffset);
}

ResumableUpload::~ResumableUpload() {
  stopNetwork();
}

void ResumableUpload::start() {
  if (state_ != State::Idle)
    return;
  file_.setFileName(filePath_);
  if (!QFileInfo(filePath_).isFile() || !file_.open(QIODevice::ReadOnly)) {
    fail(QStringLiteral("The movie file could not be read: %1")
             .arg(QFileInfo(filePath_).fileName()));
    return;
  }
  // Fixed for the whole upload, since each Content-Range states it. If the file shrinks later, the
  // short read in sendChunk() ends the upload.
  total_ = file_.size();
  if (total_ <= 0) {
    fail(QStringLiteral("The movie file is empty."));
    return;
  }
  chunk_ = VideoSiteSettings::uploadChunkBytes();
  if (session_.isValid())
    askOffset();
  else
    openSession();
}

void ResumableUpload::pause() {
  if (state_ == State::Idle || state_ == State::Done || state_ == State::Paused)
    return;
  // This may cut a chunk off at an unknown point, so offset_ alone no longer tells where to go on.
  stopNetwork();
  // Before the session exists, resuming opens it; afterwards it asks the
  // site what it holds.
  resumeTo_ = session_.isValid() ? State::Asking : State::Opening;
  state_ = State::Paused;
}

void ResumableUpload::resume() {
  if (state_ != State::Paused)
    return;
  // Resuming grants fresh attempts, but furthest_ stays, so only bytes beyond the old mark count
  // as progress.
  failures_ = 0;
  stalledAnswers_ = 0;
  lastChunks_.clear();
  if (resumeTo_ == State::Opening)
    openSession();
  else
    askOffset();
}

void ResumableUpload::cancel() {
  // Ends without emitting finished(), unlike fail().
  stopNetwork();
  state_ = State::Done;
}

void ResumableUpload::stopNetwork() {
  retryTimer_.stop();
  if (ticket_)
    ticket_->cancel();
  ticket_ = nullptr;
}

void ResumableUpload::send(platform::http::HttpExchange exchange, State state) {
  state_ = state;
  auto *ticket = new VideoSiteTicket(this);
  ticket_ = ticket;
  connect(ticket, &VideoSiteTicket::uploadProgress, this, [this](qint64 sent, qint64) {
    // Only movie bytes count, not the description sent while opening. The sum is capped: offset 8
    // and 3 sent of a total of 10 give 10.
    if (state_ == State::Sending)
      Q_EMIT progress(std::min(total_, offset_ + sent), total_);
  });
  authorizer_->withAccessToken(ticket, [this, ticket, exchange = std::move(exchange)](
                                           const QString &token, const QString &error) mutable {
    // The token may come after a pause or cancel has cancelled this ticket; nothing may be sent
    // then.
    if (ticket->isCancelled())
      return;
    if (token.isEmpty()) {
      ticket->cancel();
      fail(error);
      return;
    }
    exchange.headers.prepend({"Authorization", "Bearer " + token.toLatin1()});
    // Redirects must not be followed, because onAnswer() needs to see status 308 itself: here it
    // means that the site wants more bytes.
    exchange.maxRedirects = 0;
    // A chunk may be large and the site may think before it answers.
    exchange.limitReason = platform::http::LimitReason::FileUpload;
    exchange.timeoutMs = kChunkTotalMs;
    exchange.stallMs = 60000;
    ticket->send(std::move(exchange), [this, ticket](const VideoSiteReply &reply) {
      ticket->finish({}, reply);
      // Cleared before onAnswer(), which may call send() and store the next request's ticket here.
      if (ticket_ == ticket)
        ticket_ = nullptr;
      onAnswer(reply);
    });
  });
}

void ResumableUpload::openSession() {
  const QUrl base = VideoSiteSettings::uploadBaseUrl();
  if (base.scheme() != QLatin1String("https")) {
    fail(QStringLiteral("The video site's upload address is not an https URL."));
    return;
  }
  platform::http::HttpExchange exchange;
  exchange.url = videoSiteUrl(base, QStringLiteral("/videos"),
                              {{"uploadType", "resumable"}, {"part", "snippet,status"}});
  exchange.method = "POST";
  exchange.headers = {{"Content-Type", "application/json; charset=UTF-8"},
                      {"X-Upload-Content-Length", QByteArray::number(total_)},
                      {"X-Upload-Content-Type", mimeType_.toLatin1()}};
  exchange.body = QJsonDocument(video_.json()).toJson(QJsonDocument::Compact);
  send(std::move(exchange), State::Opening);
}

void ResumableUpload::sendChunk() {
  // The last chunk is whatever remains: with chunks of 4, a total of 10 and offset 8 it is 2
  // bytes, sent as "bytes 8-9/10".
  const qint64 length = std::min(chunk_, total_ - offset_);
  QByteArray bytes;
  if (!file_.seek(offset_) || (bytes = file_.read(length)).size() != length) {
    fail(QStringLiteral("The movie file could not be read: %1")
             .arg(QFileInfo(filePath_).fileName()));
    return;
  }
  platform::http::HttpExchange exchange;
  exchange.url = session_;
  exchange.method = "PUT";
  exchange.headers = {{"Content-Type", mimeType_.toLatin1()},
                      {"Content-Range", QStringLiteral("bytes %1-%2/%3")
                                            .arg(offset_)
                                            .arg(offset_ + length - 1)
                                            .arg(total_)
                                            .toLatin1()}};
  exchange.body = std::move(bytes);
  chunkLength_ = length;
  send(std::move(exchange), State::Sending);
}

void ResumableUpload::askOffset() {
  platform::http::HttpExchange exchange;
  exchange.url = session_;
  exchange.method = "PUT";
  // A PUT without a body and with "*" for the range carries no data; it asks the site how much it
  // holds.
  exchange.headers = {{"Content-Range", "bytes */" + QByteArray::number(total_)}};
  send(std::move(exchange), State::Asking);
}

void ResumableUpload::onAnswer(const VideoSiteReply &reply) {
  if (state_ == State::Paused || state_ == State::Done)
    return;
  // A refused token is replaced once. The flag is cleared when a session opens or a 308 is
  // accepted, so another 401 before that goes to onFailure().
  if (reply.status == 401 && !refreshedToken_) {
    refreshedToken_ = true;
    authorizer_->invalidateAccessToken();
    if (state_ == State::Opening)
      openSession();
    else
      askOffset();
    return;
  }
  if (state_ == State::Opening) {
    if (!reply.ok()) {
      onFailure(reply);
      return;
    }
    // The session address receives the movie and the token: it must stay
    // on the upload address's own site.
    const QUrl location(QString::fromLatin1(reply.header("Location")), QUrl::StrictMode);
    if (!location.isValid() ||
        !platform::http::isSameOrigin(location, VideoSiteSettings::uploadBaseUrl())) {
      fail(QStringLiteral("The video site did not open an upload session."));
      return;
    }
    session_ = location;
    offset_ = 0;
    furthest_ = 0;
    stalledAnswers_ = 0;
    lastChunks_.clear();
    failures_ = 0;
    resynced_ = false;
    refreshedToken_ = false;
    sendChunk();
    return;
  }
  // A refused chunk may mean that the two sides disagree about the offset, so the site is asked
  // once. Another 400 before a chunk has made progress is an ordinary failure.
  if (state_ == State::Sending && reply.transportCode == 0 && reply.status == 400 && !resynced_) {
    resynced_ = true;
    askOffset();
    return;
  }
  if (reply.transportCode == 0 && reply.status == 308) {
    const qint64 held = heldBytes(reply.header("Range"));
    if (held > total_) {
      fail(QStringLiteral("The video site reported more bytes than the movie has."));
      return;
    }
    // Only chunks are weighed, not questions. With offset 8 and a chunk of 4, a held count of 10
    // acknowledges 2 bytes, and one of 6 acknowledges 0.
    if (state_ == State::Sending &&
        !weighChunk(chunkLength_, std::clamp<qint64>(held - offset_, 0, chunkLength_)))
      return;
    // Measured against the furthest point, not offset_: a site that falls back from 8 to 4 and
    // returns to 8 has made no progress.
    const bool moved = held > furthest_;
    if (moved) {
      furthest_ = held;
      stalledAnswers_ = 0;
      // A question that finds more bytes held does not reset failures_, so chunks that keep
      // breaking off part way still use up the attempts.
      if (state_ == State::Sending) {
        failures_ = 0; // progress made
        resynced_ = false;
      }
    } else if (++stalledAnswers_ >= kMaxStalledAnswers) {
      fail(QStringLiteral("The video site stopped taking the movie: %1 answers in a row kept it "
                          "at %2 of %3 bytes.")
               .arg(stalledAnswers_)
               .arg(held)
               .arg(total_));
      return;
    }
    // The site's count wins even when it is lower than before; the next chunk is read from the
    // file at that point.
    offset_ = held;
    refreshedToken_ = false;
    Q_EMIT progress(offset_, total_);
    // A chunk that did not move the upload: ask the site where it stands
    // before sending again.
    if (state_ == State::Sending && !moved)
      askOffset();
    else
      sendChunk();
    return;
  }
  // Can also answer a question: if the reply to the last chunk was lost, askOffset() receives the
  // finished video.
  if (reply.ok()) {
    state_ = State::Done;
    file_.close();
    Q_EMIT progress(total_, total_);
    Q_EMIT finished(YoutubeVideo(reply.json), {});
    return;
  }
  if (reply.transportCode == 0 && (reply.status == 404 || reply.status == 410)) {
    fail(QStringLiteral("The upload session on the video site has expired."));
    return;
  }
  onFailure(reply);
}

// Catches a site that creeps forward by a few bytes per chunk, which resets stalledAnswers_ each
// time. No verdict falls until the window is full; then at least a tenth of the bytes sent must
// have been kept: of 100, 10 pass and 9 fail.
bool ResumableUpload::weighChunk(qint64 sent, qint64 acknowledged) {
  lastChunks_.push_back({sent, acknowledged});
  if (lastChunks_.size() > size_t(kAcknowledgedWindow))
    lastChunks_.pop_front();
  if (lastChunks_.size() < size_t(kAcknowledgedWindow))
    return true;
  qint64 sentSum = 0, acknowledgedSum = 0;
  for (const Weighed &w : lastChunks_) {
    sentSum += w.sent;
    acknowledgedSum += w.acknowledged;
  }
  if (acknowledgedSum * 10 >= sentSum)
    return true;
  fail(QStringLiteral("The video site stopped taking the movie: it kept %1 of the %2 bytes sent "
                      "in the last %3 pieces.")
           .arg(acknowledgedSum)
           .arg(sentSum)
           .arg(kAcknowledgedWindow));
  return false;
}

void ResumableUpload::onFailure(const VideoSiteReply &reply) {
  // A lasting error ends the upload at once; only transient ones are counted and retried.
  if (!reply.isTransient() || ++failures_ >= kMaxAttempts) {
    fail(reply.errorText());
    return;
  }
  qWarning("YouTube upload interrupted (%s); asking the site how much it holds",
           qPrintable(reply.errorText()));
  if (state_ == State::Opening) {
    state_ = State::Waiting;
    // retryTimer_ leads to askOffset(), which needs a session, so a failed opening has its own
    // timer. stopNetwork() cannot stop that one, hence the state check when it fires.
    QTimer::singleShot(retryDelayMs_ << (failures_ - 1), this, [this] {
      if (state_ == State::Waiting)
        openSession();
    });
    return;
  }
  state_ = State::Waiting;
  // The wait doubles with each failure up to 30 s: a base of 1000 ms would give 1000, 2000, 4000
  // and, at the sixth, 30000 instead of 32000.
  retryTimer_.start(std::min(retryDelayMs_ << (failures_ - 1), 30000));
}

void ResumableUpload::fail(const QString &error) {
  // The upload is over before the report goes out, and no report comes if this object is destroyed
  // first.
  stopNetwork();
  state_ = State::Done;
  file_.close();
  // Reported from the event loop, like every other answer.
  QMetaObject::invokeMethod(
      this, [this, error] { Q_EMIT finished(YoutubeVideo(), error); }, Qt::QueuedConnection);
}
