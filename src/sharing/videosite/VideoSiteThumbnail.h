#pragma once

#include <QLabel>
#include <QPointer>
#include <QUrl>

namespace platform::http {
class HttpTransfer;
}

// Shows a video's thumbnail: a placeholder first, then the picture fetched
// from its https address (nothing else is fetched). A newer address
// replaces a load still running.
class VideoSiteThumbnail : public QLabel {
  Q_OBJECT
public:
  explicit VideoSiteThumbnail(QWidget *parent = nullptr);
  ~VideoSiteThumbnail() override;

  void showPlaceholder();
  void setImageURL(const QUrl &url);
  QUrl imageUrl() const { return url_; }
  bool hasPicture() const { return hasPicture_; }

  static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

Q_SIGNALS:
  void loaded(bool ok);

private:
  QUrl url_;
  QPointer<platform::http::HttpTransfer> transfer_;
  bool hasPicture_ = false;
};
