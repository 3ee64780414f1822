// Animated GIF: giflib writes, libimagequant picks each frame's palette.
//
// Every frame gets its own palette, lightly dithered. A pixel whose colour
// is within a small tolerance of what the animation already shows there is
// left transparent (the earlier frame shows through) and only the rectangle
// that changed is written, so still parts of a screen recording cost almost
// nothing and slow changes (a gradient drifting, a photo zooming) are
// written once they add up. What is shown is tracked by the source colour
// that last wrote each pixel, so the error never adds up past the
// tolerance. Frames are quantised in parallel and written in order.
#include "platform/media/ffmpeg/ImageEncoders.h"

#include <QFile>

#include <dlfcn.h>

#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

namespace platform::media::ff {
namespace {

// The quality/size balance, measured on 20 frames of 1024x768 (10
// photo-like, 10 screen-like; see bench/media, which also runs gifski):
// 256 colours a frame with the tolerance below gives a smaller file at the
// same PSNR than 128 colours without one; speed 7 costs a quarter less CPU
// than 6 for 0.2 dB and a third less than 5 for 0.3 dB; light dithering
// keeps gradients from banding and costs nothing in size at 0.15 (at 0.5
// the file is 3 % bigger at 0.4 dB less). A tolerance of 14 (largest
// channel difference) sits where the size/quality curve is best against
// gifski's.
constexpr int kColours = 256;
constexpr int kQuantiserSpeed = 7; // 1 slowest and best .. 10 fastest
constexpr float kDithering = 0.15f;
constexpr int kTolerance = 14;
// What frames being quantised may hold at once, and what one pixel costs.
constexpr qint64 kMemoryInFlight = 160ll << 20;
constexpr qint64 kBytesPerPixelInFlight = 33;

// One frame ready for giflib.
struct GifFrame {
  QRect area;                      // written rectangle in the screen
  std::vector<GifByteType> pixels; // palette indices, area's rows
  std::vector<GifColorType> palette;
  int transparent = NO_TRANSPARENT_COLOR;
  bool failed = false;
};

// Which pixels of `now` need writing: those further than the tolerance
// from `shown`, the source colour that last wrote each pixel (updated here
// for the pixels written). `keep` is 1 where the earlier frame shows through.
struct Changes {
  QRect area; // bounding rectangle of the pixels written; empty when none
  std::vector<uchar> keep;
};

Changes changesAgainst(const QImage &now, QImage &shown) {
  Changes out;
  const int w = now.width(), h = now.height();
  if (shown.isNull()) { // the first frame writes everything
    shown = now.copy();
    out.area = now.rect();
    return out;
  }
  out.keep.assign(size_t(w) * h, 0);
  int top = h, bottom = -1, left = w, right = -1;
  for (int y = 0; y < h; ++y) {
    const auto *a = reinterpret_cast<const QRgb *>(now.constScanLine(y));
    auto *b = reinterpret_cast<QRgb *>(shown.scanLine(y));
    uchar *keep = out.keep.data() + size_t(y) * w;
    for (int x = 0; x < w; ++x) {
      const int d =
          std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                    std::abs(qBlue(a[x]) - qBlue(b[x]))});
      if (d <= kTolerance) {
        keep[x] = 1;
      } else {
        b[x] = a[x];
        top = std::min(top, y), bottom = y;
        left = std::min(left, x), right = std::max(right, x);
      }
    }
  }
  if (bottom >= 0)
    out.area = QRect(QPoint(left, top), QPoint(right, bottom));
  return out;
}

// libimagequant spreads each call over OpenMP threads. Frames are already
// quantised side by side, so those threads mostly spin waiting for one
// another (two fifths of the CPU time on 8 cores): each frame's calls get
// the cores its batch leaves over. The setting is the calling thread's own.
void shareOpenMpThreads(int framesAtOnce) {
  using SetThreads = void (*)(int);
  static const SetThreads set = [] {
    void *gomp = dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD); // only if already loaded
    return gomp ? reinterpret_cast<SetThreads>(dlsym(gomp, "omp_set_num_threads")) : nullptr;
  }();
  if (set)
    set(std::max(1, int(std::thread::hardware_concurrency()) / std::max(1, framesAtOnce)));
}

GifFrame quantise(const QImage &now, const Changes &changes, int framesAtOnce) {
  shareOpenMpThreads(framesAtOnce);
  GifFrame out;
  out.area = changes.area;
  if (out.area.isEmpty()) { // nothing changed: one transparent pixel carries the delay
    out.area = QRect(0, 0, 1, 1);
    out.pixels = {0};
    out.palette = {{0, 0, 0}, {0, 0, 0}};
    out.transparent = 0;
    return out;
  }
  const int w = out.area.width(), h = out.area.height();
  // RGBA bytes for the quantiser; pixels kept from earlier fully transparent.
  std::vector<liq_color> rgba(size_t(w) * h);
  bool anyUnchanged = false;
  for (int y = 0; y < h; ++y) {
    const auto *a =
        reinterpret_cast<const QRgb *>(now.constScanLine(out.area.y() + y)) + out.area.x();
    const uchar *keep =
        changes.keep.empty()
            ? nullptr
            : changes.keep.data() + size_t(out.area.y() + y) * now.width() + out.area.x();
    liq_color *row = rgba.data() + size_t(y) * w;
    for (int x = 0; x < w; ++x) {
      if (keep && keep[x]) {
        row[x] = {0, 0, 0, 0};
        anyUnchanged = true;
      } else {
        row[x] = {uchar(qRed(a[x])), uchar(qGreen(a[x])), uchar(qBlue(a[x])), 255};
      }
    }
  }
  liq_attr *attr = liq_attr_create();
  liq_set_speed(attr, kQuantiserSpeed);
  liq_set_max_colors(attr, kColours);
  liq_image *image = liq_image_create_rgba(attr, rgba.data(), w, h, 0);
  liq_result *result = nullptr;
  if (!image || liq_image_quantize(image, attr, &result) != LIQ_OK) {
    out.failed = true;
  } else {
    liq_set_dithering_level(result, kDithering);
    out.pixels.resize(size_t(w) * h);
    if (liq_write_remapped_image(result, image, out.pixels.data(), out.pixels.size()) != LIQ_OK) {
      out.failed = true;
    } else {
      const liq_palette *palette = liq_get_palette(result);
      for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color &c = palette->entries[i];
        out.palette.push_back({c.r, c.g, c.b});
        if (anyUnchanged && c.a == 0 && out.transparent == NO_TRANSPARENT_COLOR)
          out.transparent = int(i);
      }
    }
  }
  if (result)
    liq_result_destroy(result);
  if (image)
    liq_image_destroy(image);
  liq_attr_destroy(attr);
  return out;
}

