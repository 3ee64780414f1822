#include "output/image/PngEncoder.h"

#include <QRunnable>
#include <QSysInfo>
#include <QThreadPool>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace PngEncoder {

namespace {

constexpr int kWindow = 32768;            // deflate's window: the dictionary a band starts with
constexpr qsizetype kBandBytes = 1 << 20; // filtered bytes per band, about
// Filtered bytes handed to deflate at a time, about: with half as many the
// encode took 3-4 % more CPU; with twice as many no less.
constexpr qsizetype kChunkBytes = 128 * 1024;
constexpr int kMaxThreads = 16;
constexpr size_t kKeptOutputBytes = 4 << 20; // per worker kept between saves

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

// The bytes of a 32-bit QRgb pixel in memory.
constexpr bool kLittleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
constexpr int kRed = kLittleEndian ? 2 : 1, kGreen = kLittleEndian ? 1 : 2,
              kBlue = kLittleEndian ? 0 : 3, kAlpha = kLittleEndian ? 3 : 0;

// A row of QRgb pixels as PNG samples: R, G, B (and A with `bpp` 4). Each
// sample is the pixel's less the one of `above` when that is given (the Up
// filter), so that laying out and filtering is one pass over the pixels.
// Plain loops over bytes: the compiler vectorises them (KORVEL_ROW_LOOPS
// adds wider vectors where the build knows them).
template <int bpp>
KORVEL_ROW_LOOPS void samplesOf(const uchar *__restrict row, const uchar *__restrict above,
                                int width, uchar *__restrict out) {
  if (!above) {
    for (int x = 0; x < width; ++x) {
      out[bpp * x] = row[4 * x + kRed];
      out[bpp * x + 1] = row[4 * x + kGreen];
      out[bpp * x + 2] = row[4 * x + kBlue];
      if constexpr (bpp == 4)
        out[bpp * x + 3] = row[4 * x + kAlpha];
    }
    return;
  }
  for (int x = 0; x < width; ++x) {
    out[bpp * x] = uchar(row[4 * x + kRed] - above[4 * x + kRed]);
    out[bpp * x + 1] = uchar(row[4 * x + kGreen] - above[4 * x + kGreen]);
    out[bpp * x + 2] = uchar(row[4 * x + kBlue] - above[4 * x + kBlue]);
    if constexpr (bpp == 4)
      out[bpp * x + 3] = uchar(row[4 * x + kAlpha] - above[4 * x + kAlpha]);
  }
}

// Writes the filter byte and the filtered row to `out` (rowBytes + 1 bytes),
// choosing among the five filters the one whose residues, read as signed
// bytes, have the smallest sum of magnitudes (libpng's choice). `prior` is
// the row above (all zeros above the first row). Each filter is its own simple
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

// A chunk made of the parts given, one after another.
void putChunk(QByteArray &png, const char type[4], std::initializer_list<QByteArrayView> parts) {
  qsizetype length = 0;
  for (const QByteArrayView part : parts)
    length += part.size();
  uchar bytes[4];
  qToBigEndian<quint32>(quint32(length), bytes);
  png.append(reinterpret_cast<const char *>(bytes), 4);
  png.append(type, 4);
  quint32 crc = libdeflate_crc32(0, type, 4);
  for (const QByteArrayView part : parts) {
    png.append(part);
    if (!part.isEmpty())
      crc = libdeflate_crc32(crc, part.data(), size_t(part.size()));
  }
  qToBigEndian<quint32>(crc, bytes);
  png.append(reinterpret_cast<const char *>(bytes), 4);
}

// The two bytes before a zlib stream: deflate with a 32 KiB window, the
// level's class as zlib writes it, and the check bits.
QByteArray zlibHeader(int level) {
  const int levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  int header = (0x78 << 8) | (levelClass << 6);
  header += (31 - header % 31) % 31;
  const char bytes[2] = {char(header >> 8), char(header & 0xff)};
  return QByteArray(bytes, 2);
}

QByteArray be32(quint32 v) {
  uchar b[4];
  qToBigEndian(v, b);
  return QByteArray(reinterpret_cast<const char *>(b), 4);
}

// A deflater and the buffers of one thread's share of a save: the deflated
// bands it did, one after another, stay in `out` until the file is put
// together.
struct Worker {
  z_stream z{};
  int level = 0;                            // the level `z` is set up for (0: none)
  std::vector<uchar> samples, samplesAbove; // rows as PNG samples, for the filter search
  int samplesRow = -1;                      // the row in `samples`
  std::vector<uchar> candidates, filtered;
  std::unique_ptr<uchar[]> out;
  size_t outSize = 0, outCapacity = 0;

