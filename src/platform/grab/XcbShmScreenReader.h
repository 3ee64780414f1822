#pragma once

#include <QImage>
#include <QRect>

#include <memory>

namespace platform {

// Reads rectangles of the X root window through the MIT shared-memory
// extension: the server writes the pixels straight into a segment we share
// with it, instead of sending them down the socket. The segment holds two
// bands of a sixteenth of the rectangle's rows: a read takes the rectangle
// band by band with the server grabbed, so the picture is of one moment,
// the server writing one band while the one before is copied out.
// The segment is made on the first read and kept for the next ones, grown
// when a larger band is asked for, so a repeated grab touches memory that
// is already mapped, and the memory held between grabs is an eighth of a
// screen.
class XcbShmScreenReader {
public:
  // Null when the display cannot be read this way: not an X display, no
  // extension, a server on another machine, or a pixel layout other than
  // 32-bit little-endian xRGB.
  static std::unique_ptr<XcbShmScreenReader> create();
  ~XcbShmScreenReader();

  XcbShmScreenReader(const XcbShmScreenReader &) = delete;
  XcbShmScreenReader &operator=(const XcbShmScreenReader &) = delete;

  // The pixels of the rectangle (root-window pixels) as an opaque
  // Format_RGB32 image the caller owns; null when the read failed (the
  // rectangle leaves the root window, or the server refused).
  QImage read(const QRect &nativeRect);

  // Makes the segment for reads of that size now and has the server fill
  // it once, so the first read finds its memory in place on both sides.
  // False when the segment cannot be made or filled.
  bool prepare(const QRect &nativeRect);

  // The root window's size in pixels.
  QSize rootSize() const;

private:
  struct State;
  explicit XcbShmScreenReader(std::unique_ptr<State> state);
  bool ensureSegment(size_t bytes);
  bool getImage(const QRect &nativeRect, size_t offset);
  unsigned requestImage(const QRect &nativeRect, size_t offset); // the request's sequence
  bool waitForImage(unsigned sequence);
  void dropSegment();

  std::unique_ptr<State> d;
};

} // namespace platform
