#pragma once

#include <QSize>

class QBackingStore;

namespace platform {

// Sizes a window's backing store and, on an X display where the store
// draws through shared memory, has the display server write every page of
// that memory once. The server maps the memory on its side page by page as
// it first touches it; a window shown for the first time otherwise pays
// for that in the frame that shows it (a screen-sized store took 150-200
// ms in a virtual machine, where a fresh page costs tens of microseconds).
// The store's pixels are undefined afterwards: the caller paints them.
// Returns whether the server's side was readied (false elsewhere, which is
// harmless: the store is sized all the same).
bool resizeStoreWithServerPages(QBackingStore *store, const QSize &size);

} // namespace platform
