/*
 * Posts a body made of memory, a file and a tail over https with libcurl on a worker thread.
 * start() copies the request and the extra CA text, and the worker then makes one request per hop,
 * following redirects itself while they stay on the same origin. Progress and the end travel as
 * closures queued to the application object's thread. cancel() only sets a flag in the shared
 * State, which curl's progress callback reads.
 */
#include "platform/http/StreamUpload.h"

#include "platform/http/ConcatBodyDevice.h"
#include "platform/http/SyncHttp.h"
#include "platform/http/Tls.h"
#include "platform/http/TransportError.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace platform::http {

// Held by shared_ptr, so closures that run after the object is gone still have valid memory. The
// fields are atomic because the worker and the closures use them without a lock.
struct StreamUpload::State {
  std::atomic_bool cancelled{false};
  std::atomic_bool progressPending{false};
  std::atomic<qint64> sent{0};
  std::atomic_bool running{false};
  std::thread worker;
};

namespace {

// Hops 0 to 10 allow up to eleven requests; a redirect answered at hop 10 is refused.
constexpr int kMaxRedirects = 10;

size_t readBody(char *buffer, size_t size, size_t count, void *user) {
  auto *device = static_cast<ConcatBodyDevice *>(user);
  const qint64 n = device->read(buffer, qint64(size * count));
  // Returning 0 tells curl the body has ended, so a failed read needs the separate abort value.
  return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

int seekBody(void *user, curl_off_t offset, int origin) {
  auto *device = static_cast<ConcatBodyDevice *>(user);
  // Offsets are taken from the start of the whole body, across head, file and tail.
  if (origin != SEEK_SET)
    return CURL_SEEKFUNC_CANTSEEK;
  return device->seek(qint64(offset)) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

size_t writeReply(char *data, size_t size, size_t count, void *user) {
  static_cast<QByteArray *>(user)->append(data, qsizetype(size * count));
  // Any count other than the one curl passed in would make it fail the transfer.
  return size * count;
}

// Adds the extra CA certificates to the connection's trust store, on top of
// the system store that curl loads by default.
CURLcode addExtraCas(CURL *, void *sslCtx, void *user) {
  const auto *pem = static_cast<const QByteArray *>(user);
  if (pem->isEmpty())
    return CURLE_OK;
  X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslCtx));
  BIO *bio = BIO_new_mem_buf(pem->constData(), int(pem->size()));
  // Each call reads one certificate and returns null at the end, so a bundle of three takes three
  // rounds. The store keeps its own reference, and X509_free drops only the one held here.
  while (X509 *cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store, cert);
    X509_free(cert);
  }
  // The error queue belongs to the thread, and an entry left in it could be taken for a failure of
  // the TLS calls that follow.
  ERR_clear_error(); // the end of the PEM text reads as an error
  BIO_free(bio);
  return CURLE_OK;
}

// Covers transport failures only. A 404 or 500 is CURLE_OK, since CURLOPT_FAILONERROR is not set,
// and reaches the caller through status.
int transportCodeFor(CURLcode code) {
  switch (code) {
  case CURLE_OK:
    return TransportCode::None;
  case CURLE_ABORTED_BY_CALLBACK:
    return TransportCode::Cancelled;
  case CURLE_OPERATION_TIMEDOUT:
    return TransportCode::TimedOut;
  case CURLE_COULDNT_RESOLVE_HOST:
    return TransportCode::CannotFindHost;
  case CURLE_COULDNT_CONNECT:
    return TransportCode::CannotConnectToHost;
  case CURLE_URL_MALFORMAT:
  case CURLE_UNSUPPORTED_PROTOCOL:
    return TransportCode::BadURL;
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_ISSUER_ERROR:
    return TransportCode::ServerCertificateUntrusted;
  case CURLE_SSL_CONNECT_ERROR:
    return TransportCode::SecureConnectionFailed;
  case CURLE_TOO_MANY_REDIRECTS:
    return TransportCode::RedirectRefused;
  default: // send, receive, nothing received, a body that could not be read
    return TransportCode::NetworkConnectionLost;
  }
}

} // namespace

StreamUpload::StreamUpload(StreamUploadRequest request, QObject *parent)
    : QObject(parent), request_(std::move(request)), state_(std::make_shared<State>()) {
  static std::once_flag once;
  // Sets curl up once, before the first upload's worker can exist.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  qRegisterMetaType<platform::http::StreamUploadResult>();
}

StreamUpload::~StreamUpload() {
  cancel();
  // The join lasts until the worker has seen the flag or ended by itself.
  if (state_->worker.joinable())
    state_->worker.join();
}

// With a file path the file takes the place of data, and a file that cannot be opened counts as 0.
// Head 100, file 5000 and tail 20 give 5120. The file is opened on each call.
qint64 StreamUpload::bodyLength() const {
  qint64 middle = request_.data.size();
  if (!request_.filePath.isEmpty()) {
    QFile f(request_.filePath);
    middle = f.open(QIODevice::ReadOnly) ? f.size() : 0;
  }
  return request_.head.size() + middle + request_.tail.size();
}

bool StreamUpload::isRunning() const {
  return state_->running;
}

void StreamUpload::cancel() {
  state_->cancelled = true;
}

