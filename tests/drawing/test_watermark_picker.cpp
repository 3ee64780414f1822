/*
 * Drives the watermark picker through its public calls and checks the cells it shows, the PNG
 * files in the store folder and what its delegate hears. Each test starts with an emptied store
 * folder, so the built-in entry stands alone until a test adds another. File panels, alerts and
 * sheets are answered by a test responder, and the answer must be queued before the call that
 * opens the dialog. An import finishes after the call that starts it, so those tests poll for the
 * outcome.
 */
#include "support/TestSupport.h"

#include "drawing/WatermarkManager.h"
#include "drawing/watermark/WatermarkCollectionViewItem.h"
#include "drawing/watermark/WatermarkGalleryWindowController.h"
#include "platform/Folders.h"
#include "platform/Presenters.h"
#include "support/TestResponder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

namespace {

// Keeps the references in arrival order and counts closes apart, so a test can tell a choice from
// a dismissal and notice a report that came twice.
struct RecordingDelegate : WatermarkManagerProtocol {
  QStringList used;
  int closed = 0;
  void watermarkImagePath(const QString &reference) override { used << reference; }
  void closeWaterMarkSelection() override { ++closed; }
};

class WatermarkPicker : public ::testing::Test {
protected:
  void SetUp() override {
    folder = platform::Folders::documents() + "/Watermark";
    // A PNG saved by an earlier test stays on disk; it would show up as an extra cell and shift
    // the indexes used below.
    QDir(folder).removeRecursively();
  }
  // A missing folder gives an empty list, so this also works before the first watermark is saved.
  QStringList storedFiles() const {
    return QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name);
  }
  // A colourful picture whose left half is transparent.
  QString writeSource(const QString &name) {
    QImage img(40, 20, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    // Columns 20 to 39 become opaque, with green running from 60 to 79 beside red 220 and blue 10.
    // The channels differ in each painted pixel, so equal channels in the stored copy prove a
    // conversion to grey.
    for (int y = 0; y < 20; ++y)
      for (int x = 20; x < 40; ++x)
        img.setPixel(x, y, qRgb(220, 40 + x, 10));
    const QString path = sources.filePath(name);
    // The format is given explicitly, so the bytes are PNG whatever the name says: "logo.gif"
    // yields PNG data under a .gif name.
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
  }
  // Presents the picker as a sheet and lets `interact` work it.
  void presentAndAnswer(WatermarkGalleryWindowController &picker,
                        std::function<void(WatermarkGalleryWindowController &)> interact) {
    // Registered before present(), so the answer is ready when the sheet opens. The cast is
    // unchecked and relies on the picker being the dialog presented.
    responder.answerSheet(
        [interact](QDialog &d) { interact(static_cast<WatermarkGalleryWindowController &>(d)); });
    picker.present(&editorWindow);
    QCoreApplication::processEvents();
  }

  QString folder;
  // Kept apart from the store folder, so storedFiles() does not count the source pictures.
  QTemporaryDir sources;
  platform::Presenters::TestResponder responder;
  QWidget editorWindow;
  RecordingDelegate delegate;
};

TEST_F(WatermarkPicker, EmptyStoreShowsTheBuiltInOneChosen) {
  WatermarkGalleryWindowController picker;
  picker.delegate = &delegate;
  // Read before present() has run: building the picker must be enough to fill the list and its
  // cells.
  ASSERT_EQ(picker.arrFiles(), QStringList{"default_watermark"});
  ASSERT_NE(picker.cell(0), nullptr);
  EXPECT_TRUE(picker.cell(0)->isCellSelected());
  EXPECT_EQ(picker.cell(0)->borderColor(), WatermarkCollectionViewItem::orangeColor());
  EXPECT_FALSE(picker.cell(0)->imgWatermark->pixmap().isNull());
  presentAndAnswer(picker, [](WatermarkGalleryWindowController &p) { p.useWatermark(); });
  EXPECT_EQ(delegate.used, QStringList{"default_watermark"});
  // Using a watermark reports the choice alone; the close callback is for leaving without one.
  EXPECT_EQ(delegate.closed, 0);
  EXPECT_EQ(responder.sheets().size(), 1);
}

TEST_F(WatermarkPicker, ChosenImageBecomesAGreyStoredWatermarkAndIsReported) {
  WatermarkGalleryWindowController picker;
  picker.delegate = &delegate;
  QString announced;
  QObject::connect(&picker, &WatermarkGalleryWindowController::watermarkAdded,
                   [&announced](const QString &r) { announced = r; });
  responder.answerFilePanel({writeSource("logo.png")});
  picker.chooseImage();
  ASSERT_TRUE(testing_support::waitUntil([&] { return !announced.isEmpty(); }));

  // The open panel: one image file, not a sheet.
  ASSERT_EQ(responder.filePanels().size(), 1);
  const auto &panel = responder.filePanels()[0];
  EXPECT_FALSE(panel.allowsMultipleSelection);
  EXPECT_FALSE(panel.canChooseDirectories);
  EXPECT_EQ(panel.parent, nullptr);
  EXPECT_TRUE(panel.nameFilters.join(' ').contains("*.png"));
  EXPECT_TRUE(panel.nameFilters.join(' ').contains("*.jpeg"));

  // A grey PNG named by the date landed in the store's folder.
  const QStringList files = storedFiles();
  ASSERT_EQ(files.size(), 1);
  // The pattern checks digit groups only, so it pins the layout of the name but not which group is
  // the day or the month.
  EXPECT_TRUE(QRegularExpression("^\\d\\d-\\d\\d-\\d{4}-\\d\\d-\\d\\d-\\d\\d\\.png$")
                  .match(files[0])
                  .hasMatch())
      << files[0].toStdString();
  const QString stored = folder + "/" + files[0];
  // The reference is a percent-encoded file URL, not a bare path: a space in the folder name would
  // appear as %20.
  EXPECT_EQ(announced, QUrl::fromLocalFile(stored).toString(QUrl::FullyEncoded));
  EXPECT_EQ(picker.lastAddedReference(), announced);
  const QImage grey(stored);
  ASSERT_EQ(grey.size(), QSize(40, 20));
  EXPECT_EQ(qAlpha(grey.pixel(5, 5)), 0); // transparent parts stay so
  // Column 30 lies in the painted half, where the source was red 220, green 70, blue 10.
  const QRgb p = grey.pixel(30, 10);
  EXPECT_EQ(qAlpha(p), 255);
  EXPECT_EQ(qRed(p), qGreen(p));
  EXPECT_EQ(qGreen(p), qBlue(p));

  // It heads the list, chosen; Use reports its reference.
  EXPECT_EQ(picker.arrFiles(), (QStringList{announced, "default_watermark"}));
  EXPECT_EQ(picker.selectedItem(), 0);
  EXPECT_TRUE(picker.cell(0)->isCellSelected());
  EXPECT_FALSE(picker.cell(1)->isCellSelected());
  presentAndAnswer(picker, [](WatermarkGalleryWindowController &p) { p.useWatermark(); });
  EXPECT_EQ(delegate.used, QStringList{announced});
  // The reference must also resolve back to a picture, since it is all the delegate receives.
  EXPECT_FALSE(WatermarkManager::shared().getWaterMarkImageWithPath(announced).isNull());
}

TEST_F(WatermarkPicker, UnusableFilesAddNothingAndSaySo) {
  WatermarkGalleryWindowController picker;
  const QString notImage = sources.filePath("fake.png");
  QFile f(notImage);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("this is no picture");
  f.close();
  // Two kinds of refusal: text under a .png name, which cannot be decoded, and sound PNG data
  // whose .gif name is the only thing against it.
  for (const QString &path : {notImage, writeSource("logo.gif")}) {
    // Alerts add up over the loop, so each pass waits for one more than it began with: 0 to 1,
    // then 1 to 2. The final count of 2 shows that the cancelled panel raised none.
    const int alerts = int(responder.alerts().size());
    responder.answerFilePanel({path});
    picker.chooseImage();
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return responder.alerts().size() == alerts + 1; }));
    EXPECT_TRUE(storedFiles().isEmpty());
    EXPECT_EQ(picker.arrFiles(), QStringList{"default_watermark"});
  }
  // A cancelled panel adds nothing and asks nothing.
  responder.cancelFilePanel();
  picker.chooseImage();
  QCoreApplication::processEvents();
  EXPECT_TRUE(storedFiles().isEmpty());
  EXPECT_EQ(responder.alerts().size(), 2);
}

