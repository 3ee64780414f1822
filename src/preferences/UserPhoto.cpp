/*
 * Fetches a photo over https and shows it as a circle on a label. load() starts a transfer that
 * belongs to the label, and its finished handler decodes the body and passes the image through
 * rounded().
 */
#include "preferences/UserPhoto.h"

#include "platform/http/HttpTransfer.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace UserPhoto {

void load(QLabel *label, const QUrl &url) {
  if (!label)
    return;
  // Runs before the address is checked, so a load with an unusable address still cancels the one
  // before.
  for (auto *old :
       label->findChildren<platform::http::HttpTransfer *>(QString(), Qt::FindDirectChildrenOnly))
    old->deleteLater(); // deleting cancels it
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
    return;
  platform::http::HttpExchange exchange;
  exchange.url = url;
  exchange.timeoutMs = 60000;
  exchange.maxBodyBytes = kMaxBytes; // counted as it is decoded
  exchange.httpsOnly = true;
  // The label as parent ties the transfer's life to it and lets the next load() find it.
  auto *transfer = new platform::http::HttpTransfer(
      exchange, platform::http::HttpTransfer::BodyDelivery::Collect, label);
  QObject::connect(transfer, &platform::http::HttpTransfer::downloadProgress, transfer,
                   [transfer](qint64 received, qint64) {
                     if (received > kMaxBytes)
                       transfer->cancel();
                   });
  QObject::connect(transfer, &platform::http::HttpTransfer::finished, label,
                   [label, transfer](const platform::http::HttpResult &r) {
                     // Comes before the checks so that the transfer is released on failure too.
                     transfer->deleteLater();
                     if (r.transportCode != 0 || r.status != 200 || r.body.size() > kMaxBytes)
                       return;
                     const QImage image = QImage::fromData(r.body);
                     if (!image.isNull())
                       label->setPixmap(rounded(image, qMin(label->width(), label->height())));
                   });
  transfer->start();
}

QPixmap rounded(const QImage &image, int diameter) {
  // A label with no size yet would give 0; at least one pixel keeps the pixmap paintable.
  const int d = qMax(1, diameter);
  QPixmap out(d, d);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addEllipse(0, 0, d, d);
  p.setClipPath(clip);
  // Expanding fills the whole circle and lets the longer side overhang. For 200 x 100 and a
  // diameter of 50 the image becomes 100 x 50 and is drawn at x = -25, which centres it.
  const QImage scaled =
      image.scaled(d, d, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  p.drawImage((d - scaled.width()) / 2, (d - scaled.height()) / 2, scaled);
  return out;
}

} // namespace UserPhoto
