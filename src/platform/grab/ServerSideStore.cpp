#include "platform/grab/ServerSideStore.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace platform {

namespace {

// The distance between two identifiers xcb_generate_id hands out in a row.
uint32_t idStep(xcb_connection_t *conn) {
  const uint32_t mask = xcb_get_setup(conn)->resource_id_mask;
  return mask & (~mask + 1);
}

// Has the server write the rows of `pixels` into segment `seg` from offset
// 0. An error (the identifier is not a segment, or the segment is smaller)
// is an answer, not a failure.
bool serverWrites(xcb_connection_t *conn, xcb_window_t root, xcb_shm_seg_t seg,
                  const QSize &pixels) {
  xcb_generic_error_t *error = nullptr;
  auto *reply = xcb_shm_get_image_reply(
      conn,
      xcb_shm_get_image(conn, root, 0, 0, uint16_t(pixels.width()), uint16_t(pixels.height()), ~0u,
                        XCB_IMAGE_FORMAT_Z_PIXMAP, seg, 0),
      &error);
  const bool ok = reply && !error;
  std::free(reply);
  std::free(error);
  return ok;
}

} // namespace

bool resizeStoreWithServerPages(QBackingStore *store, const QSize &size) {
  if (!store)
    return false;
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t *conn = x11 ? x11->connection() : nullptr;
  const xcb_query_extension_reply_t *shm =
      conn && !xcb_connection_has_error(conn) ? xcb_get_extension_data(conn, &xcb_shm_id) : nullptr;
  if (!shm || !shm->present) {
    store->resize(size);
    return false;
  }
  // The store makes its shared segment, and names it, while it is sized;
  // identifiers come in sequence, so its name lies between these two.
  const uint32_t before = xcb_generate_id(conn);
  store->resize(size);
  const uint32_t after = xcb_generate_id(conn);
  const auto *image = dynamic_cast<const QImage *>(store->paintDevice());
  const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
  if (!image || image->isNull() || image->depth() != 32 || !screen)
    return false;
  // Whole rows of the store's pixels, at most the root window's.
  const QSize pixels(std::min<int>(image->bytesPerLine() / 4, screen->width_in_pixels),
                     std::min<int>(image->height(), screen->height_in_pixels));
  const uint32_t step = idStep(conn);
  if (step == 0 || after <= before || pixels.isEmpty())
    return false;
  // A handful of names at most (the segment, a pixmap, a context): each
  // one that is no segment of that size answers with an error.
  for (uint32_t id = before + step; id < after; id += step) {
    if (serverWrites(conn, screen->root, id, pixels))
      return true;
  }
  return false;
}

} // namespace platform