  Worker() = default;
  Worker(const Worker &) = delete;
  Worker &operator=(const Worker &) = delete;
  ~Worker() {
    if (level)
      deflateEnd(&z);
  }

  bool setUp(int wanted) {
    outSize = 0;
    samplesRow = -1;
    if (level == wanted)
      return true;
    if (level)
      deflateEnd(&z);
    z = z_stream{};
    level = deflateInit2(&z, wanted, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK ? wanted : 0;
    return level != 0;
  }

  // Room for `bytes` more at the end of `out` (written without being
  // cleared first).
  uchar *room(size_t bytes) {
    if (outSize + bytes > outCapacity) {
      const size_t capacity = std::max(outCapacity * 2, outSize + bytes);
      std::unique_ptr<uchar[]> bigger(new uchar[capacity]);
      if (outSize > 0)
        std::memcpy(bigger.get(), out.get(), outSize);
      out = std::move(bigger);
      outCapacity = capacity;
    }
    return out.get() + outSize;
  }
};

// Workers kept between saves. A fresh deflater and fresh buffers are memory
// that the system maps page by page as it is first written: here that cost
// as much again as copying the file (about 10 us per 4 KiB page), on every
// save. At most one per helper thread and the caller is kept, without an
// output buffer grown past kKeptOutputBytes (a large, noisy image).
class WorkerShelf {
public:
  std::unique_ptr<Worker> take() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<Worker> worker = std::move(idle_.back());
        idle_.pop_back();
        return worker;
      }
    }
    return std::make_unique<Worker>();
  }

  void giveBack(std::unique_ptr<Worker> worker) {
    if (worker->outCapacity > kKeptOutputBytes) {
      worker->out.reset();
      worker->outCapacity = 0;
    }
    worker->outSize = 0;
    std::lock_guard lock(mutex_);
    if (idle_.size() < size_t(kMaxThreads))
      idle_.push_back(std::move(worker));
  }

private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<Worker>> idle_;
};
Q_GLOBAL_STATIC(WorkerShelf, workerShelf)

// The shelf's worker, or a new one that is not kept once the shelf is gone
// (a save while the program's statics are being destroyed).
std::unique_ptr<Worker> takeWorker() {
  return workerShelf.isDestroyed() ? std::make_unique<Worker>() : workerShelf()->take();
}

void giveBack(std::unique_ptr<Worker> worker) {
  if (!workerShelf.isDestroyed())
    workerShelf()->giveBack(std::move(worker));
}

struct Band {
  int first = 0, last = 0;        // rows [first, last)
  const Worker *worker = nullptr; // holds the deflated bytes: out[offset, offset + size)
  size_t offset = 0, size = 0;
  quint32 adler = 1;
  qsizetype length = 0; // filtered bytes
  quint32 crc = 0; // of the IDAT chunk so far: its type, the zlib header (first band), the bytes
  bool failed = false;

  const char *bytes() const { return reinterpret_cast<const char *>(worker->out.get() + offset); }
};

// The threads that deflate bands beside the caller's. They stay between
// saves: starting and ending seven threads took about 3 ms of CPU per save
// here (a tenth of what the bands' deflate costs each other thread), and an
// idle thread costs nothing.
class BandHelpers : public QThreadPool {
public:
  BandHelpers() {
    setExpiryTimeout(-1);
    setMaxThreadCount(kMaxThreads - 1);
  }
};
Q_GLOBAL_STATIC(BandHelpers, bandHelpers)

