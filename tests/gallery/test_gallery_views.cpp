// The gallery's views on the offscreen platform: the sticky-header layout,
// the cell, the right-click list, the tag chips, editor, viewer and popup,
// the name-and-tags dialog and the local history window.
#include "GalleryTestSupport.h"

#include "gallery/LocalHistoryController.h"
#include "gallery/TagStore.h"
#include "gallery/actions/GalleryPopups.h"
#include "gallery/tags/RenameAndTagWindowController.h"
#include "gallery/tags/TagEditorView.h"
#include "gallery/tags/TagView.h"
#include "gallery/tags/TagViewer.h"
#include "gallery/view/GalleryCellDelegate.h"
#include "gallery/view/StickyHeaderFlowLayout.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "service/ServiceNames.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace gallery_test;

namespace {

// ---------------------------------------------------------------- layout

// Two days of 10 and 7 cells in a view 500 wide: 3 columns of 155.
StickyHeaderFlowLayout twoDays() {
  StickyHeaderFlowLayout l;
  // Each number is the cell count of one section; 500 is the width the columns are fitted into.
  l.prepare({10, 7}, 500);
  return l;
}

TEST(StickyHeaderFlowLayout, FlowsCellsUnderEachDayHeader) {
  const StickyHeaderFlowLayout l = twoDays();
  // Columns start at 5 and repeat every 165 (155 and a gap of 10), so the third ends at 490. A
  // fourth would end at 655, past the width of 500.
  EXPECT_EQ(l.columns(), 3);
  EXPECT_EQ(l.headerFrame(0), QRectF(0, 0, 500, 35));
  EXPECT_EQ(l.itemFrame(0, 0), QRectF(5, 35, 155, 170));
  // Item 4 is row 1, column 1: x is 5 + 165 = 170, and y is the 35 of the header plus one row step
  // of 180, which makes 215.
  EXPECT_EQ(l.itemFrame(0, 4), QRectF(5 + 165, 35 + 180, 155, 170));
  // 4 rows, bottom inset 5: the second day starts below.
  const double day2 = 35 + 4 * 170 + 3 * 10 + 5;
  EXPECT_EQ(l.headerFrame(1).top(), day2);
  // The first day has items 0 to 9, so index 10 gives a null rectangle rather than a place in the
  // next row.
  EXPECT_TRUE(l.itemFrame(0, 10).isNull());
  // day2 is 750. Seven cells need three rows, so the content ends at 750 + 35 + 510 + 20 + 5 =
  // 1320.
  EXPECT_EQ(l.contentHeight(), day2 + 35 + 3 * 170 + 2 * 10 + 5);
}

TEST(StickyHeaderFlowLayout, HeadersStickAndAreThenPushedUpByTheNextDay) {
  const StickyHeaderFlowLayout l = twoDays();
  // Item 9 sits alone in the fourth row, from 575 to 745. The header is 35 high, so it can stay
  // pinned up to offset 710 and then has to move with the row.
  const double lastBottom = l.itemFrame(0, 9).bottom();
  struct Case {
    double offset;
    double day1Top;
  };
  // The offsets work out at 0, 300, 710 and 735. In the last case the header stays at 710, 25
  // above the top of the view, so its bottom still meets the last row's bottom.
  const Case cases[] = {
      {0, 0},                             // at the top: its own place
      {300, 300},                         // scrolled into the day: pinned to the top
      {lastBottom - 35, lastBottom - 35}, // the last row reaches the header's bottom
      {lastBottom - 10, lastBottom - 35}, // pushed up with the last row
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.offset);
    // The rectangle is the visible part of the content, in content coordinates, and the offset is
    // passed again as the line headers stick to.
    const auto attrs = l.layoutAttributesForElementsInRect(QRectF(0, c.offset, 500, 400), c.offset);
    bool found = false;
    for (const LayoutAttributes &a : attrs)
      if (a.kind == LayoutAttributes::Kind::Header && a.section == 0) {
        found = true;
        EXPECT_FLOAT_EQ(a.frame.top(), c.day1Top);
        EXPECT_EQ(a.zIndex, 99);
      }
    EXPECT_TRUE(found) << "a day with a visible cell shows its header";
  }
  // The next day's header sits at its own place below the pushed header.
  const double off = lastBottom - 10;
  // At offset 735 the first header covers 710 to 745 and the second keeps its place at 750. The 1
  // taken off lets the two headers touch without failing.
  EXPECT_GT(l.pinnedHeaderFrame(1, off).top(), l.pinnedHeaderFrame(0, off).bottom() - 1);
}

