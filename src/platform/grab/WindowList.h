#pragma once

#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace platform {

// One top-level window as the window manager lists it.
struct WindowListEntry {
  quint32 id = 0;
  std::optional<qint64> ownerPid; // _NET_WM_PID
  QString ownerName;              // the application's name (WM_CLASS class)
  QString windowName;             // the title (_NET_WM_NAME, else WM_NAME)
  std::optional<QRect> bounds;    // global, origin at the top left
  std::optional<int> layer;       // 0 for normal windows; docks, panels and desktops above/below
  QString executablePath;         // /proc/<pid>/exe when readable
};

// The on-screen windows, front to back, and which application is in front.
class WindowList {
public:
  virtual ~WindowList() = default;
  // std::nullopt when the list cannot be had (no window manager support).
  virtual std::optional<std::vector<WindowListEntry>> onScreenWindows() = 0;
  // The process id of the frontmost application's active window.
  virtual std::optional<qint64> frontmostPid() = 0;
};

// The X11 window list through the EWMH properties of the root window
// (_NET_CLIENT_LIST_STACKING, _NET_ACTIVE_WINDOW), over XCB.
std::unique_ptr<WindowList> makeX11WindowList();

} // namespace platform
