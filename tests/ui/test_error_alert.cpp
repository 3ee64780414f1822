// The one error alert every window shows.
#include "support/TestResponder.h"
#include "ui/ErrorAlert.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using platform::Presenters::TestResponder;

TEST(ErrorAlert, OneFormWithOrWithoutAWindow) {
  // Created before the first alert, so that alerts() holds both calls in order: the one without a
  // window, then the one with it.
  TestResponder responder;
  QWidget window;
  int done = 0;
  ui::showErrorAlert("The file could not be saved.");
  ui::showErrorAlert("No internet connection.", &window, [&] { ++done; });
  ASSERT_EQ(responder.alerts().size(), 2);
  for (const auto &a : responder.alerts()) {
    EXPECT_EQ(a.iconName, "error_message");
    EXPECT_EQ(a.title, "Korvel");
    EXPECT_EQ(a.buttons, QStringList{"OK"});
  }
  EXPECT_EQ(responder.alerts()[0].message, "The file could not be saved.");
  EXPECT_EQ(responder.alerts()[0].parent, nullptr);
  EXPECT_EQ(responder.alerts()[1].parent, &window);
  QCoreApplication::processEvents(); // the completion runs on the main thread, later
  // Only the second alert passed a completion, hence one. It refers to the local done, so it has
  // to run before the test returns.
  EXPECT_EQ(done, 1);
}

} // namespace
