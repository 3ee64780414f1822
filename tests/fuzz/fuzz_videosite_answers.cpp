// Fuzz target: what the client makes of the video site's answers. The first
// byte picks the status, the rest is the body: the reply's error text,
// videos, the uploads list, token answers and ID tokens must come out of any
// body, or be refused, without crashing.

#include "FuzzSupport.h"
#include "platform/http/HttpExchange.h"
#include "sharing/YoutubeManager.h"
#include "sharing/videosite/VideoSiteAuth.h"
#include "sharing/videosite/VideoSiteHttp.h"
#include "sharing/videosite/YoutubeVideo.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz_support::startGuiApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  static const int statuses[] = {200, 201, 204, 308, 400, 401, 403, 404, 429, 500, 503};
  platform::http::HttpResult result;
  result.status = statuses[data[0] % std::size(statuses)];
  result.body = QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
  result.headers = {{"Content-Type", "application/json"}, {"Range", result.body.left(24)}};
  const VideoSiteReply reply = VideoSiteReply::from(result);
  (void)reply.errorText();
  (void)reply.isTransient();
  (void)reply.header("Range");

  const QJsonObject &json = reply.json;
  const YoutubeVideo video(json);
  (void)video.identifier();
  (void)video.title();
  (void)video.tags();
  (void)video.defaultThumbnailUrl();
  (void)video.updateBody();
  const QJsonArray items = json.value(QStringLiteral("items")).toArray();
  for (const QJsonValue &item : items) {
    const YoutubeVideo listed(item.toObject());
    (void)listed.tags();
    (void)listed.defaultThumbnailUrl();
  }
  (void)YoutubeManager::sectionsFromPlaylistItems(items);

  const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
  if (auto auth = VideoSiteAuthorization::fromTokenAnswer(json, now)) {
    auth->applyRefreshAnswer(json, now);
    (void)VideoSiteAuthorization::fromJson(auth->toJson());
  }
  (void)VideoSiteAuthorization::fromJson(json);
  (void)jwtClaims(QString::fromUtf8(result.body));
  (void)jwtClaims(json.value(QStringLiteral("id_token")).toString());
  return 0;
}
