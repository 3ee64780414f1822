// minizip, loaded the first time the program writes or reads a zip archive
// (a shared folder, a diagnostic bundle), not when it starts. These are the
// minizip functions the program calls, each forwarding to the library (see
// LazyLibrary.h); a minizip call the program starts making needs its
// forwarder here (the link fails and names it otherwise).
//
// Without the library no archive opens (zipOpen64 and unzOpen64 answer
// null, as for a file that cannot be opened) and every other call fails.
#include "platform/libraries/LazyLibrary.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

namespace {

const platform::LazyLibrary &minizipLibrary() {
  static const platform::LazyLibrary library(KORVEL_MINIZIP_LIBRARY,
                                             "Zip archives cannot be written or read");
  return library;
}

template <typename F> F *minizipFunction(const char *name) {
  return minizipLibrary().function<F>(name);
}

} // namespace

zipFile zipOpen64(const void *path, int append) {
  static const auto fn = minizipFunction<decltype(zipOpen64)>("zipOpen64");
  return fn ? fn(path, append) : nullptr;
}

int zipOpenNewFileInZip4_64(zipFile file, const char *name, const zip_fileinfo *info,
                            const void *localExtra, uInt localExtraSize, const void *globalExtra,
                            uInt globalExtraSize, const char *comment, int method, int level,
                            int raw, int windowBits, int memLevel, int strategy,
                            const char *password, uLong crcForCrypting, uLong versionMadeBy,
                            uLong flagBase, int zip64) {
  static const auto fn =
      minizipFunction<decltype(zipOpenNewFileInZip4_64)>("zipOpenNewFileInZip4_64");
  return fn ? fn(file, name, info, localExtra, localExtraSize, globalExtra, globalExtraSize,
                 comment, method, level, raw, windowBits, memLevel, strategy, password,
                 crcForCrypting, versionMadeBy, flagBase, zip64)
            : ZIP_INTERNALERROR;
}

int zipWriteInFileInZip(zipFile file, const void *buffer, unsigned length) {
  static const auto fn = minizipFunction<decltype(zipWriteInFileInZip)>("zipWriteInFileInZip");
  return fn ? fn(file, buffer, length) : ZIP_INTERNALERROR;
}

int zipCloseFileInZip(zipFile file) {
  static const auto fn = minizipFunction<decltype(zipCloseFileInZip)>("zipCloseFileInZip");
  return fn ? fn(file) : ZIP_INTERNALERROR;
}

int zipClose(zipFile file, const char *comment) {
  static const auto fn = minizipFunction<decltype(zipClose)>("zipClose");
  return fn ? fn(file, comment) : ZIP_INTERNALERROR;
}

unzFile unzOpen64(const void *path) {
  static const auto fn = minizipFunction<decltype(unzOpen64)>("unzOpen64");
  return fn ? fn(path) : nullptr;
}

int unzClose(unzFile file) {
  static const auto fn = minizipFunction<decltype(unzClose)>("unzClose");
  return fn ? fn(file) : UNZ_INTERNALERROR;
}

int unzGoToFirstFile(unzFile file) {
  static const auto fn = minizipFunction<decltype(unzGoToFirstFile)>("unzGoToFirstFile");
  return fn ? fn(file) : UNZ_INTERNALERROR;
}

int unzGoToNextFile(unzFile file) {
  static const auto fn = minizipFunction<decltype(unzGoToNextFile)>("unzGoToNextFile");
  return fn ? fn(file) : UNZ_INTERNALERROR;
}

int unzLocateFile(unzFile file, const char *name, int caseSensitivity) {
  static const auto fn = minizipFunction<decltype(unzLocateFile)>("unzLocateFile");
  return fn ? fn(file, name, caseSensitivity) : UNZ_INTERNALERROR;
}

int unzGetCurrentFileInfo64(unzFile file, unz_file_info64 *info, char *name, uLong nameSize,
                            void *extra, uLong extraSize, char *comment, uLong commentSize) {
  static const auto fn =
      minizipFunction<decltype(unzGetCurrentFileInfo64)>("unzGetCurrentFileInfo64");
  return fn ? fn(file, info, name, nameSize, extra, extraSize, comment, commentSize)
            : UNZ_INTERNALERROR;
}

int unzOpenCurrentFile(unzFile file) {
  static const auto fn = minizipFunction<decltype(unzOpenCurrentFile)>("unzOpenCurrentFile");
  return fn ? fn(file) : UNZ_INTERNALERROR;
}

int unzReadCurrentFile(unzFile file, voidp buffer, unsigned length) {
  static const auto fn = minizipFunction<decltype(unzReadCurrentFile)>("unzReadCurrentFile");
  return fn ? fn(file, buffer, length) : UNZ_INTERNALERROR;
}

int unzCloseCurrentFile(unzFile file) {
  static const auto fn = minizipFunction<decltype(unzCloseCurrentFile)>("unzCloseCurrentFile");
  return fn ? fn(file) : UNZ_INTERNALERROR;
}
