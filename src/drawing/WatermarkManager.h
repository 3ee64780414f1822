#pragma once

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>

// The watermark store: grey PNG copies of the images a user chose, kept in
// the "Watermark" folder of the user's Korvel documents, plus the built-in
// "default_watermark". A watermark reference is either that name or the
// file-URL text of a stored PNG.
class WatermarkManager {
public:
  static WatermarkManager &shared();
  static const char *const DefaultWatermarkName; // "default_watermark"

  // The folder's file-URL text (the folder is created, with its parents);
  // empty when it cannot be made.
  QString watermarkFolderPath() const;
  QString watermarkFolderLocalPath() const;

  struct SaveResult {
    bool saved = false;
    QString reference; // the stored file's reference when saved
    QString error;     // what to show the user otherwise
  };
  // Writes the image as "dd-MM-yyyy-HH-mm-ss.png" (with "-1", "-2", ... added
  // when a file of that name exists) into the folder, atomically.
  SaveResult saveWatermarkImage(const QImage &image) const;

  // Stored files newest first, then "default_watermark".
  QStringList watermarkList() const;
  // The stored PNGs' references, newest first; empty on any failure.
  QStringList watermarkFileURLs() const;
  QImage greyWatermarkImage(const QImage &image) const;
  // The image behind a reference; null for anything that is neither the
  // built-in name nor a readable file inside the watermark folder.
  QImage getWaterMarkImageWithPath(const QString &reference) const;
  QImage watermarkImageForPath(const QString &reference) const {
    return getWaterMarkImageWithPath(reference);
  }
  // Whether a reference names the built-in image or a file inside the
  // watermark folder (checked on canonical paths).
  static bool isAcceptedReference(const QString &reference);

  // Opens a watermark picker as a free-standing window (the editor shows
  // its own picker as a sheet instead). The window frees itself on close.
  static void showWaterMarkWindowWithController(QObject *sender);

  // Bounding box of the rectangle turned by `angle` radians about its
  // centre, in single precision.
  static QRectF getBoundingRectAfterRotationWithRect_angle(const QRectF &rect, float angle);

private:
  WatermarkManager() = default;
  static QString localPathForReference(const QString &reference);
};
