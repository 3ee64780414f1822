/*
 * Reads which keys and buttons the X server reports as down and sends a fake release for each over
 * a connection of its own.
 */
#include "HeldInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace testing_support {

QStringList releaseHeldInput() {
  QStringList held;
  Display *display = XOpenDisplay(nullptr);
  if (!display)
    return held;
  char keys[32] = {};
  XQueryKeymap(display, keys);
  // The keymap holds one bit per keycode, and X keycodes start at 8: code 9 is byte 1, bit 1.
  for (int code = 8; code < 256; ++code)
    if (keys[code / 8] & (1 << (code % 8))) {
      XTestFakeKeyEvent(display, unsigned(code), False, CurrentTime);
      held << QStringLiteral("keycode %1").arg(code);
    }
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
  const unsigned int buttons[] = {Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask};
  for (unsigned int b = 0; b < 5; ++b)
    if (mask & buttons[b]) {
      XTestFakeButtonEvent(display, b + 1, False, CurrentTime);
      held << QStringLiteral("button %1").arg(b + 1);
    }
  // Waits until the server has handled the releases.
  XSync(display, False);
  XCloseDisplay(display);
  return held;
}

} // namespace testing_support