TEST_F(WatermarkPicker, CancelAndCloseReportNoChoiceAndKeepTheSelection) {
  // Saved before the picker is built, so that it loads two entries. The copy takes index 0 and the
  // built-in one moves to index 1, which is why choosing cell 1 later reports default_watermark.
  WatermarkManager::shared().saveWatermarkImage(
      WatermarkManager::shared().getWaterMarkImageWithPath("default_watermark"));
  WatermarkGalleryWindowController picker;
  picker.delegate = &delegate;
  ASSERT_EQ(picker.numberOfItems(), 2);
  presentAndAnswer(picker, [](WatermarkGalleryWindowController &p) {
    p.selectItem(1);
    p.cancelSelection();
  });
  EXPECT_EQ(delegate.closed, 1);
  // Closing the window directly must count as a cancel too.
  presentAndAnswer(picker, [](WatermarkGalleryWindowController &p) { p.close(); });
  EXPECT_EQ(delegate.closed, 2);
  EXPECT_TRUE(delegate.used.isEmpty());
  // Presented again, the same cell is still chosen.
  EXPECT_EQ(picker.selectedItem(), 1);
  EXPECT_TRUE(picker.cell(1)->isCellSelected());
  presentAndAnswer(picker, [](WatermarkGalleryWindowController &p) { p.useWatermark(); });
  EXPECT_EQ(delegate.used, QStringList{"default_watermark"});
}

