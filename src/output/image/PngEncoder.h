#pragma once

#include <QByteArray>
#include <QImage>

// PNG bytes of a capture, made fast and small: an opaque image is written
// as 8-bit RGB, one with any transparency as 8-bit RGBA (straight alpha).
// Rows are filtered with Up (the difference from the row above), or each
// row with the filter that leaves the smallest residues (libpng's default
// search); on screen captures both give the same size within 1 %, and Up
// costs a fraction of the search (bench/output). The rows are cut into
// bands that are filtered and deflated on several threads at once; each
// band starts with the last 32 KiB of the band before it as its dictionary
// and ends on a byte boundary (a sync flush), so the bands join into one
// ordinary zlib stream whose Adler-32 is combined from theirs, as parallel
// gzip tools do. The bytes do not depend on the number of threads. A band
// is laid out as PNG samples and filtered in one pass over the pixels and
// handed to deflate a few rows at a time, so a thread holds only small
// buffers; the check of opacity rides along, and checksums are libdeflate's.
// The helper threads, deflaters and buffers are kept from one save to the
// next: starting threads and faulting in fresh memory cost as much CPU as
// running the bands side by side did otherwise.
namespace PngEncoder {

enum class Filters { Up, Adaptive };

struct Settings {
  int level = 1;   // zlib level, 1 fastest .. 9 smallest (1: see bench/output)
  int threads = 0; // 0: one per core, at most 16
  Filters filters = Filters::Up;
};

// The PNG of `image` (empty for a null image). Any QImage format is taken;
// premultiplied pixels are un-premultiplied.
QByteArray encode(const QImage &image, const Settings &settings = {});

} // namespace PngEncoder
