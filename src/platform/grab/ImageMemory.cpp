#include "platform/grab/ImageMemory.h"

#include <QThreadPool>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {
// Below this, faulting the pages in is cheap next to everything else.
constexpr qsizetype kLargeBytes = 4 << 20;
// Blocks are whole multiples of this, so that one fits every image of
// nearly the same size (a grab, and the same grab with its strip).
constexpr size_t kBlockUnit = 2 << 20;
// Threads that fault a fresh block in together.
constexpr unsigned kFaultInThreads = 4;

struct Block {
  void *pixels = nullptr;
  size_t bytes = 0;
};

// A block handed out to images: freed (or kept) when the last image over it
// goes. More than one image shares it once rows were added under the first.
struct Lease {
  Block block;
  size_t usedBytes = 0;   // the bytes of the first image's rows
  bool rowsAdded = false; // the room under them is taken
  int images = 1;
};

// The reserve. Images are freed on whatever thread drops the last copy.
struct Reserve {
  std::mutex mutex;
  std::vector<Block> blocks;
  std::unordered_map<const void *, Lease *> leases; // by pixel address
  size_t keep = 0;                                  // how many blocks to hold at most
  size_t blockBytes = 0;                            // the size of each
};

Reserve &reserve() {
  static Reserve *r = new Reserve; // never destroyed: images may outlive statics
  return *r;
}

size_t rounded(size_t bytes) {
  return (bytes + kBlockUnit - 1) / kBlockUnit * kBlockUnit;
}

// Pages for a block. A fresh page costs most the first time it is written
// (in a virtual machine with shadow page tables a 4 KiB page took tens of
// microseconds: a 4K frame, 33 MB, 250-450 ms), and far less per byte as
// part of a transparent huge page (30-200 ms for the same frame), so large
// blocks ask for huge pages; the hint is ignored where they are off.
Block allocate(size_t bytes) {
  Block b;
  if (posix_memalign(&b.pixels, kBlockUnit, bytes) != 0)
    return {};
  b.bytes = bytes;
  madvise(b.pixels, bytes, MADV_HUGEPAGE); // a hint: ordinary pages when it is not taken
  return b;
}

} // namespace

// A fresh block's pages faulted in 2 MiB at a time from the top, by the
// thread that waits for them and a few threads of the global pool (kept
// ready from the launch on): the pages' first faults are mostly waiting,
// and run side by side.
struct LargeImageInFill::Faulting {
  explicit Faulting(const Block &block)
      : block(block), chunks((block.bytes + kBlockUnit - 1) / kBlockUnit),
        done(new std::atomic<bool>[chunks]) {
    for (size_t i = 0; i < chunks; ++i)
      done[i].store(false, std::memory_order_relaxed);
  }

  // Has free threads of the pool lend a hand (none is waited for: a busy
  // pool leaves the work to the waiting thread).
  static void startHelpers(const std::shared_ptr<Faulting> &f) {
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kFaultInThreads);
    QThreadPool *pool = QThreadPool::globalInstance();
    for (unsigned i = 1; i < threads && i < f->chunks; ++i)
      if (!pool->tryStart([f] { f->help(); }))
        break;
  }

  void help() {
    helping.fetch_add(1);
    while (!stopped.load() && faultNext()) {
    }
    helping.fetch_sub(1);
  }

  // Faults in the next chunk nobody took yet; false when none is left (or
  // the helpers were stopped half-way through it).
  bool faultNext() {
    const size_t i = next.fetch_add(1, std::memory_order_relaxed);
    if (i >= chunks)
      return false;
    auto *bytes = static_cast<volatile unsigned char *>(block.pixels);
    const size_t end = std::min(block.bytes, (i + 1) * kBlockUnit);
    constexpr size_t kPage = 4096, kPagesBetweenLooks = 64;
    for (size_t at = i * kBlockUnit, n = 0; at < end; at += kPage, ++n) {
      if (n % kPagesBetweenLooks == 0 && stopped.load(std::memory_order_relaxed))
        return false;
      bytes[at] = 0;
    }
    done[i].store(true, std::memory_order_release);
    return true;
  }

  // Returns once the first `bytes` are in, faulting chunks in itself
  // rather than waiting while any are left.
  void waitForBytes(size_t bytes) {
    const size_t last = std::min(chunks, (bytes + kBlockUnit - 1) / kBlockUnit);
    for (size_t i = 0; i < last; ++i)
      while (!done[i].load(std::memory_order_acquire))
        if (!faultNext())
          std::this_thread::yield();
  }

  // Returns once no helper touches the block any more; the chunks not in
  // yet are left to fault in when they are first written.
  void stop() {
    stopped.store(true);
    while (helping.load() != 0)
      std::this_thread::yield();
  }

  const Block block;
  const size_t chunks;
  std::unique_ptr<std::atomic<bool>[]> done;
  std::atomic<size_t> next{0};
  std::atomic<bool> stopped{false};
  std::atomic<int> helping{0};
};

