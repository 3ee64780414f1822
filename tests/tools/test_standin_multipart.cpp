// The stand-in's streaming multipart reader, fed in pieces of every size.
#include "Multipart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using standin::MultipartReader;
using standin::PartHeaders;

namespace {

// What the reader's callbacks reported for one part; ended stays false when the end callback never
// came for it.
struct Part {
  PartHeaders headers;
  std::string data;
  bool ended = false;
};

struct Result {
  bool ok = true;
  bool finished = false;
  std::vector<Part> parts;
};

// Feeds the body in slices of `piece` bytes and stops at the first slice the reader refuses. The
// callbacks fill r in turn: headers open a part, data is appended to the last one because it may
// arrive in several runs, and the end marks it.
Result parse(const std::string &boundary, const std::string &body, size_t piece) {
  Result r;
  MultipartReader reader(
      boundary,
      [&](const PartHeaders &h) {
        r.parts.push_back({h, {}, false});
        return true;
      },
      [&](std::string_view d) {
        r.parts.back().data.append(d);
        return true;
      },
      [&] {
        r.parts.back().ended = true;
        return true;
      });
  // The last slice is cut to what is left: 10 bytes in pieces of 3 go in as 3, 3, 3 and 1.
  for (size_t i = 0; i < body.size() && r.ok; i += piece)
    r.ok = reader.feed(body.data() + i, std::min(piece, body.size() - i));
  r.finished = reader.finished();
  return r;
}

TEST(StandinMultipart, SplitsPartsWhateverThePieceSize) {
  // Holds two near misses: a line break with two dashes but another word, and a trailing "\r\n-"
  // that looks like the start of the real delimiter following it. Both must come out as data.
  const std::string data = "bytes\r\n--DEADBEE not a delimiter\r\n-";
  const std::string body =
      "--XyZ\r\n"
      "Content-Disposition: form-data; name=\"pics\"; filename=\"a b.png\"\r\n"
      "Content-Type:application/vnd.openxmlformats-officedocument.spreadsheetml.sheet\r\n"
      "\r\n" +
      data +
      "\r\n--XyZ\r\n"
      "Content-Disposition: form-data; name=\"note\"\r\n\r\n"
      "hello\r\n--XyZ--\r\n";
  // Size 1 splits the delimiters and headers at each byte, while body.size() hands over everything
  // in one call.
  for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(64), body.size()}) {
    SCOPED_TRACE(piece);
    const Result r = parse("XyZ", body, piece);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.finished);
    ASSERT_EQ(r.parts.size(), 2u);
    EXPECT_EQ(r.parts[0].headers.name, "pics");
    EXPECT_EQ(r.parts[0].headers.filename, "a b.png");
    EXPECT_TRUE(r.parts[0].headers.hasFilename);
    EXPECT_EQ(r.parts[0].headers.contentType,
              "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    EXPECT_EQ(r.parts[0].data, data);
    EXPECT_TRUE(r.parts[0].ended);
    EXPECT_EQ(r.parts[1].headers.name, "note");
    EXPECT_FALSE(r.parts[1].headers.hasFilename);
    EXPECT_EQ(r.parts[1].data, "hello");
  }
}

TEST(StandinMultipart, BadBodies) {
  struct Case {
    const char *what;
    std::string body;
    bool ok;
    bool finished;
  };
  // ok and finished are separate: a body that merely stops early has no error in it, so it is ok
  // but not finished.
  const std::vector<Case> cases = {
      {"no closing delimiter", "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nxx", true,
       false},
      {"header without colon", "--B\r\nnonsense\r\n\r\nxx\r\n--B--\r\n", false, false},
      {"no Content-Disposition", "--B\r\nContent-Type: a/b\r\n\r\nxx\r\n--B--\r\n", false, false},
      {"garbage after delimiter", "--Bxx\r\n\r\n--B--", false, false},
      {"empty form", "--B--\r\n", true, true},
      {"preamble is skipped",
       "junk\r\n--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n"
       "v\r\n--B--",
       true, true},
  };
  // Pieces of 3 bytes make the errors show up across feeds too.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = parse("B", c.body, 3);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.finished, c.finished);
  }
}

// The type is matched in any case, a quoted value loses its quotes and keeps its space, and a
// missing boundary or another content type gives an empty string.
TEST(StandinMultipart, BoundaryFromContentType) {
  EXPECT_EQ(MultipartReader::boundaryOf("multipart/form-data; boundary=DEADBEEF"), "DEADBEEF");
  EXPECT_EQ(MultipartReader::boundaryOf("Multipart/Form-Data; charset=utf-8; boundary=\"a b\""),
            "a b");
  EXPECT_EQ(MultipartReader::boundaryOf("multipart/form-data"), "");
  EXPECT_EQ(MultipartReader::boundaryOf("application/json; boundary=x"), "");
}

} // namespace
