// SIGTERM, SIGINT and SIGHUP end the program through its own quit, on the
// main thread, once. A main thread that never comes back is ended by the
// deadline: with exit code 1 and a note when the quit had not kept the
// unsaved work, with 0 when it had. A capture being written under a hold
// is waited for, up to the hold's bound; past it the process says what was
// lost and exits with code 1. Unsaved work held before the signal keeps a
// busy main thread from being ended before its quit keeps it.
#include <gtest/gtest.h>

#include <QProcess>

namespace {

struct Case {
  const char *mode;
  const char *printed; // what standard output starts with
  int exitCode;
  const char *said; // on standard error; empty: nothing checked
};

TEST(UnixSignals, TheQuitRunsOnceOnTheMainThreadOrTheDeadlineEndsTheProcess) {
  const Case cases[] = {
      {"quits", "runs=1 main=1\n", 0, ""},
      {"stuck", "", 1, "before it kept unsaved work"},
      {"kept", "", 0, "ending now"},
      // Written whole; the process then ends by its quit or, on a loaded
      // machine, by the deadline, with nothing lost either way.
      {"holding", "written\n", 0, ""},
      {"lost", "", 1, "Lost: the test's capture."},
      {"busy", "kept\nruns=1 main=1\n", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    QProcess child;
    child.start(SIGNAL_CHILD, {c.mode});
    ASSERT_TRUE(child.waitForStarted(5000));
    // The children that get stuck would sleep a minute: ending well before
    // is the deadline.
    ASSERT_TRUE(child.waitForFinished(45000)) << "still running";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), c.exitCode);
    const QByteArray printed = child.readAllStandardOutput();
    EXPECT_TRUE(printed.startsWith(c.printed) && (*c.printed || printed.isEmpty()))
        << printed.toStdString();
    const QString said = QString::fromUtf8(child.readAllStandardError());
    EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.toStdString();
  }
}

} // namespace
