#include "platform/Presenters.h"

#include "support/TestResponder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>

using namespace platform::Presenters;

TEST(Presenters, AlertsAreAnsweredAndRecorded) {
  TestResponder responder;
  responder.answerAlert(1);
  AlertRequest r;
  r.message = "Do you want to save your capture to Korvel?";
  r.buttons = {"Save", "Don't Save"};
  r.iconName = "error_message";
  r.title = "Korvel";

  int code = -1;
  beginAlert(r, [&](int c) { code = c; });
  EXPECT_EQ(code, -1) << "the answer arrives later, as from a real sheet";
  ASSERT_TRUE(testing_support::waitUntil([&] { return code != -1; }));
  EXPECT_EQ(code, kFirstButtonReturn + 1);

  // Unanswered: the first button.
  EXPECT_EQ(runAlert(r), kFirstButtonReturn);
  ASSERT_EQ(responder.alerts().size(), 2);
  EXPECT_EQ(responder.alerts()[0].message, r.message);
  EXPECT_EQ(responder.alerts()[0].buttons, r.buttons);
  EXPECT_EQ(responder.alerts()[0].title, "Korvel");
}

TEST(Presenters, FilePanelsPickPathsOrCancel) {
  TestResponder responder;
  responder.answerFilePanel({"/tmp/a.png", "/tmp/b.png"});
  FilePanelRequest save;
  save.kind = FilePanelRequest::Kind::Save;
  save.fileName = "Korvel_01-01-2024-00-00-00.png";

  FilePanelResult got;
  bool called = false;
  beginFilePanel(save, [&](const FilePanelResult &r) {
    got = r;
    called = true;
  });
  ASSERT_TRUE(testing_support::waitUntil([&] { return called; }));
  EXPECT_TRUE(got.accepted);
  EXPECT_EQ(got.path(), "/tmp/a.png");
  EXPECT_EQ(got.paths.size(), 2);

  responder.cancelFilePanel();
  EXPECT_FALSE(runFilePanel(FilePanelRequest{}).accepted);
  EXPECT_FALSE(runFilePanel(FilePanelRequest{}).accepted) << "unanswered panels cancel";
  ASSERT_EQ(responder.filePanels().size(), 3);
  EXPECT_EQ(responder.filePanels()[0].fileName, save.fileName);
}

TEST(Presenters, SheetsCanBeWorkedThroughTheirOwnControls) {
  TestResponder responder;
  QDialog dialog;
  auto *ok = new QPushButton("OK", &dialog);
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] { dialog.done(7); });
  responder.answerSheet([](QDialog &d) { d.findChild<QPushButton *>()->click(); });
  responder.answerSheet(3);

  QList<int> codes;
  beginSheet(&dialog, nullptr, [&](int c) { codes << c; });
  beginSheet(&dialog, nullptr, [&](int c) { codes << c; });
  beginSheet(&dialog, nullptr, [&](int c) { codes << c; }); // unanswered: 0
  ASSERT_TRUE(testing_support::waitUntil([&] { return codes.size() == 3; }));
  EXPECT_EQ(codes, (QList<int>{7, 3, 0}));
  EXPECT_FALSE(dialog.isVisible()) << "no dialog is shown while a responder answers";
  EXPECT_EQ(responder.questionCount(), 3);
}

TEST(Presenters, ResponderUninstallsItself) {
  {
    TestResponder installed;
    EXPECT_EQ(responder(), &installed);
  }
  EXPECT_EQ(responder(), nullptr);
}