TEST(StickyHeaderFlowLayout, HitTestsCellsOnly) {
  const StickyHeaderFlowLayout l = twoDays();
  // The point (180, 225) is 10 inside the corner of item 4, which starts at (170, 215).
  const auto hit = l.itemAt(QPointF(5 + 165 + 10, 35 + 180 + 10));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->section, 0);
  EXPECT_EQ(hit->item, 4);
  EXPECT_FALSE(l.itemAt(QPointF(10, 10)));                 // a header
  // Column 0 ends at 160 and column 1 starts at 170, so x = 162 falls in the gap.
  EXPECT_FALSE(l.itemAt(QPointF(162, 100)));               // between columns
  // y = 585 is inside the fourth row, where just item 9 exists, and x = 400 is in its empty third
  // column.
  EXPECT_FALSE(l.itemAt(QPointF(400, 35 + 3 * 180 + 10))); // past the last cell of a row
}

TEST(CellGeometry, TagsNarrowTheNameBy27) {
  const QRect cell(0, 0, 155, 170);
  // The same cell is measured with and without tags, so the difference in name width comes from
  // the tags button alone.
  const CellGeometry plain = CellGeometry::forRect(cell, false);
  const CellGeometry tagged = CellGeometry::forRect(cell, true);
  EXPECT_TRUE(plain.tagsButton.isEmpty());
  EXPECT_EQ(plain.nameLabel.width() - tagged.nameLabel.width(), 27);
  // The width given up must really make room: the button may not overlap the name or leave the
  // cell.
  EXPECT_FALSE(tagged.tagsButton.intersects(tagged.nameLabel));
  EXPECT_TRUE(cell.contains(tagged.tagsButton));
}

// ---------------------------------------------------------------- menus

TEST(RightClickList, EntriesFollowTheRecord) {
  // Builds a record of the given type; the second argument of rightClickEntries is the number of
  // files selected in the gallery.
  auto r = [](qint64 docType, bool virus = false) {
    FilesPtr f = record(1, "f", docType);
    f->isVirus = virus;
    return f;
  };
  // The virus flag wins over both other inputs. An image with three files selected would otherwise
  // be offered the maker, but here Delete is the sole entry.
  EXPECT_EQ(rightClickEntries(*r(4, true), 3), QStringList{"Delete"});
  EXPECT_EQ(rightClickEntries(*r(5), 0).first(), "Play");
  // For an image the selection decides the first entry: one file offers the editor, two offer the
  // maker.
  EXPECT_EQ(rightClickEntries(*r(4), 1).first(), "Edit Image");
  EXPECT_EQ(rightClickEntries(*r(4), 2).first(), "Create GIF or Movie");
  EXPECT_EQ(
      rightClickEntries(*r(6), 2),
      (QStringList{"Edit Video", "Edit Name and Tags", "Open in Web", "Copy Link to Clipboard",
                   "Get Link or Embed Code ", "Download ", "Delete"}));
  EXPECT_EQ(rightClickEntries(*r(1), 0),
            (QStringList{"Edit Name and Tags", "Open in Web", "Copy Link to Clipboard", "Download ",
                         "Delete"}));
  RightClickMenuView view(rightClickEntries(*r(1), 0));
  // Each entry takes 28 and the frame a fixed 40, so five entries give a height of 180.
  EXPECT_EQ(view.size(), QSize(200, 28 * 5 + 40));
  EXPECT_EQ(view.table()->count(), 5);
}