// One helper's share of a run: it takes bands until none is left.
class Helper : public QRunnable {
public:
  Helper(const std::function<void()> &work, std::latch &done) : work_(work), done_(done) {
    setAutoDelete(false);
  }
  void run() override {
    work_();
    done_.count_down();
  }

private:
  const std::function<void()> &work_;
  std::latch &done_;
};

// Filters and deflates the bands of an image on the caller's thread and
// helper threads; the bands are then put into the PNG, in order, as IDAT
// chunks. A band is filtered a few rows at a time into a small buffer that
// deflate takes in turn, so only small buffers are held (and touched) per
// thread.
class Encoder {
public:
  Encoder(const QImage &pixels, bool opaque, int level, Filters filters)
      : pixels_(pixels), opaque_(opaque), level_(level), filters_(filters),
        rowBytes_(qsizetype(pixels.width()) * (opaque ? 3 : 4) + 1) {
    const int rowsPerBand = int(std::max<qsizetype>(1, kBandBytes / rowBytes_));
    for (int y = 0; y < pixels.height(); y += rowsPerBand)
      bands_.push_back(Band{y, std::min(pixels.height(), y + rowsPerBand)});
  }

  ~Encoder() {
    for (std::unique_ptr<Worker> &worker : workers_)
      giveBack(std::move(worker));
  }

  // False when deflate fails, or when an image taken as opaque has a pixel
  // that is not (see translucentSeen()).
  bool run(int threads) {
    std::atomic<size_t> next{0};
    const std::function<void()> work = [this, &next] {
      std::unique_ptr<Worker> worker = takeWorker();
      if (!worker->setUp(level_))
        failed_ = true;
      for (size_t i; !stopped() && (i = next.fetch_add(1)) < bands_.size();) {
        compress(bands_[i], i, *worker);
        if (bands_[i].failed)
          failed_ = true;
      }
      std::lock_guard lock(workersMutex_);
      workers_.push_back(std::move(worker));
    };
    threads = bandHelpers.isDestroyed() ? 1 : std::clamp(threads, 1, int(bands_.size()));
    // The helpers start while this thread takes its first band; one that is
    // not started by the time the bands are all done (the pool is busy with
    // another save) is taken back.
    std::vector<std::unique_ptr<Helper>> helpers;
    std::latch done(threads - 1);
    for (int t = 1; t < threads; ++t) {
      helpers.push_back(std::make_unique<Helper>(work, done));
      bandHelpers()->start(helpers.back().get());
    }
    work();
    for (const auto &helper : helpers)
      if (bandHelpers()->tryTake(helper.get()))
        done.count_down();
    done.wait();
    return !stopped();
  }

  bool translucentSeen() const { return translucent_; }

  // The bytes the IDAT chunks take.
  qsizetype idatBytes() const {
    qsizetype bytes = 2 + 4; // the zlib header and the Adler-32
    for (const Band &band : bands_)
      bytes += 12 + qsizetype(band.size);
    return bytes;
  }

  // Appends the bands as IDAT chunks: one zlib stream, its header before
  // the first band's blocks and the Adler-32 of all of them after the last.
  void appendTo(QByteArray &png) const {
    uLong adler = 1;
    for (const Band &band : bands_)
      adler = adler32_combine(adler, band.adler, z_off_t(band.length));
    for (size_t i = 0; i < bands_.size(); ++i) {
      const Band &band = bands_[i];
      const bool first = i == 0, last = i + 1 == bands_.size();
      const QByteArray trailer = last ? be32(quint32(adler)) : QByteArray();
      png.append(be32(quint32((first ? 2 : 0) + band.size + size_t(trailer.size()))));
      png.append("IDAT", 4);
      if (first)
        png.append(zlibHeader(level_));
      png.append(band.bytes(), qsizetype(band.size));
      png.append(trailer);
      png.append(be32(last ? libdeflate_crc32(band.crc, trailer.constData(), 4) : band.crc));
    }
  }

private:
  bool stopped() const { return failed_ || translucent_; }

