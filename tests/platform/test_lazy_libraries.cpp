// giflib, libdeflate and minizip are loaded the first time the program
// calls them, not when it starts: each call forwards to the library then
// loaded, arguments and answers intact.
#include <gif_lib.h>
#include <libdeflate.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Whether a library whose file name contains `part` is mapped.
bool mapped(const char *part) {
  // The kernel lists each mapped file here with its path, so a part such as libgif.so also matches
  // a name with a version after it. A list that cannot be opened counts as not mapped.
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(part);
}

// A 3x2 GIF: a two-colour table, a frame delay of 0.1 s, one frame.
const QByteArray kGif = QByteArray::fromHex("474946383961030002008000000000" // header, screen
                                            "00ffffff"                       // colour table
                                            "21f904000a000000"               // frame delay
                                            "2c000000000300020000"           // frame
                                            "0202440100"                     // its code blocks
                                            "3b");                           // trailer

// The bytes giflib reads and the position reached; it must outlive the open GIF, which keeps a
// pointer to it.
struct Source {
  QByteArray data;
  int at = 0;
};

// Giflib's read callback, called from inside the library. It hands out no more than is left: asked
// for 6 bytes with 3 remaining, it copies 3 and returns 3, and at the end it returns 0.
int readSource(GifFileType *gif, GifByteType *into, int length) {
  auto *source = static_cast<Source *>(gif->UserData);
  const int n = std::min(length, int(source->data.size()) - source->at);
  std::memcpy(into, source->data.constData() + source->at, size_t(n));
  source->at += n;
  return n;
}

// Walks the records in file order. Giflib reads straight through its input, so each record has to
// be read to its end before the next record type is asked for.
void readsAGif() {
  Source source{kGif};
  int error = 0;
  GifFileType *gif = DGifOpen(&source, readSource, &error);
  ASSERT_NE(gif, nullptr) << "error " << error;
  EXPECT_EQ(gif->SWidth, 3);
  EXPECT_EQ(gif->SHeight, 2);
  GifRecordType type{};
  ASSERT_EQ(DGifGetRecordType(gif, &type), GIF_OK);
  ASSERT_EQ(type, EXTENSION_RECORD_TYPE);
  int code = 0;
  GifByteType *block = nullptr;
  ASSERT_EQ(DGifGetExtension(gif, &code, &block), GIF_OK);
  ASSERT_EQ(code, GRAPHICS_EXT_FUNC_CODE);
  ASSERT_NE(block, nullptr);
  GraphicsControlBlock control{};
  // Giflib gives a block with its length in the first byte, so the contents start one byte later.
  ASSERT_EQ(DGifExtensionToGCB(block[0], block + 1, &control), GIF_OK);
  // The delay is in hundredths of a second: 10 is the 0.1 s of the sample.
  EXPECT_EQ(control.DelayTime, 10);
  // A null block marks the end of the extension; the code blocks below end the same way.
  ASSERT_EQ(DGifGetExtensionNext(gif, &block), GIF_OK);
  EXPECT_EQ(block, nullptr);
  ASSERT_EQ(DGifGetRecordType(gif, &type), GIF_OK);
  ASSERT_EQ(type, IMAGE_DESC_RECORD_TYPE);
  ASSERT_EQ(DGifGetImageDesc(gif), GIF_OK);
  EXPECT_EQ(gif->Image.Width, 3);
  EXPECT_EQ(gif->Image.Height, 2);
  int codeSize = 0;
  ASSERT_EQ(DGifGetCode(gif, &codeSize, &block), GIF_OK);
  EXPECT_EQ(codeSize, 2);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 2); // the block's length
  ASSERT_EQ(DGifGetCodeNext(gif, &block), GIF_OK);
  EXPECT_EQ(block, nullptr);
  ASSERT_EQ(DGifGetRecordType(gif, &type), GIF_OK);
  EXPECT_EQ(type, TERMINATE_RECORD_TYPE);
  EXPECT_EQ(DGifCloseFile(gif, &error), GIF_OK);
}

