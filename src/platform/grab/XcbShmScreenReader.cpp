#include "platform/grab/XcbShmScreenReader.h"

#include "platform/grab/ImageMemory.h"

#include <QGuiApplication>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

#include <X11/Xlib.h> // last: its macros clash with Qt names

namespace platform {

namespace {
template <typename T> struct FreeReply {
  void operator()(T *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply<T>>;

// The root visual must be 24 or 32 bits deep, stored as 32-bit pixels in
// the byte order of this machine, red in the high byte: exactly QImage's
// RGB32 once the unused byte is set.
bool hasRgb32Layout(xcb_connection_t *conn, const xcb_screen_t *screen) {
  const xcb_setup_t *setup = xcb_get_setup(conn);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
    return false;
  if (screen->root_depth != 24 && screen->root_depth != 32)
    return false;
  bool bpp32 = false;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
    if (it.data->depth == screen->root_depth)
      bpp32 = it.data->bits_per_pixel == 32;
  if (!bpp32)
    return false;
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->visual_id == screen->root_visual)
        return v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 &&
               v.data->blue_mask == 0xff;
    }
  }
  return false;
}

// A rectangle is read in this many bands; the segment holds two of them,
// so the server writes one while the other is copied out.
constexpr int kBands = 16;

int bandRows(const QRect &rect) {
  return (rect.height() + kBands - 1) / kBands;
}

size_t segmentBytes(const QRect &rect) {
  return 2 * size_t(rect.width()) * 4 * size_t(bandRows(rect));
}
} // namespace

struct XcbShmScreenReader::State {
  xcb_connection_t *conn = nullptr;
  xcb_window_t root = 0;
  QSize rootSize;
  // The shared segment, or none yet.
  xcb_shm_seg_t seg = 0;
  void *addr = nullptr;
  size_t bytes = 0;
};

XcbShmScreenReader::XcbShmScreenReader(std::unique_ptr<State> state) : d(std::move(state)) {}

XcbShmScreenReader::~XcbShmScreenReader() {
  dropSegment();
}

std::unique_ptr<XcbShmScreenReader> XcbShmScreenReader::create() {
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t *conn = x11 ? x11->connection() : nullptr;
  if (!conn || xcb_connection_has_error(conn))
    return nullptr;
  const xcb_query_extension_reply_t *ext = xcb_get_extension_data(conn, &xcb_shm_id);
  if (!ext || !ext->present)
    return nullptr;
  Reply<xcb_shm_query_version_reply_t> version(
      xcb_shm_query_version_reply(conn, xcb_shm_query_version(conn), nullptr));
  if (!version)
    return nullptr;
  // Qt draws on the display's default screen.
  auto it = xcb_setup_roots_iterator(xcb_get_setup(conn));
  const int number = x11->display() ? XDefaultScreen(x11->display()) : 0;
  for (int i = 0; i < number && it.rem; ++i)
    xcb_screen_next(&it);
  const xcb_screen_t *screen = it.rem ? it.data : nullptr;
  if (!screen || !hasRgb32Layout(conn, screen))
    return nullptr;
  auto state = std::make_unique<State>();
  state->conn = conn;
  state->root = screen->root;
  state->rootSize = QSize(screen->width_in_pixels, screen->height_in_pixels);
  return std::unique_ptr<XcbShmScreenReader>(new XcbShmScreenReader(std::move(state)));
}

QSize XcbShmScreenReader::rootSize() const {
  return d->rootSize;
}

void XcbShmScreenReader::dropSegment() {
  if (!d->addr)
    return;
  // After the application is gone its connection is closed, and the server
  // has already let go of the segment.
  if (qGuiApp) {
    xcb_shm_detach(d->conn, d->seg);
    xcb_flush(d->conn);
  }
  shmdt(d->addr);
  d->addr = nullptr;
  d->bytes = 0;
  d->seg = 0;
}

bool XcbShmScreenReader::ensureSegment(size_t bytes) {
  if (d->addr && d->bytes >= bytes)
    return true;
  dropSegment();
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0)
    return false;
  void *addr = shmat(id, nullptr, 0);
  if (addr == reinterpret_cast<void *>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return false;
  }
  const xcb_shm_seg_t seg = xcb_generate_id(d->conn);
  // The server writes the pixels, so it attaches read-write.
  xcb_generic_error_t *error =
      xcb_request_check(d->conn, xcb_shm_attach_checked(d->conn, seg, id, false));
  // Once both sides are attached, the segment goes when the last one
  // detaches, whatever happens to this process.
  shmctl(id, IPC_RMID, nullptr);
  if (error) { // a server on another machine cannot attach our memory
    std::free(error);
    shmdt(addr);
    return false;
  }
  d->seg = seg;
  d->addr = addr;
  d->bytes = bytes;
  return true;
}

