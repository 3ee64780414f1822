// libdeflate's checksums (vectorised CRC-32 and Adler-32, for the PNG
// encoder), loaded the first time a picture is encoded, not when the
// program starts. These are the libdeflate functions the program calls,
// each forwarding to the library (see LazyLibrary.h); a libdeflate call the
// program starts making needs its forwarder here.
//
// Without the library the same checksums come from zlib, more slowly.
#include "platform/libraries/LazyLibrary.h"

#include <libdeflate.h>
#include <zlib.h>

namespace {

const platform::LazyLibrary &deflateLibrary() {
  static const platform::LazyLibrary library(KORVEL_DEFLATE_LIBRARY,
                                             "Checksums are computed without libdeflate");
  return library;
}

template <typename F> F *deflateFunction(const char *name) {
  return deflateLibrary().function<F>(name);
}

} // namespace

uint32_t libdeflate_crc32(uint32_t crc, const void *buffer, size_t length) {
  static const auto fn = deflateFunction<decltype(libdeflate_crc32)>("libdeflate_crc32");
  return fn ? fn(crc, buffer, length)
            : uint32_t(crc32_z(crc, static_cast<const Bytef *>(buffer), length));
}

uint32_t libdeflate_adler32(uint32_t adler, const void *buffer, size_t length) {
  static const auto fn = deflateFunction<decltype(libdeflate_adler32)>("libdeflate_adler32");
  return fn ? fn(adler, buffer, length)
            : uint32_t(adler32_z(adler, static_cast<const Bytef *>(buffer), length));
}