bool putLoopCount(GifFileType *gif, int loopCount) {
  static const GifByteType kNetscape[] = "NETSCAPE2.0";
  const GifByteType loop[3] = {1, GifByteType(loopCount & 0xff), GifByteType(loopCount >> 8)};
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, kNetscape) == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool putFrame(GifFileType *gif, const GifFrame &frame, int delay) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT; // the next frame draws over this one
  control.DelayTime = delay;
  control.TransparentColor = frame.transparent;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  int colours = 2;
  while (colours < int(frame.palette.size()))
    colours *= 2;
  std::vector<GifColorType> padded = frame.palette;
  padded.resize(size_t(colours), GifColorType{0, 0, 0});
  ColorMapObject *map = GifMakeMapObject(colours, padded.data());
  if (!map)
    return false;
  bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK &&
            EGifPutImageDesc(gif, frame.area.x(), frame.area.y(), frame.area.width(),
                             frame.area.height(), false, map) == GIF_OK;
  for (int y = 0; ok && y < frame.area.height(); ++y)
    ok = EGifPutLine(
             gif, const_cast<GifByteType *>(frame.pixels.data()) + size_t(y) * frame.area.width(),
             frame.area.width()) == GIF_OK;
  GifFreeMapObject(map);
  return ok;
}

} // namespace

std::optional<MediaError> encodeGif(const GifSpec &spec, JobControl &control) {
  int error = 0;
  GifFileType *gif = EGifOpenFileName(QFile::encodeName(spec.output).constData(), false, &error);
  if (!gif)
    return MediaError{MediaErrorCode::Unwritable,
                      QStringLiteral("The GIF could not be created (%1).")
                          .arg(QString::fromUtf8(GifErrorString(error)))};
  struct Closer {
    GifFileType *gif;
    bool closed = false;
    ~Closer() {
      if (!closed)
        EGifCloseFile(gif, nullptr);
    }
  } closer{gif};
  const auto writeFailed = [&gif] {
    return MediaError{MediaErrorCode::Unwritable,
                      QStringLiteral("The GIF could not be written (%1).")
                          .arg(QString::fromUtf8(GifErrorString(gif->Error)))};
  };
  EGifSetGifVersion(gif, true);
  const int width = spec.size.width(), height = spec.size.height();
  if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) != GIF_OK ||
      !putLoopCount(gif, spec.loopCount))
    return writeFailed();

  const int count = int(spec.delays.size());
  // Frames quantised side by side: each holds its picture, an RGBA copy and
  // the quantiser's floating-point copy for dithering (about 30 bytes a
  // pixel in all), so the batch is bounded by memory as well as by cores.
  const qint64 perFrame = qint64(width) * height * kBytesPerPixelInFlight;
  const int batch =
      int(std::clamp<qint64>(kMemoryInFlight / std::max<qint64>(perFrame, 1), 1,
                             std::clamp(std::thread::hardware_concurrency(), 1u, 8u)));
  QImage shown; // the source colour that last wrote each pixel
  for (int first = 0; first < count; first += batch) {
    if (control.isCancelled())
      return cancelled();
    const int last = std::min(count, first + batch);
    // Pictures are asked for on this thread, in order; quantised in parallel.
    // What each frame writes depends on the frames before it: worked out
    // here, in order, before the quantising.
    std::vector<QImage> pictures;
    std::vector<Changes> changes;
    for (int i = first; i < last; ++i) {
      pictures.push_back(fitPicture(spec.image(i), spec.size, spec.background)
                             .convertToFormat(QImage::Format_RGB32));
      changes.push_back(changesAgainst(pictures.back(), shown));
    }
    std::vector<std::future<GifFrame>> frames;
    for (int i = first; i < last; ++i)
      frames.push_back(std::async(std::launch::async, quantise,
                                  std::cref(pictures[size_t(i - first)]),
                                  std::cref(changes[size_t(i - first)]), last - first));
    for (int i = first; i < last; ++i) {
      const GifFrame frame = frames[size_t(i - first)].get();
      if (frame.failed)
        return MediaError{MediaErrorCode::Codec,
                          QStringLiteral("Frame %1 could not be reduced to a palette.").arg(i)};
      if (!putFrame(gif, frame, spec.delays[size_t(i)]))
        return writeFailed();
      control.setProgress(double(i + 1) / double(count + 1));
    }
  }
  closer.closed = true;
  if (EGifCloseFile(gif, &error) != GIF_OK)
    return MediaError{MediaErrorCode::Unwritable,
                      QStringLiteral("The GIF could not be finished (%1).")
                          .arg(QString::fromUtf8(GifErrorString(error)))};
  return std::nullopt;
}

} // namespace platform::media::ff
