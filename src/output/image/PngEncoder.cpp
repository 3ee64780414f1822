#include "output/image/PngEncoder.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace PngEncoder {

namespace {

constexpr int kWindow = 32768;            // deflate's window: the dictionary a band starts with
constexpr qsizetype kBandBytes = 1 << 20; // filtered bytes per band, about
constexpr int kMaxThreads = 16;

// The pixels as 32-bit QRgb rows: the formats a capture comes in are read
// as they are, anything else is converted once.
QImage rgbRows(const QImage &image) {
  switch (image.format()) {
  case QImage::Format_RGB32:
  case QImage::Format_ARGB32:
  case QImage::Format_ARGB32_Premultiplied:
    return image;
  default:
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
  }
}

// One row of PNG samples (RGB or RGBA) from QRgb pixels (straight alpha,
// or opaque).
void packRow(const QRgb *in, int width, bool opaque, uchar *out) {
  if (opaque) {
    for (int x = 0; x < width; ++x, out += 3) {
      const QRgb p = in[x];
      out[0] = uchar(qRed(p));
      out[1] = uchar(qGreen(p));
      out[2] = uchar(qBlue(p));
    }
    return;
  }
  for (int x = 0; x < width; ++x, out += 4) {
    const QRgb p = in[x];
    out[0] = uchar(qRed(p));
    out[1] = uchar(qGreen(p));
    out[2] = uchar(qBlue(p));
    out[3] = uchar(qAlpha(p));
  }
}

// Writes the filter byte and the filtered row to `out` (rowBytes + 1 bytes),
// choosing among the five filters the one whose residues, read as signed
// bytes, have the smallest sum of magnitudes (libpng's choice). `prior` is
// the row above (zeros above the first row). Each filter is its own simple
// loop so that the compiler vectorises it; `scratch` holds 4 * rowBytes.
template <int bpp>
void filterRow(const uchar *row, const uchar *prior, qsizetype rowBytes, uchar *scratch,
               uchar *out) {
  uchar *sub = scratch, *up = scratch + rowBytes, *average = scratch + 2 * rowBytes,
        *paeth = scratch + 3 * rowBytes;
  for (int i = 0; i < bpp && i < rowBytes; ++i) { // no pixel to the left
    sub[i] = row[i];
    up[i] = uchar(row[i] - prior[i]);
    average[i] = uchar(row[i] - (prior[i] >> 1));
    paeth[i] = uchar(row[i] - prior[i]);
  }
  for (qsizetype i = bpp; i < rowBytes; ++i)
    sub[i] = uchar(row[i] - row[i - bpp]);
  for (qsizetype i = bpp; i < rowBytes; ++i)
    up[i] = uchar(row[i] - prior[i]);
  for (qsizetype i = bpp; i < rowBytes; ++i)
    average[i] = uchar(row[i] - ((unsigned(row[i - bpp]) + prior[i]) >> 1));
  for (qsizetype i = bpp; i < rowBytes; ++i) {
    const int a = row[i - bpp], b = prior[i], c = prior[i - bpp];
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    paeth[i] = uchar(row[i] - (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
  }
  const uchar *candidates[5] = {row, sub, up, average, paeth};
  unsigned sums[5];
  for (int k = 0; k < 5; ++k) {
    const auto *v = reinterpret_cast<const signed char *>(candidates[k]);
    unsigned sum = 0;
    for (qsizetype i = 0; i < rowBytes; ++i)
      sum += unsigned(std::abs(int(v[i])));
    sums[k] = sum;
  }
  const int best = int(std::min_element(sums, sums + 5) - sums);
  out[0] = uchar(best);
  std::memcpy(out + 1, candidates[best], size_t(rowBytes));
}

// The Up filter: the filter byte and each byte less the one above it.
void filterRowUp(const uchar *row, const uchar *prior, qsizetype rowBytes, uchar *out) {
  out[0] = 2;
  for (qsizetype i = 0; i < rowBytes; ++i)
    out[i + 1] = uchar(row[i] - prior[i]);
}

struct Band {
  int first = 0, last = 0; // rows [first, last)
  QByteArray deflated;
  uLong adler = 1;
  qsizetype length = 0; // filtered bytes
  bool failed = false;
};

class Encoder {
public:
  Encoder(const QImage &pixels, bool opaque, int level, Filters filters)
      : pixels_(pixels), opaque_(opaque), level_(level), filters_(filters), bpp_(opaque ? 3 : 4),
        rowBytes_(qsizetype(pixels.width()) * bpp_) {
    const int rowsPerBand = int(std::max<qsizetype>(1, kBandBytes / (rowBytes_ + 1)));
    for (int y = 0; y < pixels.height(); y += rowsPerBand)
      bands_.push_back(Band{y, std::min(pixels.height(), y + rowsPerBand), {}, 1, 0, false});
  }

  bool run(int threads) {
    std::atomic<size_t> next{0};
    const auto work = [&] {
      Worker worker;
      if (deflateInit2(&worker.z, level_, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        failed_ = true;
        return;
      }
      for (size_t i; (i = next.fetch_add(1)) < bands_.size();)
        compress(bands_[i], i + 1 == bands_.size(), worker);
      deflateEnd(&worker.z);
    };
    threads = std::clamp(threads, 1, int(bands_.size()));
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
      helpers.emplace_back(work);
    work();
    for (auto &h : helpers)
      h.join();
    return !failed_ &&
           std::none_of(bands_.begin(), bands_.end(), [](const Band &b) { return b.failed; });
  }

  const std::vector<Band> &bands() const { return bands_; }
  int bitDepthColourType() const { return opaque_ ? 2 : 6; }

private:
  // What one thread keeps from band to band: its deflater and buffers.
  struct Worker {
    z_stream z{};
    std::vector<uchar> current, prior, scratch, filtered, deflated;
  };

  // Filters rows [from, to) into `out`; rows before the band are filtered
  // too when they serve as its dictionary, with the same result as in the
  // band that owns them.
  void filterRows(int from, int to, Worker &w) const {
    const auto rowLength = static_cast<size_t>(rowBytes_);
    std::vector<uchar> &current = w.current, &prior = w.prior, &out = w.filtered;
    current.resize(rowLength);
    prior.assign(rowLength, 0); // above the first row PNG's filters see zeros
    w.scratch.resize(rowLength * 4);
    out.resize(size_t(to - from) * size_t(rowBytes_ + 1));
    if (from > 0)
      packRow(reinterpret_cast<const QRgb *>(pixels_.constScanLine(from - 1)), pixels_.width(),
              opaque_, prior.data());
    for (int y = from; y < to; ++y) {
      packRow(reinterpret_cast<const QRgb *>(pixels_.constScanLine(y)), pixels_.width(), opaque_,
              current.data());
      uchar *filtered = out.data() + size_t(y - from) * size_t(rowBytes_ + 1);
      if (filters_ == Filters::Up)
        filterRowUp(current.data(), prior.data(), rowBytes_, filtered);
      else if (opaque_)
        filterRow<3>(current.data(), prior.data(), rowBytes_, w.scratch.data(), filtered);
      else
        filterRow<4>(current.data(), prior.data(), rowBytes_, w.scratch.data(), filtered);
      std::swap(current, prior);
    }
  }

  void compress(Band &band, bool last, Worker &w) const {
    const int dictionaryRows =
        band.first == 0 ? 0 : std::min(band.first, int((kWindow + rowBytes_) / (rowBytes_ + 1)));
    filterRows(band.first - dictionaryRows, band.last, w);
    const std::vector<uchar> &filtered = w.filtered;
    const size_t skip = size_t(dictionaryRows) * size_t(rowBytes_ + 1);
    const uchar *data = filtered.data() + skip;
    const size_t length = filtered.size() - skip;
    band.length = qsizetype(length);
    band.adler = adler32_z(adler32_z(0, nullptr, 0), data, length);

    z_stream &z = w.z;
    if (deflateReset(&z) != Z_OK) {
      band.failed = true;
      return;
    }
    if (skip > 0) {
      const size_t dictionary = std::min<size_t>(skip, kWindow);
      deflateSetDictionary(&z, filtered.data() + skip - dictionary, uInt(dictionary));
    }
    w.deflated.resize(size_t(deflateBound(&z, uLong(length)) + 16));
    z.next_in = const_cast<Bytef *>(data);
    z.avail_in = uInt(length);
    z.next_out = w.deflated.data();
    z.avail_out = uInt(w.deflated.size());
    // Every band but the last ends byte-aligned and unfinished, so the next
    // band's blocks follow on.
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    band.failed = last ? rc != Z_STREAM_END : rc != Z_OK || z.avail_in != 0;
    band.deflated =
        QByteArray(reinterpret_cast<const char *>(w.deflated.data()), qsizetype(z.total_out));
  }

  const QImage &pixels_;
  const bool opaque_;
  const int level_;
  const Filters filters_;
  const int bpp_;
  const qsizetype rowBytes_;
  std::vector<Band> bands_;
  std::atomic<bool> failed_{false};
};

void putChunk(QByteArray &png, const char type[4], const QByteArray &data) {
  uchar length[4];
  qToBigEndian<quint32>(quint32(data.size()), length);
  png.append(reinterpret_cast<const char *>(length), 4);
  const qsizetype start = png.size();
  png.append(type, 4);
  png.append(data);
  uchar crc[4];
  qToBigEndian<quint32>(quint32(crc32_z(0, reinterpret_cast<const Bytef *>(png.constData() + start),
                                        size_t(png.size() - start))),
                        crc);
  png.append(reinterpret_cast<const char *>(crc), 4);
}

QByteArray be32(quint32 v) {
  uchar b[4];
  qToBigEndian(v, b);
  return QByteArray(reinterpret_cast<const char *>(b), 4);
}

} // namespace

bool isOpaque(const QImage &image) {
  if (!image.hasAlphaChannel())
    return true;
  const QImage rows = rgbRows(image);
  for (int y = 0; y < rows.height(); ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(rows.constScanLine(y));
    for (int x = 0; x < rows.width(); ++x)
      if (qAlpha(line[x]) != 255)
        return false;
  }
  return true;
}

QByteArray encode(const QImage &image, const Settings &settings) {
  if (image.isNull())
    return {};
  QImage pixels = rgbRows(image);
  const bool opaque = isOpaque(pixels);
  // Opaque premultiplied pixels are their straight values; others are
  // un-premultiplied the way Qt does it everywhere else.
  if (!opaque && pixels.format() == QImage::Format_ARGB32_Premultiplied)
    pixels = pixels.convertToFormat(QImage::Format_ARGB32);
  Encoder encoder(pixels, opaque, std::clamp(settings.level, 1, 9), settings.filters);
  int threads = settings.threads > 0 ? settings.threads : int(std::thread::hardware_concurrency());
  if (!encoder.run(std::clamp(threads, 1, kMaxThreads)))
    return {};

  qsizetype deflated = 0;
  for (const Band &b : encoder.bands())
    deflated += b.deflated.size();
  QByteArray png;
  png.reserve(deflated + 256 + 12 * qsizetype(encoder.bands().size()));
  png.append("\x89PNG\r\n\x1a\n", 8);
  QByteArray header = be32(quint32(pixels.width())) + be32(quint32(pixels.height()));
  header.append(char(8));                            // bits per sample
  header.append(char(encoder.bitDepthColourType())); // 2 RGB, 6 RGBA
  header.append(QByteArray(3, '\0'));                // deflate, adaptive filters, no interlace
  putChunk(png, "IHDR", header);
  if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0)
    putChunk(png, "pHYs",
             be32(quint32(image.dotsPerMeterX())) + be32(quint32(image.dotsPerMeterY())) +
                 QByteArray(1, '\1'));

  // One IDAT per band; the zlib header goes before the first band's blocks
  // and the combined Adler-32 after the last one's.
  uLong adler = adler32_z(0, nullptr, 0);
  const auto &bands = encoder.bands();
  for (size_t i = 0; i < bands.size(); ++i) {
    QByteArray data;
    if (i == 0)
      data.append("\x78\x9c", 2); // deflate, 32 KiB window, check bits
    data.append(bands[i].deflated);
    adler = adler32_combine(adler, bands[i].adler, z_off_t(bands[i].length));
    if (i + 1 == bands.size())
      data.append(be32(quint32(adler)));
    putChunk(png, "IDAT", data);
  }
  putChunk(png, "IEND", {});
  return png;
}

} // namespace PngEncoder
