#include "platform/Presenters.h"
#include "ui/CustomAlertController.h"
#include "ui/Formatters.h"
#include "ui/KorvelWordmark.h"
#include "ui/TextFields.h"
#include "ui/TextViewEditing.h"

#include "support/TestResponder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

using platform::Presenters::TestResponder;

TEST(OnlyIntegerValueFormatter, AcceptsWholeNumbersUpToTheLength) {
  OnlyIntegerValueFormatter f;
  f.setMaximumLength(4);
  struct Case {
    const char *text;
    bool ok;
  } cases[] = {{"", true},     {"1024", true}, {"10245", false}, {"12a", false},
               {"-", false},   {"-12", true},  {"+7", true},     {" 12 ", true},
               {"1 2", false}, {"   ", false}, {"1.5", false}};
  for (const Case &c : cases)
    EXPECT_EQ(f.isPartialStringValid(c.text), c.ok) << c.text;

  OnlyIntegerValueFormatter wide; // default length: only the 32-bit range limits
  EXPECT_TRUE(wide.isPartialStringValid("2147483647"));
  EXPECT_FALSE(wide.isPartialStringValid("2147483648"));
  EXPECT_TRUE(wide.isPartialStringValid("-2147483648"));

  QLineEdit field;
  field.setValidator(&f);
  field.setFocus();
  field.insert("12");
  field.insert("x"); // refused: the text stays
  EXPECT_EQ(field.text(), "12");
}

TEST(CustomTextFieldFormatter, RefusesTheLongerTagWithTheAlert) {
  TestResponder responder;
  CustomTextFieldFormatter f;
  f.setMaximumLength(50);
  EXPECT_TRUE(f.isPartialStringValid(QString(50, 'a')));
  EXPECT_TRUE(responder.alerts().isEmpty());
  EXPECT_FALSE(f.isPartialStringValid(QString(51, 'a')));
  ASSERT_EQ(responder.alerts().size(), 1);
  EXPECT_EQ(responder.alerts()[0].message, "Error!\nMaximum allowed tag length is 50 characters.");
  EXPECT_EQ(responder.alerts()[0].buttons, QStringList{"OK"});
  EXPECT_EQ(responder.alerts()[0].iconName, "error_message");

  f.setMaximumLength(3); // the text names 50 whatever the maximum
  EXPECT_FALSE(f.isPartialStringValid("abcd"));
  EXPECT_EQ(responder.alerts()[1].message, responder.alerts()[0].message);
  CustomTextFieldFormatter::showTagErrorAlert(QString()); // empty: nothing shown
  EXPECT_EQ(responder.alerts().size(), 2);
}

TEST(TextFields, VerticalCentringRule) {
  QFont font = QApplication::font();
  const QFontMetricsF fm(font);
  const double line = fm.ascent() + fm.descent();
  const int d = int(std::floor((22 - line) / 2));
  EXPECT_EQ(adjustedFrameToVerticallyCenterText(QRect(0, 0, 100, 22), font),
            QRect(0, d, 100, 22 - 2 * d));
  // Lower than a line: the rectangle grows.
  const QRect low = adjustedFrameToVerticallyCenterText(QRect(0, 0, 100, 4), font);
  EXPECT_GT(low.height(), 4);
  EXPECT_EQ(titleRectForBounds(QRectF(5, 10, 80, 30), 16), QRectF(5, 16.5, 80, 30));
}

TEST(TextFields, CustomTextFieldTurnsWhiteOnlyWhenHighlightedAndEmphasized) {
  CustomTextField field;
  const QColor normal = field.palette().color(QPalette::Text);
  field.setHighlighted(true);
  EXPECT_EQ(field.palette().color(QPalette::Text), normal);
  field.setBackgroundStyleEmphasized(true);
  EXPECT_EQ(field.palette().color(QPalette::Text), QColor(Qt::white));
  field.setHighlighted(false);
  EXPECT_EQ(field.palette().color(QPalette::Text), normal);
  EXPECT_EQ(CustomSecureTextField().echoMode(), QLineEdit::Password);
}