namespace {

// Faults a fresh block in whole before it is used.
void faultIn(const Block &b) {
  const auto f = std::make_shared<LargeImageInFill::Faulting>(b);
  LargeImageInFill::Faulting::startHelpers(f);
  f->waitForBytes(b.bytes);
}

void release(void *info) {
  auto *lease = static_cast<Lease *>(info);
  const Block block = lease->block;
  {
    Reserve &r = reserve();
    std::lock_guard lock(r.mutex);
    if (--lease->images > 0)
      return;
    r.leases.erase(block.pixels);
    delete lease;
    if (r.blocks.size() < r.keep && block.bytes == r.blockBytes) {
      r.blocks.push_back(block);
      return;
    }
  }
  std::free(block.pixels);
}

// A block of at least `bytes`: from the reserve when one fits, else a new
// one of the reserve's size when the image fits it (so that the block can
// join the reserve when the image goes). A new block's pages are faulted
// in unless `fresh` is given, which then says whether the block is new.
Block take(size_t bytes, bool *fresh = nullptr) {
  size_t size = rounded(bytes);
  {
    Reserve &r = reserve();
    std::lock_guard lock(r.mutex);
    if (r.blockBytes >= bytes && r.keep > 0) {
      if (!r.blocks.empty()) {
        const Block b = r.blocks.back();
        r.blocks.pop_back();
        if (fresh)
          *fresh = false;
        return b;
      }
      size = r.blockBytes;
    }
  }
  const Block b = allocate(size);
  if (fresh)
    *fresh = b.pixels != nullptr;
  else if (b.pixels)
    faultIn(b);
  return b;
}

// Rows 32-bit aligned, as QImage lays them out itself; 0 for an image
// small enough to be an ordinary QImage.
qsizetype largeBytesPerLine(const QSize &size, QImage::Format format) {
  if (size.isEmpty())
    return 0;
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) / 32) * 4;
  if (bytesPerLine * size.height() < kLargeBytes || bytesPerLine > std::numeric_limits<int>::max())
    return 0;
  return bytesPerLine;
}

// An image over `b`, which it hands back when its last copy goes.
QImage leasedImage(const Block &b, const QSize &size, qsizetype bytesPerLine,
                   QImage::Format format) {
  auto *lease = new Lease{b, size_t(bytesPerLine) * size_t(size.height())};
  {
    Reserve &r = reserve();
    std::lock_guard lock(r.mutex);
    r.leases[b.pixels] = lease;
  }
  QImage image(static_cast<uchar *>(b.pixels), size.width(), size.height(), bytesPerLine, format,
               release, lease);
  if (image.isNull())
    release(lease);
  return image;
}
} // namespace

QImage makeLargeImage(const QSize &size, QImage::Format format) {
  if (size.isEmpty())
    return {};
  const qsizetype bytesPerLine = largeBytesPerLine(size, format);
  if (!bytesPerLine)
    return QImage(size, format);
  const Block b = take(size_t(bytesPerLine * size.height()));
  if (!b.pixels)
    return QImage(size, format); // QImage reports its own failure as a null image
  return leasedImage(b, size, bytesPerLine, format);
}

LargeImageInFill::LargeImageInFill(const QSize &size, QImage::Format format) {
  if (size.isEmpty())
    return;
  const qsizetype bytesPerLine = largeBytesPerLine(size, format);
  if (!bytesPerLine) {
    image_ = QImage(size, format);
    return;
  }
  bool fresh = false;
  const Block b = take(size_t(bytesPerLine * size.height()), &fresh);
  if (!b.pixels) {
    image_ = QImage(size, format);
    return;
  }
  if (fresh) {
    faulting_ = std::make_shared<Faulting>(b);
    Faulting::startHelpers(faulting_);
  }
  image_ = leasedImage(b, size, bytesPerLine, format);
}

