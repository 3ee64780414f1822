#include "app/capture/TrackDimensions.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cmath>

QSize videoTrackDimensions(const QString &path) {
  AVFormatContext *ctx = nullptr;
  const QByteArray file = QFile::encodeName(path);
  if (avformat_open_input(&ctx, file.constData(), nullptr, nullptr) < 0)
    return {0, 0};
  QSize size(0, 0);
  if (avformat_find_stream_info(ctx, nullptr) >= 0) {
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
      const AVStream *stream = ctx->streams[i];
      const AVCodecParameters *par = stream->codecpar;
      if (par->codec_type != AVMEDIA_TYPE_VIDEO || par->width <= 0 || par->height <= 0)
        continue;
      double width = par->width;
      AVRational sar =
          stream->sample_aspect_ratio.num ? stream->sample_aspect_ratio : par->sample_aspect_ratio;
      if (sar.num > 0 && sar.den > 0)
        width = width * sar.num / sar.den;
      size = QSize(int(std::trunc(width)), par->height);
      break;
    }
  }
  avformat_close_input(&ctx);
  return size;
}
