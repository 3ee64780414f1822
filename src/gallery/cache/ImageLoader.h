#pragma once

#include <QLabel>
#include <QPointer>
#include <QUrl>

#include <optional>

class QWHTTPRequest;

// An image view that shows a picture fetched from a web address, with one
// in-memory cache of fetched pictures for the whole process. A picture that
// arrives after the view was asked for another address is cached but not
// shown. Main thread.
class ImageLoader : public QLabel {
  Q_OBJECT
public:
  explicit ImageLoader(QWidget *parent = nullptr);
  ~ImageLoader() override;

  // Shows the picture cached under key at once, or fetches the address; an
  // address text that is not a valid address changes nothing.
  void loadImageWithUrl(const QString &urlText, const QString &key);

  std::optional<QUrl> imageURL() const { return imageURL_; }
  void setImageURL(const std::optional<QUrl> &url) { imageURL_ = url; }

  // The process-wide cache (tests).
  static bool isCached(const QString &key);
  static void clearCache();

private:
  std::optional<QUrl> imageURL_;
};