TEST(TextViewEditing, CtrlKeysEditOnlyEditableViews) {
  QTextEdit edit;
  edit.setPlainText("hello");
  edit.show();
  edit.setFocus();
  QApplication::clipboard()->setText("PASTED");

  const QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "a");
  EXPECT_TRUE(NSTextView::performKeyEquivalent(&edit, &selectAll));
  EXPECT_EQ(edit.textCursor().selectedText(), "hello");
  const QKeyEvent shiftPaste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(NSTextView::performKeyEquivalent(&edit, &shiftPaste));
  const QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "v");
  EXPECT_TRUE(NSTextView::performKeyEquivalent(&edit, &paste));
  EXPECT_EQ(edit.toPlainText(), "PASTED");

  edit.setReadOnly(true);
  EXPECT_FALSE(NSTextView::performKeyEquivalent(&edit, &paste));
  const QKeyEvent plainV(QEvent::KeyPress, Qt::Key_V, Qt::NoModifier, "v");
  edit.setReadOnly(false);
  EXPECT_FALSE(NSTextView::performKeyEquivalent(&edit, &plainV));
}

TEST(CustomAlertController, OnlyTheExactWordConfirms) {
  for (const char *wrong : {"delete", "DELETE ", "", " DELETE", "DELET"}) {
    CustomAlertController sheet;
    sheet.show();
    sheet.inputTextField()->setText(wrong);
    sheet.deleteButtonClicked();
    EXPECT_FALSE(sheet.deleteLabel()->isHidden()) << wrong;
    EXPECT_TRUE(sheet.isVisible()) << "the sheet stays up for " << wrong;
  }
  CustomAlertController sheet;
  sheet.show();
  EXPECT_TRUE(sheet.deleteLabel()->isHidden());
  sheet.inputTextField()->setText("Delete");
  sheet.deleteButtonClicked();
  sheet.inputTextField()->setText("DELETE"); // right after wrong
  sheet.deleteButtonClicked();
  EXPECT_EQ(sheet.result(), CustomAlertController::Confirmed);
  EXPECT_FALSE(sheet.isVisible());
}

TEST(CustomAlertController, SheetAnswersThroughThePresenters) {
  TestResponder responder;
  QWidget gallery;
  CustomAlertController confirm, cancel;
  responder.answerSheet([](QDialog &d) {
    auto &sheet = static_cast<CustomAlertController &>(d);
    sheet.inputTextField()->setText("DELETE");
    sheet.deleteButtonClicked();
  });
  responder.answerSheet([](QDialog &d) {
    auto &sheet = static_cast<CustomAlertController &>(d);
    sheet.inputTextField()->setText("DELETE");
    sheet.cancelButtonClicked(); // cancel wins whatever was typed
  });
  QList<int> codes;
  confirm.beginSheetModalForWindow(&gallery, [&](int c) { codes << c; });
  cancel.beginSheetModalForWindow(&gallery, [&](int c) { codes << c; });
  ASSERT_TRUE(testing_support::waitUntil([&] { return codes.size() == 2; }));
  EXPECT_EQ(codes, (QList<int>{1, 0}));
}

TEST(KorvelWordmark, TheNameIsDrawnInTheWindowsTextColour) {
  for (const QColor text : {QColor(0x3a, 0x3a, 0x3c), QColor(240, 240, 240)}) {
    KorvelWordmark mark;
    QPalette pal = mark.palette();
    pal.setColor(QPalette::WindowText, text);
    mark.setPalette(pal);
    const QImage image = mark.pixmap().toImage();
    ASSERT_FALSE(image.isNull());
    // The name lies right of the mark; its strokes are in the text colour.
    int strokes = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = image.width() / 3; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.alpha() > 200 && std::abs(c.lightness() - text.lightness()) < 20)
          ++strokes;
      }
    EXPECT_GT(strokes, 50) << text.name().toStdString();
  }
}