// ---------------------------------------------------------------- tags

TEST(TagView, ChipIsTextWidthPlusItsEndSpace) {
  TagView chip;
  chip.setupWithText("summer");
  // Text width is fractional, so it is rounded up before the end space is added; the checks below
  // allow 1 for rounding.
  const int w = int(std::ceil(TagView::widthOfString_withFont("summer", chip.textFont()).width()));
  EXPECT_NEAR(chip.width(), w + 10, 1);
  EXPECT_EQ(chip.height(), 24);
  chip.setNeedDeleteButton(true);
  // The end space grows from 10 to 32 with the delete button, so the chip has to resize when the
  // setting changes after its text was set.
  EXPECT_NEAR(chip.width(), w + 32, 1);
  EXPECT_FALSE(chip.button()->isHidden());
}

class TagEditorTest : public ::testing::Test {
protected:
  // A width of 300 makes chips wrap after a few, and the editor is shown so that its field can
  // take key presses.
  void SetUp() override {
    editor.resize(300, 90);
    editor.show();
  }
  // Sends one key event per character, so the editor sees each delimiter as it arrives, as with
  // real typing.
  void type(const QString &text) {
    editor.textField()->setFocus();
    QTest::keyClicks(editor.textField(), text);
  }
  TagEditorView editor;
};

