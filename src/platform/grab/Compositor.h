#pragma once

#include <optional>

namespace platform::Compositor {

// Whether a compositing manager draws the desktop, so that a window may be
// partly transparent. On X11 that is whoever owns the _NET_WM_CM_S<n>
// selection of the program's screen; other platforms always composite.
// Asked each time: a compositor may start or stop while the program runs.
bool isRunning();

// Tests answer the question themselves; nullopt asks the display again.
void setAnswerForTesting(std::optional<bool> answer);

} // namespace platform::Compositor
