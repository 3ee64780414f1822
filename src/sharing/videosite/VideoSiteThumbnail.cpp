/*
 * Shows a grey placeholder and replaces it with a picture fetched over https once that has arrived
 * and decoded. Each new address stops the previous transfer and brings the placeholder back, so
 * the label does not show an old picture for a new address. The outcome of a completed transfer is
 * reported through loaded().
 */
#include "sharing/videosite/VideoSiteThumbnail.h"

#include "platform/http/HttpTransfer.h"
#include "ui/FontManager.h"
#include "ui/FontName.h"

#include <QImage>
#include <QPainter>

VideoSiteThumbnail::VideoSiteThumbnail(QWidget *parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  // Fixed before the placeholder is drawn, because that takes its dimensions from the label.
  setFixedSize(160, 120);
  showPlaceholder();
}

VideoSiteThumbnail::~VideoSiteThumbnail() {
  if (transfer_)
    transfer_->cancel();
}

void VideoSiteThumbnail::showPlaceholder() {
  hasPicture_ = false;
  QImage placeholder(size(), QImage::Format_ARGB32_Premultiplied);
  placeholder.fill(QColor(236, 236, 236));
  const QImage glyph =
      FontManager::icon(FontName::imagePreviewVideo(), QColor(170, 170, 170), QSizeF(40, 40));
  if (!glyph.isNull()) {
    QPainter p(&placeholder);
    // Centres the glyph: one of 40 by 40 lands at 60, 40 in the 160 by 120 label. Without a glyph
    // the plain grey box remains.
    p.drawImage((width() - glyph.width()) / 2, (height() - glyph.height()) / 2, glyph);
  }
  setPixmap(QPixmap::fromImage(placeholder));
}

// An invalid or non-https address leaves the placeholder up and emits no signal.
void VideoSiteThumbnail::setImageURL(const QUrl &url) {
  if (transfer_) {
    transfer_->cancel();
    transfer_->deleteLater();
  }
  url_ = url;
  showPlaceholder();
  if (!url.isValid() || url.scheme() != QLatin1String("https"))
    return;
  platform::http::HttpExchange exchange;
  exchange.url = url;
  exchange.timeoutMs = 30000;
  exchange.maxBodyBytes = kMaxBytes; // counted as it is decoded
  exchange.httpsOnly = true;
  exchange.maxRedirects = 3;
  exchange.redirects = platform::http::RedirectPolicy::NoDowngrade;
  auto *transfer = new platform::http::HttpTransfer(
      std::move(exchange), platform::http::HttpTransfer::BodyDelivery::Collect, this);
  transfer_ = transfer;
  connect(transfer, &platform::http::HttpTransfer::downloadProgress, this,
          [transfer](qint64 received, qint64) {
            if (received > kMaxBytes)
              transfer->cancel(); // too big for a thumbnail; nothing is reported
          });
  connect(transfer, &platform::http::HttpTransfer::finished, this,
          [this, transfer](const platform::http::HttpResult &r) {
            transfer->deleteLater();
            QImage image;
            // A failed transfer, another status, an oversized body and undecodable data all leave
            // the image null and share the failure branch below.
            if (r.transportCode == 0 && r.status == 200 && r.body.size() <= kMaxBytes)
              image.loadFromData(r.body);
            if (image.isNull()) {
              Q_EMIT loaded(false);
              return;
            }
            hasPicture_ = true;
            // The whole picture is fitted without distortion: 480 by 360 fills the label, while
            // 1280 by 720 becomes 160 by 90 and is centred.
            setPixmap(QPixmap::fromImage(
                image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            Q_EMIT loaded(true);
          });
  transfer->start();
}
