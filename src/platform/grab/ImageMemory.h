#pragma once

#include <QImage>
#include <QSize>

#include <memory>

namespace platform {

// Images the size of a screen. Smaller images are ordinary QImages. The
// image owns its memory and frees it when the last copy goes (or hands it
// back to the reserve below).
QImage makeLargeImage(const QSize &size, QImage::Format format);

// A large image made as makeLargeImage makes it, for a caller that writes
// its rows in order: when the image needs fresh memory, helper threads fault
// its pages in from the top while the caller goes on, and waitForRows says
// when rows may be written (the caller lends a hand meanwhile). So the
// caller's own work (a display server sending the pixels) runs beside the
// fresh pages' first faults instead of after them. Once this is destroyed no
// helper touches the image's memory; what they had not reached yet (room
// under the rows) comes in when it is first written.
class LargeImageInFill {
public:
  LargeImageInFill(const QSize &size, QImage::Format format);
  ~LargeImageInFill();
  LargeImageInFill(const LargeImageInFill &) = delete;
  LargeImageInFill &operator=(const LargeImageInFill &) = delete;

  // Null when the image could not be made.
  const QImage &image() const { return image_; }
  QImage &image() { return image_; }
  // Returns once the rows above `endRow` are in memory.
  void waitForRows(int endRow);

  struct Faulting;

private:
  QImage image_;
  std::shared_ptr<Faulting> faulting_; // none: the memory is in already
};

// Keeps up to `count` blocks, each large enough for an image of `size` and
// `format`, for makeLargeImage to hand out; a large image's block comes back
// to them when the image goes, so the images of a capture land in memory
// that is already mapped. With Fill::Now the blocks are mapped and touched
// at once (the first capture's images as well); with Fill::AsImagesReturn
// the reserve starts empty and keeps the blocks of the images that go, so
// nothing is held before the first capture. Calling it again replaces the
// earlier reserve (0 gives it up).
enum class ReserveFill { Now, AsImagesReturn };
void reserveLargeImages(const QSize &size, QImage::Format format, int count,
                        ReserveFill fill = ReserveFill::Now);

// Maps and touches blocks until the reserve holds `count` of them (never
// more than it keeps; nothing when there is no reserve). Any thread: for
// a worker to run while the program waits, so that the next capture's
// image lands in mapped memory although the last one's is still held.
void topUpLargeImageReserve(int count);

// `top`'s rows with `below`'s rows under them (the same width and format;
// otherwise a null image). When `top` was made by makeLargeImage and its
// block has room for the rows under it (the reserve's blocks have room for
// an image-info strip under a screen), they are written there and the
// result shares `top`'s memory: `top` stays as it was, and the result's
// pixels are read-only (a change to them copies the image first); `top`
// itself must not be changed in place afterwards. Else the rows of both are
// copied into a new image.
QImage withRowsBelow(const QImage &top, const QImage &below);

// The bytes held in reserve now (for diagnostics and tests).
qsizetype reservedLargeImageBytes();

} // namespace platform
