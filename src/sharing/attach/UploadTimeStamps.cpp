/*
 * Hands out strictly rising stamps, across threads too, through a compare-and-swap loop on one
 * atomic counter.
 */
#include "sharing/attach/UploadTimeStamps.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>

namespace UploadTimeStamps {

namespace {
std::atomic<qint64> g_last{0};
} // namespace

qint64 nowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

qint64 next() {
  const qint64 now = nowMs();
  qint64 last = g_last.load();
  qint64 stamp = 0;
  do {
    // A failed exchange reloads last, so another thread's stamp counts: now 100 and last 100 give
    // 101.
    stamp = std::max(now, last + 1);
  } while (!g_last.compare_exchange_weak(last, stamp));
  return stamp;
}

} // namespace UploadTimeStamps
