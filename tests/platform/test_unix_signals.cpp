// SIGTERM, SIGINT and SIGHUP end the program through its own quit, on the
// main thread, once; a main thread that never comes back is ended by the
// deadline with exit code 0.
#include <gtest/gtest.h>

#include <QProcess>

namespace {

struct Case {
  const char *mode;
  const char *printed; // on standard output
};

TEST(UnixSignals, TheQuitRunsOnceOnTheMainThreadOrTheDeadlineEndsTheProcess) {
  const Case cases[] = {{"quits", "runs=1 main=1\n"}, {"stuck", ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    QProcess child;
    child.start(SIGNAL_CHILD, {c.mode});
    ASSERT_TRUE(child.waitForStarted(5000));
    // The stuck child would sleep a minute: ending well before is the deadline.
    ASSERT_TRUE(child.waitForFinished(30000)) << "still running";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(child.readAllStandardOutput().toStdString(), c.printed);
  }
}

} // namespace
