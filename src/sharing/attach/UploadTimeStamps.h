#pragma once

#include <QtGlobal>

// The time stamps that name each upload item's notifications. One counter
// for the whole process: every stamp is the current time in milliseconds
// since 1970, or one more than the stamp before when that is not later, so
// no two items (of one batch, of two windows) ever share their names.
namespace UploadTimeStamps {

qint64 next();

// Milliseconds since 1970 now (whole milliseconds, the fraction dropped).
qint64 nowMs();

} // namespace UploadTimeStamps
