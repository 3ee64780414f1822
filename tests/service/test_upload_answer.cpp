// The one reading of an upload's answer: which answers mean the file is
// stored, which send the user to sign in again, which are failures.
#include "service/upload/UploadAnswer.h"

#include <gtest/gtest.h>

namespace {

using Kind = UploadAnswer::Kind;

// Runs a table of raw upload answers through UploadAnswer::read and checks what it makes of them.
// Each row pairs an HTTP status and a body with the expected kind and file id, so a new form of
// answer needs just one more row. The second test covers the texts and the record that windows
// take from the same result. Nothing is shared between the tests, and no server is involved.
struct Case {
  const char *label;
  int http;
  QByteArray body;
  Kind kind;
  // Stays 0 in the rows where the answer gives no id to read. Several refused rows expect 9,
  // because the id is read even when the answer is a failure.
  qint64 id = 0;
};

TEST(UploadAnswer, StoredOnlyWithA2xxAnswerAFileIdAndNoStatusOtherThan200) {
  const Case cases[] = {
      // Stored, with and without "status".
      {"status 200", 200, R"({"status":200,"info":[{"id":9}]})", Kind::Stored, 9},
      {"status \"200\"", 200, R"({"status":"200","info":[{"id":9}]})", Kind::Stored, 9},
      {"no status", 200, R"({"info":[{"id":9,"fileName":"a.png"}]})", Kind::Stored, 9},
      {"no status, HTTP 201", 201, R"({"info":[{"id":12}]})", Kind::Stored, 12},
      // The session is refused: sign in again, whatever the HTTP status.
      {"status 401", 401, R"({"status":401,"message":"expired"})", Kind::SessionRefused},
      {"status \"403\"", 200, R"({"status":"403"})", Kind::SessionRefused},
      // Refused: a status other than 200, a bad HTTP status, no file.
      {"status 500 with a file", 200, R"({"status":500,"info":[{"id":9}]})", Kind::Refused, 9},
      {"status \"500\" with a file", 200, R"({"status":"500","info":[{"id":9}]})", Kind::Refused,
       9},
      {"status 500 without info", 200, R"({"status":500})", Kind::Refused},
      {"status null", 200, R"({"status":null,"info":[{"id":9}]})", Kind::Refused, 9},
      {"status text", 200, R"({"status":"ok","info":[{"id":9}]})", Kind::Refused, 9},
      {"HTTP 500 with a file", 500, R"({"info":[{"id":9}]})", Kind::Refused, 9},
      {"id 0", 200, R"({"status":200,"info":[{"id":0}]})", Kind::Refused},
      {"id null", 200, R"({"info":[{"id":null}]})", Kind::Refused},
      {"no id", 200, R"({"info":[{"fileName":"a.png"}]})", Kind::Refused},
      {"negative id", 200, R"({"info":[{"id":-3}]})", Kind::Refused, -3},
      {"empty info", 200, R"({"status":200,"info":[]})", Kind::Refused},
      {"info not a list", 200, R"({"info":"x"})", Kind::Refused},
      {"info of a number", 200, R"({"info":[7]})", Kind::Refused},
      {"empty object", 200, "{}", Kind::Refused},
      // Unreadable.
      {"html page", 502, "<html>Bad gateway</html>", Kind::Unreadable},
      {"cut off", 200, R"({"status":200,"info":[{"id)", Kind::Unreadable},
      {"a list", 200, R"([{"id":9}])", Kind::Unreadable},
      {"empty body", 200, "", Kind::Unreadable},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const UploadAnswer a = UploadAnswer::read(c.http, c.body);
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.fileId, c.id);
    // An id alone does not mean the file is stored: status 500 with id 9 still gives fileId 9, so
    // callers must go by stored() or the kind.
    EXPECT_EQ(a.stored(), c.kind == Kind::Stored);
    if (c.kind == Kind::Refused)
      EXPECT_TRUE(a.message.startsWith(UploadAnswer::refusedText())) << a.message.toStdString();
    // An unreadable answer needs some text for the user too, but not one that begins with the
    // refusal text.
    if (c.kind == Kind::Refused || c.kind == Kind::Unreadable)
      EXPECT_FALSE(a.message.isEmpty());
  }
}

TEST(UploadAnswer, TheServersMessageFollowsTheAlertText) {
  const UploadAnswer a =
      UploadAnswer::read(200, R"({"status":507,"message":"Your storage is full."})");
  EXPECT_EQ(a.message, UploadAnswer::refusedText() + "\nYour storage is full.");
  // The record holds the first info entry, so fields besides the id, here the size, stay available
  // to the caller.
  const UploadAnswer stored = UploadAnswer::read(200, R"({"info":[{"id":4,"size":10}]})");
  EXPECT_EQ(stored.record.value("size").toInt(), 10);
}

} // namespace