TEST_F(WatermarkPicker, NothingIsReportedToAGoneDelegate) {
  WatermarkGalleryWindowController picker;
  auto *owner = new QObject;
  picker.delegate = &delegate;
  // The guard stands for the delegate's lifetime. The recorder itself stays alive, so a call that
  // slipped through would be seen in its counts.
  picker.setDelegateGuard(owner);
  delete owner;
  presentAndAnswer(picker, [](WatermarkGalleryWindowController &p) { p.useWatermark(); });
  presentAndAnswer(picker, [](WatermarkGalleryWindowController &p) { p.cancelSelection(); });
  EXPECT_TRUE(delegate.used.isEmpty());
  EXPECT_EQ(delegate.closed, 0);
}

TEST_F(WatermarkPicker, HoverTurnsTheBorderOrange) {
  WatermarkManager::shared().saveWatermarkImage(
      WatermarkManager::shared().getWaterMarkImageWithPath("default_watermark"));
  WatermarkGalleryWindowController picker;
  WatermarkCollectionViewItem *chosen = picker.cell(0), *other = picker.cell(1);
  ASSERT_TRUE(chosen && other);
  const QColor orange = WatermarkCollectionViewItem::orangeColor();
  EXPECT_EQ(other->borderColor(), QColor(Qt::black));
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(other, &enter);
  EXPECT_EQ(other->borderColor(), orange);
  QCoreApplication::sendEvent(other, &leave);
  EXPECT_EQ(other->borderColor(), QColor(Qt::black));
  // A chosen cell is orange already, so leaving it must not turn it black as it does the other
  // cell.
  QCoreApplication::sendEvent(chosen, &enter);
  QCoreApplication::sendEvent(chosen, &leave);
  EXPECT_EQ(chosen->borderColor(), orange);
}

} // namespace

namespace {
TEST_F(WatermarkPicker, FreeStandingPickerOpensAndGoesAwayOnClose) {
  WatermarkManager::showWaterMarkWindowWithController(nullptr);
  WatermarkGalleryWindowController *shown = nullptr;
  // The test gets no pointer from the call above, so it looks for a visible picker among the
  // top-level widgets.
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *p = qobject_cast<WatermarkGalleryWindowController *>(w); p && p->isVisible())
      shown = p;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->arrFiles(), QStringList{"default_watermark"});
  QPointer<WatermarkGalleryWindowController> guard(shown);
  shown->close();
  // The QPointer turns null when the window is destroyed; it is polled because that may happen
  // after close() returns.
  EXPECT_TRUE(testing_support::waitUntil([&] { return guard.isNull(); }));
  EXPECT_EQ(responder.questionCount(), 0); // a window, not a modal question
}
} // namespace