TEST_F(TagEditorTest, TypedWordsBecomeChipsAtDelimiters) {
  struct Case {
    QString typed;
    QStringList chips;
    QString left;
  };
  // A space and a comma both end a tag, and the word after the last delimiter stays in the input.
  // Two commas in a row make no empty chip, and a repeated word is kept as a second chip.
  const Case cases[] = {
      {"one two", {"one"}, "two"},
      {"a,b,c", {"a", "b"}, "c"},
      {"a,,b ", {"a", "b"}, ""},
      {"same same ", {"same", "same"}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // The editor is shared by the cases, so chips and leftover text both go. Otherwise the "two"
    // left by the first case would run into "a,b,c".
    editor.removeAllTags();
    editor.textField()->clear();
    type(c.typed);
    EXPECT_EQ(editor.tags(), c.chips);
    EXPECT_EQ(editor.textField()->text(), c.left);
  }
}

TEST_F(TagEditorTest, PastedCommaListBecomesSeparateTags) {
  editor.textField()->setFocus();
  editor.textField()->insert("a,b,c"); // a paste: one edit
  // The change handler gets the whole text at once and has to split it, instead of meeting one
  // delimiter at a time.
  editor.inputTextFieldChanged();
  // No delimiter follows "c", so it needs the commit to become a chip.
  editor.commitInput();
  EXPECT_EQ(editor.tags(), (QStringList{"a", "b", "c"}));
}

TEST_F(TagEditorTest, ReturnAndBackspace) {
  type("first");
  // Return ends a tag without a delimiter and empties the input.
  QTest::keyClick(editor.textField(), Qt::Key_Return);
  EXPECT_EQ(editor.tags(), QStringList{"first"});
  EXPECT_TRUE(editor.textField()->text().isEmpty());
  QTest::keyClick(editor.textField(), Qt::Key_Return); // empty: nothing
  EXPECT_EQ(editor.tags().size(), 1);
  editor.addTag("second");
  editor.addTag("third");
  // The input is empty here, so Backspace takes the last chip whole: "third" goes and the other
  // two stay.
  QTest::keyClick(editor.textField(), Qt::Key_Backspace);
  EXPECT_EQ(editor.tags(), (QStringList{"first", "second"}));
}

TEST_F(TagEditorTest, ChipsWrapAndATooWideChipIsCutToTheRow) {
  for (int i = 0; i < 12; ++i)
    editor.addTag(QStringLiteral("tag%1").arg(i));
  // Forty-five wide letters cannot fit a row of 300, so this chip tests the cut while the twelve
  // before it test the wrapping.
  editor.addTag(QString(45, 'W'));
  const auto chips = editor.tagViews();
  EXPECT_EQ(chips.first()->geometry().topLeft(), QPoint(5, 5));
  EXPECT_GT(chips.last()->y(), chips.first()->y());
  EXPECT_LE(chips.last()->geometry().right(), editor.containerView()->width());
  // The content height has to reach the lowest chip, or the last row could not be scrolled into
  // view.
  EXPECT_GE(editor.contentSize().height(), chips.last()->geometry().bottom());
}

TEST_F(TagEditorTest, TheInputRefusesA51stCharacter) {
  editor.textField()->setText(QString(50, 'a'));
  // validate takes both arguments by reference and may change them, so they have to be variables.
  QString proposed = QString(51, 'a');
  int pos = 51;
  // Invalid makes a line edit drop the change; Intermediate would let the extra character in.
  EXPECT_EQ(editor.textField()->validator()->validate(proposed, pos), QValidator::Invalid);
}

TEST(TagViewer, ShowsReadOnlyChipsFromTheTop) {
  TagViewer viewer;
  viewer.resize(200, 60);
  // Set before the tags are added, so the chips are made without their delete buttons.
  viewer.setNeedDeleteButton(false);
  viewer.addTagsArray({"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"});
  ASSERT_EQ(viewer.tagViews().size(), 8);
  for (TagView *chip : viewer.tagViews()) {
    EXPECT_TRUE(chip->button()->isHidden());
    EXPECT_EQ(chip->height(), 24);
  }
  EXPECT_EQ(viewer.tagViews().first()->geometry().topLeft(), QPoint(5, 5));
  EXPECT_GT(viewer.contentSize().height(), 60); // more rows than fit: it scrolls
  // Despite its name the call replaces the chips: an empty list leaves none.
  viewer.addTagsArray({});
  EXPECT_TRUE(viewer.tagViews().isEmpty());
}

TEST(TagPopup, SizesForItsTags) {
  QFont font;
  font.setPixelSize(12);
  // 180 is the smallest width; no tags and two short ones both get it.
  EXPECT_EQ(TagPopupView::sizeForTags(QString(), font).width(), 180);
  EXPECT_EQ(TagPopupView::sizeForTags("a,b", font).width(), 180);
  // A tag exactly 200 wide gives a popup 230 wide.
  QString wide;
  // Adds letters until the text is 200 wide or more. It may overshoot, so the expected size uses
  // the measured width: 203.4 would give 204 + 30 = 234.
  while (TagView::widthOfString_withFont(wide, font).width() < 200)
    wide += 'm';
  const double w = TagView::widthOfString_withFont(wide, font).width();
  const QSize size = TagPopupView::sizeForTags("a," + wide, font);
  EXPECT_EQ(size.width(), int(std::ceil(w)) + 30);
  EXPECT_GE(size.height(), 15 * 2 + 50);
}

// ---------------------------------------------------------------- dialog

class RecordingDelegate : public RenameAndTagWindowControllerDelegate {
public:
  // One entry for each delegate call, with kind telling which method ran. ext stays empty except
  // for the animated save, the one method that is passed an extension.
  struct Call {
    QString kind, name, ext, tags;
  };
  QList<Call> calls;
  void updateNameAndTagOnly_file_tags(const QString &n, const FilesPtr &,
                                      const QString &t) override {
    calls.append({"update", n, {}, t});
  }
  void saveNameTagEditedImageAs_file_tags(const QString &n, const FilesPtr &,
                                          const QString &t) override {
    calls.append({"image", n, {}, t});
  }
  void saveNameTagEditedAnimatedFileAs_extension_file_tags(const QString &n, const QString &e,
                                                           const FilesPtr &,
                                                           const QString &t) override {
    calls.append({"animated", n, e, t});
  }
};

TEST(RenameDialog, SaveCommitsTypedTextAndStoresNoTagItself) {
  // Stored tags outlast a test, so they are removed first; otherwise the last check could see tags
  // left by an earlier one.
  platform::UserDefaults::standard().remove(settings::tagsStored.key());
  RenameAndTagWindowController dialog;
  RecordingDelegate delegate;
  dialog.setDelegate(&delegate);
  // The tag string mixes a comma and a space, and both separate: "a,b c" gives three chips.
  dialog.setFile(record(5, "photo.png", 4, "a,b c"));
  dialog.setupEditorWithMode(0);
  // The field shows the name without ".png".
  EXPECT_EQ(dialog.txtFileName->text(), "photo");
  EXPECT_EQ(dialog.tagsView->tags(), (QStringList{"a", "b", "c"}));
  // The text is set but not committed, so it can reach the delegate only if Save commits it first.
  dialog.tagsView->textField()->setText("typed");
  dialog.saveTagsAction();
  ASSERT_EQ(delegate.calls.size(), 1);
  EXPECT_EQ(delegate.calls[0].kind, "update");
  EXPECT_EQ(delegate.calls[0].name, "photo");
  EXPECT_EQ(delegate.calls[0].tags, "a,b,c,typed");
  EXPECT_TRUE(dialog.isBusy()); // mode 0 waits for its owner
  // Saving passes the tags on without storing them; the store is left to whoever handles the
  // delegate call.
  EXPECT_TRUE(TagStore::tags().isEmpty());
}

TEST(RenameDialog, ModesAndAnEmptyName) {
  RenameAndTagWindowController dialog;
  RecordingDelegate delegate;
  dialog.setDelegate(&delegate);
  // A name without a record, as for a capture that is not yet in the gallery.
  dialog.setFileName("Korvel_01-01-2026-10-00-00");
  dialog.setupEditorWithMode(2);
  EXPECT_EQ(dialog.lblWindowTitle->text(), "Save Online");
  EXPECT_FALSE(dialog.vwSaveAs->isHidden());
  // The first format in the list is sent as the extension "mp4".
  dialog.popupSaveAS->setCurrentIndex(0);
  dialog.saveTagsAction();
  ASSERT_EQ(delegate.calls.size(), 1);
  EXPECT_EQ(delegate.calls[0].ext, "mp4");
  // The same dialog is set up again in another mode, so the earlier call stays in the list and the
  // count must remain 1.
  dialog.setupEditorWithMode(1);
  dialog.txtFileName->clear();
  dialog.saveTagsAction();
  EXPECT_EQ(delegate.calls.size(), 1); // an empty name sends nothing
}

// Save Online as a new user meets it: the default name is shown whole from
// its start, a click anywhere in the tags box types into it, and a tag
// typed but not committed goes out with Save.
TEST(RenameDialog, SaveOnlineShowsTheWholeNameAndTheTagsBoxTakesTheKeyboard) {
  RenameAndTagWindowController dialog;
  RecordingDelegate delegate;
  dialog.setDelegate(&delegate);
  const QString name = "Korvel_17-12-2026-14-03-22";
  dialog.setFileName(name);
  dialog.setupEditorWithMode(1);
  dialog.adjustSize();
  dialog.show();
  // A widget has focus only in an active window, so the focus checks below would fail without this
  // wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  // With the cursor at the end, a field too narrow for the name would scroll and hide its
  // beginning.
  EXPECT_EQ(dialog.txtFileName->cursorPosition(), 0);
  const QFontMetrics fm(dialog.txtFileName->font());
  EXPECT_GE(dialog.txtFileName->width(), fm.horizontalAdvance(name) + 8)
      << "the field is " << dialog.txtFileName->width() << " px";

  dialog.txtFileName->setFocus();
  TagEditorView *tags = dialog.tagsView;
  dialog.tagsView->addTag("first");
  // Below the chips and the input, and on the box's own border.
  for (const auto &[target, at] :
       {std::pair<QWidget *, QPoint>{tags->containerView(),
                                     QPoint(tags->width() / 2, tags->height() - 12)},
        std::pair<QWidget *, QPoint>{tags, QPoint(0, 0)}}) {
    // Focus goes back to the name before each click, so the second target cannot pass on the focus
    // won by the first.
    dialog.txtFileName->setFocus();
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    EXPECT_TRUE(tags->textField()->hasFocus()) << target->metaObject()->className();
  }
  // The keys go to whatever has the focus, not to the tag input by name, so a click that missed
  // would put "second" elsewhere.
  QTest::keyClicks(QApplication::focusWidget(), "second");
  dialog.btnSave->click();
  ASSERT_EQ(delegate.calls.size(), 1);
  EXPECT_EQ(delegate.calls[0].kind, "image");
  EXPECT_EQ(delegate.calls[0].name, name);
  // "first" was a chip and "second" was still plain text; Save joins them in that order.
  EXPECT_EQ(delegate.calls[0].tags, "first,second");
}

TEST(RenameDialog, SuggestsStoredTagsNotYetChips) {
  platform::UserDefaults::standard().remove(settings::tagsStored.key());
  TagStore::addTags({"Abc", "xab", "zzz"});
  RenameAndTagWindowController dialog;
  dialog.setFile(record(5, "photo.png", 4, "xab"));
  // The match ignores case, so "ab" finds "Abc". "xab" contains it too but is already a chip, and
  // "zzz" does not match.
  EXPECT_EQ(dialog.suggestionsFor("ab"), QStringList{"Abc"});
  EXPECT_TRUE(dialog.suggestionsFor("").isEmpty());
  // Picking a suggestion adds it after the existing chips, with the spelling it was stored in.
  dialog.didSelectedTag("Abc");
  EXPECT_EQ(dialog.tagsView->tags(), (QStringList{"xab", "Abc"}));
  // Removes the stored tags again, since later tests expect an empty store.
  platform::UserDefaults::standard().remove(settings::tagsStored.key());
}

// ---------------------------------------------------------------- local history

TEST(LocalHistory, ListsImagesDeletesByTitleAndSkipsNonImages) {
  const QString folder = LocalHistoryController::historyFolder();
  // Other tests write captures into the same folder, so it is removed to get the state of a user
  // without history.
  QDir(folder).removeRecursively();
  {
    // Lives in its own block, so it is gone before the files are written.
    LocalHistoryController empty;
    EXPECT_TRUE(empty.isEmptyViewShown());
    EXPECT_TRUE(empty.items().isEmpty());
  }
  QDir().mkpath(folder);
  QImage img(20, 20, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(folder + "/a.png"));
  ASSERT_TRUE(img.save(folder + "/b.png"));
  QFile text(folder + "/note.txt");
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not an image");
  // Closed now so that the text is on disk when the controller reads the folder.
  text.close();
  QFile ds(folder + "/.DS_Store");
  ASSERT_TRUE(ds.open(QIODevice::WriteOnly));
  ds.close();
  LocalHistoryController window;
  EXPECT_FALSE(window.isEmptyViewShown());
  // Four files but three items: .DS_Store is left out, while the note is listed although it cannot
  // be read as an image.
  ASSERT_EQ(window.items().size(), 3); // a, b and the unreadable note, newest name first
  EXPECT_EQ(window.items()[1].itemTitle, "b.png");
  // The note keeps its place at the front but gets an empty title.
  EXPECT_TRUE(window.items()[0].itemTitle.isEmpty());
  // The note's title is empty too, so plain matching by title would have taken the note.
  window.deleteThubnail(QString()); // the empty record deletes nothing
  EXPECT_EQ(window.items().size(), 3);
  QFile::remove(folder + "/a.png"); // gone already: the item still leaves
  window.deleteThubnail("a.png");
  window.deleteThubnail("b.png");
  // What is left is the note, and its file is still on disk.
  EXPECT_EQ(window.items().size(), 1);
  EXPECT_FALSE(QFile::exists(folder + "/b.png"));
  EXPECT_TRUE(QFile::exists(folder + "/note.txt"));
}

} // namespace
