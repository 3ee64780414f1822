// giflib, loaded the first time the program reads the structure of a GIF
// (an animated picture opened or dropped in), not when it starts. These
// are the giflib functions the program calls, each forwarding to the
// library (see LazyLibrary.h); a giflib call the program starts making
// needs its forwarder here (the link fails and names it otherwise). The
// GIF encoder lives in the codec module, which links giflib itself.
//
// Without the library no GIF opens (DGifOpen fails as for a file that is
// not a GIF, and its error says the file could not be opened) and every
// other call fails with GIF_ERROR.
#include "platform/libraries/LazyLibrary.h"

#include <gif_lib.h>

namespace {

// One library for every function (a static of the template below would be
// one per function type).
const platform::LazyLibrary &gifLibrary() {
  static const platform::LazyLibrary library(KORVEL_GIF_LIBRARY, "GIF pictures cannot be read");
  return library;
}

template <typename F> F *gifFunction(const char *name) {
  return gifLibrary().function<F>(name);
}

} // namespace

GifFileType *DGifOpen(void *userPtr, InputFunc readFunc, int *error) {
  static const auto fn = gifFunction<decltype(DGifOpen)>("DGifOpen");
  if (fn)
    return fn(userPtr, readFunc, error);
  if (error)
    *error = D_GIF_ERR_OPEN_FAILED;
  return nullptr;
}

int DGifCloseFile(GifFileType *file, int *error) {
  static const auto fn = gifFunction<decltype(DGifCloseFile)>("DGifCloseFile");
  return fn ? fn(file, error) : GIF_ERROR;
}

int DGifGetRecordType(GifFileType *file, GifRecordType *type) {
  static const auto fn = gifFunction<decltype(DGifGetRecordType)>("DGifGetRecordType");
  return fn ? fn(file, type) : GIF_ERROR;
}

int DGifGetImageDesc(GifFileType *file) {
  static const auto fn = gifFunction<decltype(DGifGetImageDesc)>("DGifGetImageDesc");
  return fn ? fn(file) : GIF_ERROR;
}

int DGifGetExtension(GifFileType *file, int *code, GifByteType **extension) {
  static const auto fn = gifFunction<decltype(DGifGetExtension)>("DGifGetExtension");
  return fn ? fn(file, code, extension) : GIF_ERROR;
}

int DGifGetExtensionNext(GifFileType *file, GifByteType **extension) {
  static const auto fn = gifFunction<decltype(DGifGetExtensionNext)>("DGifGetExtensionNext");
  return fn ? fn(file, extension) : GIF_ERROR;
}

int DGifGetCode(GifFileType *file, int *codeSize, GifByteType **block) {
  static const auto fn = gifFunction<decltype(DGifGetCode)>("DGifGetCode");
  return fn ? fn(file, codeSize, block) : GIF_ERROR;
}

int DGifGetCodeNext(GifFileType *file, GifByteType **block) {
  static const auto fn = gifFunction<decltype(DGifGetCodeNext)>("DGifGetCodeNext");
  return fn ? fn(file, block) : GIF_ERROR;
}

int DGifExtensionToGCB(const size_t length, const GifByteType *extension,
                       GraphicsControlBlock *gcb) {
  static const auto fn = gifFunction<decltype(DGifExtensionToGCB)>("DGifExtensionToGCB");
  return fn ? fn(length, extension, gcb) : GIF_ERROR;
}