LargeImageInFill::~LargeImageInFill() {
  // No helper touches the memory once this is gone, whatever becomes of the
  // image.
  if (faulting_)
    faulting_->stop();
}

void LargeImageInFill::waitForRows(int endRow) {
  if (faulting_ && endRow > 0 && !image_.isNull())
    faulting_->waitForBytes(size_t(image_.bytesPerLine()) * size_t(endRow));
}

QImage withRowsBelow(const QImage &top, const QImage &below) {
  if (top.isNull() || below.isNull() || top.width() != below.width() ||
      top.format() != below.format() || top.bytesPerLine() != below.bytesPerLine())
    return {};
  const qsizetype rowBytes = top.bytesPerLine();
  const size_t topBytes = size_t(rowBytes) * size_t(top.height());
  const size_t belowBytes = size_t(rowBytes) * size_t(below.height());
  Lease *lease = nullptr;
  {
    Reserve &r = reserve();
    std::lock_guard lock(r.mutex);
    const auto it = r.leases.find(top.constBits());
    if (it != r.leases.end() && !it->second->rowsAdded && it->second->usedBytes == topBytes &&
        topBytes + belowBytes <= it->second->block.bytes) {
      lease = it->second;
      lease->rowsAdded = true;
      ++lease->images;
    }
  }
  if (!lease) {
    QImage out = makeLargeImage(QSize(top.width(), top.height() + below.height()), top.format());
    if (out.isNull() || out.bytesPerLine() != rowBytes)
      return {};
    std::memcpy(out.bits(), top.constBits(), topBytes);
    std::memcpy(out.bits() + topBytes, below.constBits(), belowBytes);
    out.setDevicePixelRatio(top.devicePixelRatio());
    return out;
  }
  auto *pixels = static_cast<uchar *>(lease->block.pixels);
  std::memcpy(pixels + topBytes, below.constBits(), belowBytes);
  // Read-only pixels: whoever changes the result changes a copy, never
  // the rows `top` shows.
  QImage out(static_cast<const uchar *>(pixels), top.width(), top.height() + below.height(),
             rowBytes, top.format(), release, lease);
  if (out.isNull()) {
    release(lease);
    return {};
  }
  out.setDevicePixelRatio(top.devicePixelRatio());
  return out;
}

namespace {

// Maps and touches blocks until the reserve holds `wanted` (at most what it
// keeps).
void fillReserve(size_t wanted) {
  for (;;) {
    size_t bytes = 0;
    {
      Reserve &r = reserve();
      std::lock_guard lock(r.mutex);
      if (r.blocks.size() >= std::min(wanted, r.keep))
        return;
      bytes = r.blockBytes;
    }
    Block b = allocate(bytes);
    if (!b.pixels)
      return;
    std::memset(b.pixels, 0, b.bytes); // maps every page now
    Reserve &r = reserve();
    std::lock_guard lock(r.mutex);
    if (r.blocks.size() < r.keep && r.blockBytes == b.bytes) {
      r.blocks.push_back(b);
    } else {
      std::free(b.pixels);
      return;
    }
  }
}

} // namespace

void reserveLargeImages(const QSize &size, QImage::Format format, int count, ReserveFill fill) {
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  const size_t bytesPerLine = ((size_t(std::max(0, size.width())) * depth + 31) / 32) * 4;
  const size_t bytes = rounded(bytesPerLine * size_t(std::max(0, size.height())));
  std::vector<Block> dropped;
  {
    Reserve &r = reserve();
    std::lock_guard lock(r.mutex);
    if (r.blockBytes != bytes)
      dropped.swap(r.blocks);
    r.keep = bytes >= size_t(kLargeBytes) ? size_t(std::max(0, count)) : 0;
    r.blockBytes = bytes;
    while (r.blocks.size() > r.keep) {
      dropped.push_back(r.blocks.back());
      r.blocks.pop_back();
    }
  }
  for (const Block &b : dropped)
    std::free(b.pixels);
  if (fill == ReserveFill::Now)
    fillReserve(size_t(std::max(0, count)));
}

void topUpLargeImageReserve(int count) {
  fillReserve(size_t(std::max(0, count)));
}

qsizetype reservedLargeImageBytes() {
  Reserve &r = reserve();
  std::lock_guard lock(r.mutex);
  return qsizetype(r.blocks.size() * r.blockBytes);
}

} // namespace platform
