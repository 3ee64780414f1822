#pragma once

#include "drawing/SKTGraphic.h"
#include "output/maker/StoredPicture.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>

// One frame of the GIF/MP4 maker: a picture, how long it stays on screen
// and its own annotations. Frames are shared by identity: the list, the
// canvas and the writers refer to the same object, so a frame's
// annotations follow it wherever it moves in the list.
class GifGraphicsModel {
public:
  // Whole seconds a frame may stay on screen.
  static constexpr qint64 kMinDuration = 1;
  static constexpr qint64 kMaxDuration = 3600;
  static constexpr qint64 kDefaultDuration = 2;
  // The box the list's thumbnails are fitted into.
  static constexpr int kThumbnailWidth = 161;
  static constexpr int kThumbnailHeight = 121;

  // A frame of `image`; originalPath is the source file, or empty, and
  // fileBytes that file's bytes (kept instead of a new encoding of image).
  static std::shared_ptr<GifGraphicsModel> make(const QImage &image, qint64 duration,
                                                const QString &originalPath = QString(),
                                                const QByteArray &fileBytes = QByteArray());

  qint64 duration() const { return duration_; }
  // Clamped to kMinDuration..kMaxDuration.
  void setDuration(qint64 seconds);
  static qint64 clampDuration(qint64 seconds);

  // The pictures are kept compressed and decoded when needed (image()).
  QImage imageThumbnail;            // fitted into 161 x 121, made once
  StoredPicture imageGif;           // the frame's picture (a crop replaces it)
  StoredPicture imageGraphicOutput; // the picture with its annotations, when captured
  QString originalPath;             // source file, or empty
  SKTGraphicList graphics;          // the frame's annotations

  // Bytes the frame counts for in the size total: the source file's size,
  // or the picture's own size for frames made from images.
  qint64 byteSize() const;

private:
  qint64 duration_ = kDefaultDuration;
};

using GifFramePtr = std::shared_ptr<GifGraphicsModel>;
