#pragma once

#include <QImage>
#include <QMimeData>
#include <QString>
#include <QUrl>

#include <QFuture>

// The capture on the clipboard. The PNG form that other programs ask for is
// encoded at a fast compression level on a worker thread, started a moment
// after the capture is copied (the editor that opens with a capture gets
// the processor first) or at once when a program asks for it sooner; a
// program that asks before it is ready waits for it.
class CaptureMimeData : public QMimeData {
  Q_OBJECT
public:
  explicit CaptureMimeData(const QImage &image);
  ~CaptureMimeData() override;

  QStringList formats() const override;
  bool hasFormat(const QString &mimeType) const override;
  const QImage &image() const { return image_; }
  QByteArray png() const;

  // The PNG compression level used for the clipboard copy.
  static constexpr int kPngQuality = 80; // Qt maps it to zlib level 1
  // How long after the copy the encoding starts unasked.
  static constexpr int kEncodeDelayMs = 1000;
  static QByteArray encodePng(const QImage &image);

protected:
  QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
  void startEncoding() const;

  QImage image_;
  mutable QFuture<QByteArray> png_; // none until started
};

namespace CaptureClipboard {

// Clears the clipboard and puts the image on it; nothing for a null image.
void copyImage(const QImage &image);

// What the clipboard offers for "Paste Image From Clipboard".
struct PasteSource {
  enum Kind { Nothing, File, UnsupportedFile, Image, Other };
  Kind kind = Nothing;
  QString path; // File, UnsupportedFile: the first file exactly as the clipboard names it
  QImage image; // Image
};
PasteSource readPasteSource(const QMimeData *data);

// The image file extensions the paste command opens (compared lower-cased).
bool isAcceptedImageExtension(const QString &path);

} // namespace CaptureClipboard