void StreamUpload::start() {
  // A finished worker is still joinable until the destructor, so an object uploads once.
  if (state_->worker.joinable())
    return;
  state_->running = true;
  QByteArray extraPem;
  // Read before the worker starts; without a readable file the PEM stays empty and addExtraCas
  // adds nothing to the system store.
  if (const QString caFile = extraCaFile(); !caFile.isEmpty()) {
    QFile f(caFile);
    if (f.open(QIODevice::ReadOnly))
      extraPem = f.readAll();
  }
  // The closures test self on the application's thread, so the object must be deleted there for
  // that test to hold.
  QPointer<StreamUpload> self(this);
  std::shared_ptr<State> state = state_;
  StreamUploadRequest request = request_;

  state_->worker = std::thread([self, state, request, extraPem]() {
    // Hands progress to the owner's thread, at most one report in the queue.
    const auto reportProgress = [self, state](qint64 total) {
      // A report dropped here is not lost: the waiting closure reads state->sent when it runs and
      // so shows the newest count.
      if (state->progressPending.exchange(true))
        return;
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, state, total] {
            state->progressPending = false;
            if (self && !state->cancelled)
              Q_EMIT self->progress(state->sent, total);
          },
          Qt::QueuedConnection);
    };

    ConcatBodyDevice body(request.filePath.isEmpty() ? request.head + request.data : request.head,
                          request.filePath, request.tail);
    body.open(QIODevice::ReadOnly);
    const qint64 total = body.size();
    StreamUploadResult result;
    if (!request.filePath.isEmpty() && !body.fileReadable()) {
      // A code other than 0 skips the loop, so no connection is made and the result goes straight
      // to the closure at the end.
      result.transportCode = TransportCode::NetworkConnectionLost;
      result.errorText = QStringLiteral("The file to upload could not be read.");
    }

    QUrl url = request.url;
    for (int hop = 0; result.transportCode == 0 && hop <= kMaxRedirects; ++hop) {
      CURL *curl = curl_easy_init();
      curl_slist *headers = nullptr;
      // curl writes Content-Length from CURLOPT_POSTFIELDSIZE_LARGE, so one from the caller would
      // be a second.
      for (const auto &[name, value] : request.headers)
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0)
          headers = curl_slist_append(headers, (name + ": " + value).constData());
      // An empty Expect removes the header curl may add to large posts, which would make it wait
      // for a 100 Continue before sending the body.
      headers = curl_slist_append(headers, "Expect:");
      const QByteArray urlText = url.toEncoded();
      // Each hop sends the whole body again, so device and counter go back to the start.
      body.seek(0);
      state->sent = 0;
      QByteArray reply;
      struct Progress {
        std::shared_ptr<State> state;
        std::function<void(qint64)> report;
        qint64 total;
      } progress{state, reportProgress, total};

      curl_easy_setopt(curl, CURLOPT_URL, urlText.constData());
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(total));
      curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBody);
      curl_easy_setopt(curl, CURLOPT_READDATA, &body);
      curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, seekBody);
      curl_easy_setopt(curl, CURLOPT_SEEKDATA, &body);
      curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeReply);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
      // curl must not follow by itself: the origin is checked below before the body goes to a new
      // address, and each hop stays a POST.
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
      curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, addExtraCas);
      curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &extraPem);
      // Counts per hop, because each has its own handle: with 60 seconds, two redirects allow up
      // to 180 in all.
      curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(request.timeoutSeconds));
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
      curl_easy_setopt(
          curl, CURLOPT_XFERINFOFUNCTION,
          +[](void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) -> int {
            auto *p = static_cast<Progress *>(user);
            // A return other than 0 makes curl stop with CURLE_ABORTED_BY_CALLBACK, which maps to
            // Cancelled.
            if (p->state->cancelled)
              return 1;
            // curl also calls this when nothing has moved, so only growth is reported.
            if (ulnow > p->state->sent) {
              p->state->sent = qint64(ulnow);
              p->report(p->total);
            }
            return 0;
          });

      const CURLcode code = curl_easy_perform(curl);
      long status = 0;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      char *location = nullptr;
      curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
      // location points into the handle's memory, so it is copied into a QUrl before the cleanup.
      // Without a redirect it is null and next stays invalid.
      const QUrl next = location ? url.resolved(QUrl::fromEncoded(location)) : QUrl();
      curl_easy_cleanup(curl);
      curl_slist_free_all(headers);

      result.status = int(status);
      result.body = reply;
      result.finalUrl = url;
      result.transportCode = transportCodeFor(code);
      if (result.transportCode != 0) {
        // A status may have arrived before the failure; 0 marks the exchange as not completed.
        result.status = 0;
        result.errorText = transportDescription(result.transportCode);
        break;
      }
      // A 3xx without a usable target, such as a 304, is the final answer and leaves the loop
      // below.
      if (status >= 300 && status < 400 && next.isValid()) {
        if (!isSameOrigin(url, next) || hop == kMaxRedirects) {
          // Drops the status, body and address of the redirect answer, so the caller sees only the
          // refusal.
          result = {};
          result.transportCode = TransportCode::RedirectRefused;
          result.errorText = transportDescription(result.transportCode);
          break;
        }
        url = next;
        continue;
      }
      break;
    }

    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, state, result, total] {
          // Comes before the test on self, so running is cleared after a cancel too.
          state->running = false;
          if (!self || state->cancelled)
            return;
          // Progress then ends at the full size before finished: with 900 of 1000 bytes counted,
          // one last progress(1000, 1000) goes out.
          if (result.transportCode == 0 && state->sent < total) {
            state->sent = total; // the last piece went out with the answer
            Q_EMIT self->progress(total, total);
          }
          Q_EMIT self->finished(result);
        },
        Qt::QueuedConnection);
  });
}

} // namespace platform::http
