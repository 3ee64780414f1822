#pragma once

#include <QStringList>

namespace testing_support {

// Keys and pointer buttons that are down on the X display ($DISPLAY), each
// released through XTEST and named ("keycode 9", "button 1"). Empty when
// nothing was held or there is no display. A test that ends with a key down
// leaves it down for every later test on the shared server, where the key's
// auto-repeat closes dialogs and cancels selections.
QStringList releaseHeldInput();

} // namespace testing_support