void takesChecksums() {
  // The standard check values of CRC-32 and Adler-32, also in two parts.
  EXPECT_EQ(libdeflate_crc32(0, "123456789", 9), 0xCBF43926u);
  // The first argument is the running checksum, so the result for the first part is passed in with
  // the second. A fresh CRC-32 starts from 0, a fresh Adler-32 from 1.
  EXPECT_EQ(libdeflate_crc32(libdeflate_crc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
  EXPECT_EQ(libdeflate_adler32(1, "Wikipedia", 9), 0x11E60398u);
  EXPECT_EQ(libdeflate_adler32(libdeflate_adler32(1, "Wiki", 4), "pedia", 5), 0x11E60398u);
}

void writesAndReadsAZip() {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("a.zip")));
  const QByteArray text = "the same bytes back";
  zipFile zf = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
  ASSERT_NE(zf, nullptr);
  zip_fileinfo info{};
  // Negative window bits ask for raw deflate data without a zlib header, the form ZIP entries use.
  ASSERT_EQ(zipOpenNewFileInZip4_64(zf, "folder/note.txt", &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, 6, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                    0, 0, 0),
            ZIP_OK);
  EXPECT_EQ(zipWriteInFileInZip(zf, text.constData(), unsigned(text.size())), ZIP_OK);
  EXPECT_EQ(zipCloseFileInZip(zf), ZIP_OK);
  // Closing writes the central directory, which the reader below needs to find the entry.
  ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);

  unzFile uf = unzOpen64(path.constData());
  ASSERT_NE(uf, nullptr);
  ASSERT_EQ(unzGoToFirstFile(uf), UNZ_OK);
  // Reaching the end at once shows that the archive holds a single entry. The entry is then looked
  // up by name, with 1 for a case-sensitive match.
  EXPECT_EQ(unzGoToNextFile(uf), UNZ_END_OF_LIST_OF_FILE);
  ASSERT_EQ(unzLocateFile(uf, "folder/note.txt", 1), UNZ_OK);
  unz_file_info64 stored{};
  char name[64] = {};
  // One byte is held back so that the zeroed array still ends in a zero if a name fills it.
  ASSERT_EQ(unzGetCurrentFileInfo64(uf, &stored, name, sizeof name - 1, nullptr, 0, nullptr, 0),
            UNZ_OK);
  EXPECT_STREQ(name, "folder/note.txt");
  EXPECT_EQ(stored.uncompressed_size, quint64(text.size()));
  ASSERT_EQ(unzOpenCurrentFile(uf), UNZ_OK);
  char read[64] = {};
  EXPECT_EQ(unzReadCurrentFile(uf, read, sizeof read), int(text.size()));
  // The text is 19 bytes and the array was zeroed, so the string stops right after them.
  EXPECT_EQ(QByteArray(read), text);
  EXPECT_EQ(unzCloseCurrentFile(uf), UNZ_OK);
  EXPECT_EQ(unzClose(uf), UNZ_OK);
}

struct Library {
  const char *file; // part of the library's file name
  std::function<void()> use;
};

class LoadedOnFirstUse : public ::testing::TestWithParam<Library> {};

TEST_P(LoadedOnFirstUse, NotBeforeAndThenForwarded) {
  // True only while nothing else in the process has called this library, so each library has a
  // single row and is checked before its own use.
  EXPECT_FALSE(mapped(GetParam().file)) << "loaded before its first use";
  // A fatal assertion in there leaves only that function, so the mapping is still checked
  // afterwards.
  GetParam().use();
  EXPECT_TRUE(mapped(GetParam().file));
}

INSTANTIATE_TEST_SUITE_P(Libraries, LoadedOnFirstUse,
                         ::testing::Values(Library{"libgif.so", readsAGif},
                                           Library{"libdeflate.so", takesChecksums},
                                           Library{"libminizip.so", writesAndReadsAZip}),
                         [](const auto &info) {
                           // Test names may hold only letters and digits here, so the three
                           // characters after "lib" are taken and the index added: gif0, def1,
                           // min2.
                           return std::string(info.param.file).substr(3, 3) +
                                  std::to_string(info.index);
                         });

} // namespace
