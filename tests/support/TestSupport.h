#pragma once

#include <QString>

#include <functional>

namespace testing_support {

// The private HOME this test process runs in.
QString testHome();

// Spins the event loop until pred() holds or timeoutMs passes.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 5000);

// Path of a file under the source tree's tests/ folder.
QString sourcePath(const QString &relative);

} // namespace testing_support