bool XcbShmScreenReader::getImage(const QRect &nativeRect, size_t offset) {
  return waitForImage(requestImage(nativeRect, offset));
}

unsigned XcbShmScreenReader::requestImage(const QRect &nativeRect, size_t offset) {
  return xcb_shm_get_image(d->conn, d->root, int16_t(nativeRect.x()), int16_t(nativeRect.y()),
                           uint16_t(nativeRect.width()), uint16_t(nativeRect.height()), ~0u,
                           XCB_IMAGE_FORMAT_Z_PIXMAP, d->seg, uint32_t(offset))
      .sequence;
}

bool XcbShmScreenReader::waitForImage(unsigned sequence) {
  xcb_generic_error_t *error = nullptr;
  Reply<xcb_shm_get_image_reply_t> reply(
      xcb_shm_get_image_reply(d->conn, xcb_shm_get_image_cookie_t{sequence}, &error));
  const bool ok = !error && reply;
  std::free(error);
  return ok;
}

bool XcbShmScreenReader::prepare(const QRect &nativeRect) {
  if (nativeRect.isEmpty() || !QRect(QPoint(), d->rootSize).contains(nativeRect))
    return false;
  const size_t bytes = segmentBytes(nativeRect);
  const QRect band(nativeRect.topLeft(), QSize(nativeRect.width(), bandRows(nativeRect)));
  // The server's writes put every page of the segment in memory and map
  // them on its side; reading one word of each page maps them on this side,
  // so the first real read takes no page fault on either side.
  if (!ensureSegment(bytes) || !getImage(band, 0) || !getImage(band, bytes / 2))
    return false;
  const auto *pages = static_cast<const volatile unsigned char *>(d->addr);
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  unsigned sum = 0;
  for (size_t at = 0; at < bytes; at += page)
    sum += pages[at];
  (void)sum;
  return true;
}

QImage XcbShmScreenReader::read(const QRect &nativeRect) {
  if (nativeRect.isEmpty() || !QRect(QPoint(), d->rootSize).contains(nativeRect))
    return {};
  const size_t rowBytes = size_t(nativeRect.width()) * 4;
  if (!ensureSegment(segmentBytes(nativeRect)))
    return {};
  // A fresh image's pages come in on helper threads while the server
  // sends the first bands.
  LargeImageInFill fill(nativeRect.size(), QImage::Format_RGB32);
  QImage &image = fill.image();
  if (image.isNull())
    return {};
  const int w = nativeRect.width(), h = nativeRect.height();
  const int rowsPerBand = int(std::min(d->bytes / 2 / rowBytes, size_t(h)));
  const size_t half = size_t(rowsPerBand) * rowBytes;
  const auto band = [&](int top) {
    return QRect(nativeRect.x(), nativeRect.y() + top, w, std::min(rowsPerBand, h - top));
  };
  // No other client's drawing between the bands. The server writes the
  // next band into one half of the segment while this copies the last one
  // out of the other.
  xcb_grab_server(d->conn);
  unsigned pending = requestImage(band(0), 0);
  xcb_flush(d->conn);
  bool ok = true;
  for (int top = 0, slot = 0; ok && top < h; top += rowsPerBand, slot ^= 1) {
    ok = waitForImage(pending); // a band is asked for only after the last one came
    if (ok && top + rowsPerBand < h) {
      pending = requestImage(band(top + rowsPerBand), (slot ^ 1) * half);
      xcb_flush(d->conn);
    }
    // Copy out, setting the byte X leaves undefined: RGB32 pixels are 0xffRRGGBB.
    const auto *src =
        reinterpret_cast<const quint32 *>(static_cast<const uchar *>(d->addr) + slot * half);
    const int rows = band(top).height();
    if (ok)
      fill.waitForRows(top + rows);
    for (int y = 0; ok && y < rows; ++y) {
      auto *dst = reinterpret_cast<quint32 *>(image.scanLine(top + y));
      const quint32 *row = src + size_t(y) * size_t(w);
      for (int x = 0; x < w; ++x)
        dst[x] = row[x] | 0xff000000u;
    }
  }
  xcb_ungrab_server(d->conn);
  xcb_flush(d->conn);
  return ok ? image : QImage();
}

} // namespace platform
