/*
 * Opens a shared library on the first lookup of a function and keeps the handle for all later
 * lookups.
 */
#include "platform/libraries/LazyLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace platform {

void *LazyLibrary::handle() const {
  std::call_once(once_, [this] {
    // A failed load is final: call_once does not run again and handle_ stays null.
    handle_ = dlopen(fileName_, RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
      qWarning("%s: cannot load %s (%s).", missing_, fileName_, dlerror());
  });
  return handle_;
}

void *LazyLibrary::symbol(const char *name) const {
  void *library = handle();
  void *found = library ? dlsym(library, name) : nullptr;
  if (library && !found)
    qWarning("%s has no function %s.", fileName_, name);
  return found;
}

} // namespace platform
