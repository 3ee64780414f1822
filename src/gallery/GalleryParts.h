#pragma once

#include <QObject>

#include <memory>

class QLabel;
class QUrl;

// Connects the gallery at start-up: the gallery and local history windows
// with the window hub, the file manager behind the service client's
// file-list answers, the tag store behind saved tags. The destructor takes
// it all back.
class GalleryParts {
public:
  GalleryParts();
  ~GalleryParts();
  GalleryParts(const GalleryParts &) = delete;
  GalleryParts &operator=(const GalleryParts &) = delete;

  // Loads a picture into a label through the web image cache, the address
  // as key (the preferences' account photo).
  static void loadImageIntoLabel(QLabel *label, const QUrl &url);

private:
  std::unique_ptr<QObject> observers_;
};