  // Rows [from, to) filtered into w.filtered, read straight from the
  // pixels: opaque ones are read as RGB32 (premultiplied or not, they are
  // the same), others are straight ARGB32 here.
  // False when a pixel of an image taken as opaque is not.
  bool filterRows(int from, int to, Worker &w) {
    const int width = pixels_.width();
    if (opaque_ && pixels_.hasAlphaChannel()) {
      QRgb all = ~0u;
      for (int y = from; y < to; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels_.constScanLine(y));
        for (int x = 0; x < width; ++x)
          all &= line[x];
      }
      if (qAlpha(all) != 255) {
        translucent_ = true;
        return false;
      }
    }
    const auto layOut = [this, width](int y, const uchar *above, uchar *out) {
      if (opaque_)
        samplesOf<3>(pixels_.constScanLine(y), above, width, out);
      else
        samplesOf<4>(pixels_.constScanLine(y), above, width, out);
    };
    const qsizetype sampleBytes = rowBytes_ - 1;
    w.filtered.resize(size_t(to - from) * size_t(rowBytes_));
    for (int y = from; y < to; ++y) {
      uchar *out = w.filtered.data() + size_t(y - from) * size_t(rowBytes_);
      if (filters_ == Filters::Up) {
        out[0] = 2;
        layOut(y, y > 0 ? pixels_.constScanLine(y - 1) : nullptr, out + 1);
        continue;
      }
      // The filter search compares five filters on the samples of this row
      // and the one above (all zeros above the first row).
      w.samples.resize(size_t(sampleBytes));
      w.samplesAbove.resize(size_t(sampleBytes));
      if (y > 0 && w.samplesRow == y - 1)
        std::swap(w.samples, w.samplesAbove);
      else if (y > 0)
        layOut(y - 1, nullptr, w.samplesAbove.data());
      else
        std::fill(w.samplesAbove.begin(), w.samplesAbove.end(), uchar(0));
      layOut(y, nullptr, w.samples.data());
      w.samplesRow = y;
      w.candidates.resize(size_t(sampleBytes) * 4);
      if (opaque_)
        filterRow<3>(w.samples.data(), w.samplesAbove.data(), sampleBytes, w.candidates.data(),
                     out);
      else
        filterRow<4>(w.samples.data(), w.samplesAbove.data(), sampleBytes, w.candidates.data(),
                     out);
    }
    return true;
  }

  // Hands w.filtered to deflate; what comes out goes on at the end of w.out.
  bool deflateFiltered(int flush, Worker &w) {
    z_stream &z = w.z;
    z.next_in = w.filtered.data();
    z.avail_in = uInt(w.filtered.size());
    int rc = Z_OK;
    do {
      z.next_out = w.room(kChunkBytes);
      z.avail_out = uInt(kChunkBytes);
      rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR)
        return false;
      w.outSize += size_t(kChunkBytes) - z.avail_out;
    } while (z.avail_out == 0);
    return z.avail_in == 0 && (flush != Z_FINISH || rc == Z_STREAM_END);
  }

  void compress(Band &band, size_t index, Worker &w) {
    const bool first = index == 0, last = index + 1 == bands_.size();
    band.worker = &w;
    band.offset = w.outSize;
    if (deflateReset(&w.z) != Z_OK) {
      band.failed = true;
      return;
    }
    // The band starts with the last 32 KiB of the rows before it as its
    // dictionary: filtered here too, with the same result as in the band
    // that owns them.
    const int dictionaryRows =
        band.first == 0 ? 0 : std::min(band.first, int((kWindow + rowBytes_ - 1) / rowBytes_));
    if (dictionaryRows > 0) {
      if (!filterRows(band.first - dictionaryRows, band.first, w))
        return;
      const size_t dictionary = std::min<size_t>(w.filtered.size(), kWindow);
      if (deflateSetDictionary(&w.z, w.filtered.data() + w.filtered.size() - dictionary,
                               uInt(dictionary)) != Z_OK) {
        band.failed = true;
        return;
      }
    }
    // Every band but the last ends byte-aligned and unfinished (a sync
    // flush), so the next band's blocks follow on.
    const int rowsPerChunk = int(std::max<qsizetype>(1, kChunkBytes / rowBytes_));
    for (int y = band.first; y < band.last; y += rowsPerChunk) {
      if (stopped())
        return;
      const int to = std::min(band.last, y + rowsPerChunk);
      if (!filterRows(y, to, w))
        return;
      band.adler = libdeflate_adler32(band.adler, w.filtered.data(), w.filtered.size());
      band.length += qsizetype(w.filtered.size());
      const int flush = to < band.last ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
      if (!deflateFiltered(flush, w)) {
        band.failed = true;
        return;
      }
    }
    band.size = w.outSize - band.offset;
    // The chunk's CRC but for the Adler-32 after the last band.
    band.crc = libdeflate_crc32(0, "IDAT", 4);
    if (first) {
      const QByteArray header = zlibHeader(level_);
      band.crc = libdeflate_crc32(band.crc, header.constData(), size_t(header.size()));
    }
    band.crc = libdeflate_crc32(band.crc, band.bytes(), band.size);
  }

  const QImage &pixels_;
  const bool opaque_;
  const int level_;
  const Filters filters_;
  const qsizetype rowBytes_;
  std::vector<Band> bands_;
  std::atomic<bool> failed_{false}, translucent_{false};
  std::mutex workersMutex_;
  std::vector<std::unique_ptr<Worker>> workers_; // the workers of the run, holding its bands
};

} // namespace

