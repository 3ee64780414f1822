#include "platform/grab/ImageMemory.h"

#include <sys/mman.h>

#include <algorithm>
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

// Writes one byte of every page of a fresh block, split among a few
// threads: the pages' first faults are mostly waiting, and run side by
// side.
void faultIn(const Block &b) {
  const size_t page = 4096;
  const auto touch = [&b, page](size_t from, size_t to) {
    auto *bytes = static_cast<volatile unsigned char *>(b.pixels);
    for (size_t at = from; at < to; at += page)
      bytes[at] = 0;
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kFaultInThreads);
  const size_t share = (b.bytes / threads + kBlockUnit - 1) / kBlockUnit * kBlockUnit;
  std::vector<std::thread> helpers;
  for (unsigned i = 1; i < threads && i * share < b.bytes; ++i)
    helpers.emplace_back(touch, i * share, std::min(b.bytes, (i + 1) * share));
  touch(0, std::min(b.bytes, share));
  for (std::thread &t : helpers)
    t.join();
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
// join the reserve when the image goes).
Block take(size_t bytes) {
  size_t size = rounded(bytes);
  {
    Reserve &r = reserve();
    std::lock_guard lock(r.mutex);
    if (r.blockBytes >= bytes && r.keep > 0) {
      if (!r.blocks.empty()) {
        const Block b = r.blocks.back();
        r.blocks.pop_back();
        return b;
      }
      size = r.blockBytes;
    }
  }
  const Block b = allocate(size);
  if (b.pixels)
    faultIn(b);
  return b;
}
} // namespace

QImage makeLargeImage(const QSize &size, QImage::Format format) {
  if (size.isEmpty())
    return {};
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  // Rows 32-bit aligned, as QImage lays them out itself.
  const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) / 32) * 4;
  const qsizetype bytes = bytesPerLine * size.height();
  if (bytes < kLargeBytes || bytesPerLine > std::numeric_limits<int>::max())
    return QImage(size, format);
  const Block b = take(size_t(bytes));
  if (!b.pixels)
    return QImage(size, format); // QImage reports its own failure as a null image
  auto *lease = new Lease{b, size_t(bytes)};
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
