/*
 * Asks the X server on each call who owns the compositor's selection, unless a test has set the
 * answer. Whenever the question cannot be put or gets no reply, the answer is true; false needs a
 * reply that shows no owner.
 */
#include "platform/grab/Compositor.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

#include <X11/Xlib.h> // last: its macros clash with Qt names

namespace platform::Compositor {

namespace {
std::optional<bool> g_answer;
}

void setAnswerForTesting(std::optional<bool> answer) {
  g_answer = answer;
}

bool isRunning() {
  if (g_answer)
    return *g_answer;
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    return true;
  auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t *conn = x11 ? x11->connection() : nullptr;
  if (!conn || xcb_connection_has_error(conn))
    return true;
  const int screen = x11->display() ? XDefaultScreen(x11->display()) : 0;
  // Screen 0 gives "_NET_WM_CM_S0". The 1 passed below means "only if it exists": the server then
  // returns XCB_ATOM_NONE for an unknown name instead of creating the atom.
  const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
  xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
      conn, xcb_intern_atom(conn, 1, uint16_t(name.size()), name.constData()), nullptr);
  if (!atom)
    return true;
  const xcb_atom_t selection = atom->atom;
  std::free(atom);
  if (selection == XCB_ATOM_NONE)
    return false; // nobody ever claimed it
  xcb_get_selection_owner_reply_t *owner =
      xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, selection), nullptr);
  if (!owner)
    return true;
  const bool running = owner->owner != XCB_WINDOW_NONE;
  std::free(owner);
  return running;
}

} // namespace platform::Compositor