QByteArray encode(const QImage &image, const Settings &settings) {
  if (image.isNull())
    return {};
  QImage pixels = rgbRows(image);
  const int level = std::clamp(settings.level, 1, 9);
  const int threads =
      std::clamp(settings.threads > 0 ? settings.threads : int(std::thread::hardware_concurrency()),
                 1, kMaxThreads);
  // The signature, the header and the pixels' density.
  const auto start = [&image, &pixels](bool opaque) {
    QByteArray png;
    png.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray header = be32(quint32(pixels.width())) + be32(quint32(pixels.height()));
    header.append(char(8));              // bits per sample
    header.append(char(opaque ? 2 : 6)); // RGB or RGBA
    header.append(QByteArray(3, '\0'));  // deflate, adaptive filters, no interlace
    putChunk(png, "IHDR", {header});
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0)
      putChunk(png, "pHYs",
               {be32(quint32(image.dotsPerMeterX())) + be32(quint32(image.dotsPerMeterY())) +
                QByteArray(1, '\1')});
    return png;
  };
  // The file in one piece of memory of its own size: a fresh page costs
  // more to fault in than to fill, so none is touched that the file does
  // not need.
  const auto finish = [](QByteArray png, const Encoder &encoder) {
    png.reserve(png.size() + encoder.idatBytes() + 12);
    encoder.appendTo(png);
    putChunk(png, "IEND", {});
    return png;
  };
  // An image is taken as opaque until a pixel says otherwise (the check
  // rides along the filtering): opaque premultiplied pixels are their
  // straight values. Others are un-premultiplied the way Qt does it
  // everywhere else, and written as RGBA.
  // The first pass ends before the second begins, so that its workers are
  // back on the shelf for the second.
  {
    Encoder encoder(pixels, true, level, settings.filters);
    if (encoder.run(threads))
      return finish(start(true), encoder);
    if (!encoder.translucentSeen())
      return {};
  }
  if (pixels.format() == QImage::Format_ARGB32_Premultiplied)
    pixels = pixels.convertToFormat(QImage::Format_ARGB32);
  Encoder again(pixels, false, level, settings.filters);
  if (!again.run(threads))
    return {};
  return finish(start(false), again);
}

} // namespace PngEncoder
