#pragma once

#include <mutex>

namespace platform {

// A shared library that the program loads the first time it calls one of
// its functions, not when it starts, so that a tray that never uses it does
// not map it. The program is not linked against such a library: its file
// (next to this file) defines each function it calls, forwarding to the
// library's own once that is loaded. Safe to use from any thread.
class LazyLibrary {
public:
  // `fileName`: the library as the dynamic loader finds it ("libgif.so.7");
  // `missing`: what the program cannot do without it, for the log.
  constexpr LazyLibrary(const char *fileName, const char *missing)
      : fileName_(fileName), missing_(missing) {}
  LazyLibrary(const LazyLibrary &) = delete;
  LazyLibrary &operator=(const LazyLibrary &) = delete;

  // The library's function `name`, loading the library on the first call;
  // null when the library cannot be loaded (logged once) or lacks it.
  template <typename F> F *function(const char *name) const {
    return reinterpret_cast<F *>(symbol(name));
  }

private:
  void *symbol(const char *name) const;
  void *handle() const;

  const char *fileName_;
  const char *missing_;
  mutable std::once_flag once_;
  mutable void *handle_ = nullptr;
};

} // namespace platform
