// Every combination the program shows is written one way, with this
// desktop's modifier names.
#include "ui/ShortcutText.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

TEST(ShortcutText, DesktopNamesInOneOrder) {
  const struct {
    Qt::KeyboardModifiers modifiers;
    QString key;
    QString text;
  } cases[] = {
      {Qt::MetaModifier | Qt::ShiftModifier, "R", "Super+Shift+R"},
      {Qt::ControlModifier | Qt::ShiftModifier, "R", "Ctrl+Shift+R"},
      {Qt::MetaModifier | Qt::AltModifier, "1", "Super+Alt+1"},
      {Qt::AltModifier | Qt::ControlModifier, "R", "Ctrl+Alt+R"},
      {Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier, "F5",
       "Super+Ctrl+Alt+Shift+F5"},
      {Qt::ControlModifier | Qt::ShiftModifier, "", "Ctrl+Shift+"}, // still held
      {{}, "Space", "Space"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ShortcutText::text(c.modifiers, c.key), c.text) << c.text.toStdString();
}

TEST(ShortcutText, SequencesAndKeyNames) {
  EXPECT_EQ(ShortcutText::text(QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_R)), "Super+Shift+R");
  EXPECT_EQ(ShortcutText::text(QKeySequence(Qt::CTRL | Qt::Key_M)), "Ctrl+M");
  EXPECT_EQ(ShortcutText::text(QKeySequence()), "");
  EXPECT_EQ(ShortcutText::keyName(Qt::Key_Escape), "Esc");
  EXPECT_EQ(ShortcutText::keyName(Qt::Key_PageUp), "PgUp");
  EXPECT_EQ(ShortcutText::keyName(Qt::Key_Return), "Return");
}
