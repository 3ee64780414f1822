// The editor's image output: history files, the save panel's formats, the
// one-page printout, the e-mail's argument list, the drag-out file, the
// clipboard, and the name and tag rules of uploads.
#include "output/ImageOutputActions.h"
#include "output/NameTagRules.h"
#include "output/image/DragOut.h"
#include "output/image/ImageFiles.h"
#include "output/image/ImagePrinter.h"
#include "output/mail/MailComposer.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <memory>

#include <gtest/gtest.h>

namespace {

// A capture with something drawn on it, so a wrong or blank image shows.
QImage capture(int w = 64, int h = 40) {
  // The fill is opaque, so converting between premultiplied and plain ARGB32 loses nothing and
  // samePixels can demand an exact match.
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(30, 120, 200));
  QPainter p(&image);
  p.setPen(QPen(Qt::red, 3));
  // The stroke runs almost corner to corner, from (2,2) to (61,37) at the default 64 x 40, so a
  // cropped, shifted or scaled copy differs as well as a blank one.
  p.drawLine(2, 2, w - 3, h - 3);
  return image;
}

// QImage's own comparison fails for images of different formats. Both sides are therefore brought
// to ARGB32 first, because a decoded PNG need not come back in the premultiplied format it was
// drawn in. Two null images would count as equal, so one side should be a picture known to be
// drawn.
bool samePixels(const QImage &a, const QImage &b) {
  return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// Stands in for the editor behind an OutputContext: the flattened image goes in, and errors and
// saved marks are collected. The callbacks hold a pointer to this object and the context points at
// its anchor, so a Recorder must outlive each context it hands out.
struct Recorder {
  QStringList errors;
  int savedTrue = 0;
  OutputContext context(const QImage &image) {
    OutputContext c;
    // The image is captured by value, so the context stays usable after a temporary passed as the
    // argument is gone.
    c.flatten = [image] { return image; };
    c.reportError = [this](const QString &m) { errors << m; };
    // Only a true mark is counted. A call with false leaves the number unchanged, so savedTrue
    // says how often a capture was marked saved, not its present state.
    c.setSaved = [this](bool s) { savedTrue += s ? 1 : 0; };
    c.editor = &anchor;
    return c;
  }
  QObject anchor;
};

} // namespace

// ---------------------------------------------------------- name and tags

TEST(UploadNameTagRules, FirstFailingRuleDecidesWithItsMessage) {
  // One tag exactly at the 50 character limit and one just past it, so an off-by-one in the length
  // check shows up.
  const QString l50(50, 'a'), l51(51, 'a');
  struct Case {
    bool reachable;
    QString name, tags;
    QString message; // empty: passes
  } cases[] = {
      {true, "Korvel_17-12-2026", "", ""},
      {true, "a (1) & b@c$d.e", "x,y_z", ""},
      {true, "", "", ""},
      {true, "ok", "a,,b", ""},
      {true, "ok", l50, ""},
      {true, "ok", l51, NameTagRules::tagTooLongMessage()},
      {true, "ok", "good,bad tag", NameTagRules::invalidTagCharactersMessage()},
      {true, "ok", "bad-tag," + l51, NameTagRules::invalidTagCharactersMessage()},
      {true, "ok", l51 + ",bad-tag", NameTagRules::tagTooLongMessage()},
      {true, "ok", "a-" + l50, NameTagRules::tagCharactersAndLengthMessage()},
      {true, "a/b", "x", NameTagRules::invalidNameMessage()},
      {true, "a:b", "x", NameTagRules::invalidNameMessage()},
      {true, "a/b", "bad tag", NameTagRules::invalidNameMessage()},
      {false, "a/b", "bad tag", NameTagRules::noInternetMessage()},
  };
  // The order of precedence is connection, then name, then tags from left to right. A bad tag
  // before an overlong one gives the character message, and the reverse order gives the length
  // message. The combined message needs both faults in one tag: "a-" plus 50 letters is 52
  // characters with a hyphen among them.
  for (const Case &c : cases) {
    // A passing check yields no value, which becomes the empty string that the table uses for a
    // pass.
    const auto problem = NameTagRules::check(c.reachable, c.name, c.tags);
    EXPECT_EQ(problem.value_or(QString()), c.message) << qPrintable(c.name + " | " + c.tags);
  }
  // The table compares the messages with the functions that produce them, so it would not notice a
  // changed wording. These literals pin the text itself.
  EXPECT_EQ(NameTagRules::tagCharactersAndLengthMessage(),
            "Error!\nInvalid characters found in tags "
            "(',|,\\,?,*,<,\",:,;,>,+,[,],(,),~,%,#,!,$,&,/,@,-)\nOne or more tags contain more "
            "than 50 characters.");
  // The name's list is shorter than the tags' list: parentheses, $, &, @ and the hyphen are
  // absent, in line with the names that pass in the table above.
  EXPECT_EQ(NameTagRules::invalidNameMessage(),
            "Invalid characters found in filename.\nInvalid characters: "
            "',|,\\,?,*,<,\",:,;,>,+,[,],~,%,#,!");
}

TEST(UploadNameTagRules, EditedNameKeepsTheExtensionAndNeverEndsInAFullStop) {
  // The extension comes from the old name and is joined with its dot only if there is one. A
  // leading dot, as in ".hidden", does not begin an extension, so nothing is added there.
  EXPECT_EQ(NameTagRules::newFileName("new", "old.png"), "new.png");
  EXPECT_EQ(NameTagRules::newFileName("new", "noextension"), "new");
  EXPECT_EQ(NameTagRules::newFileName("new", ".hidden"), "new");
}

// ----------------------------------------------------------------- files

TEST(ImageFiles, SafeBaseNameRefusesWhatCouldLeaveTheFolder) {
  // Only the last path component survives, and what is left is then judged: "a/.." comes down to
  // ".." and so to nothing. Control characters such as the newline are dropped, while inner spaces
  // and parentheses stay. An empty result means that no usable name remains.
  const struct {
    QString in, out;
  } cases[] = {{"shot", "shot"},
               {"a/b/c", "c"},
               {"../../etc/x", "x"},
               {"", ""},
               {".", ""},
               {"..", ""},
               {"/", ""},
               {"a/..", ""},
               {"x\ny", "xy"},
               {"  ", ""},
               {"a b (2)", "a b (2)"}};
  for (const auto &c : cases)
    EXPECT_EQ(ImageFiles::safeBaseName(c.in), c.out) << qPrintable(c.in);
}

TEST(ImageFiles, HistorySaveDecodesToTheCanvasAndTwoSavesInOneSecondKeepBoth) {
  const QImage image = capture();
  // A fixed time makes both saves want the same file name, which the real clock would do only by
  // luck.
  const QDateTime now(QDate(2026, 12, 17), QTime(9, 30, 5));
  const auto first = ImageFiles::saveToHistory(image, QString(), now);
  // The second picture has another size, so reading the sizes back tells which save ended up in
  // which file.
  const auto second = ImageFiles::saveToHistory(capture(10, 10), QString(), now);
  ASSERT_TRUE(first.ok()) << qPrintable(first.error);
  ASSERT_TRUE(second.ok()) << qPrintable(second.error);
  EXPECT_EQ(QFileInfo(first.path).fileName(), "17-12-2026-09-30-05.png");
  EXPECT_EQ(QFileInfo(second.path).fileName(), "17-12-2026-09-30-05 (2).png");
  EXPECT_EQ(QFileInfo(first.path).absolutePath(), QDir(ImageFiles::historyFolder()).absolutePath());
  QImageReader reader(first.path);
  EXPECT_EQ(reader.format(), "png");
  EXPECT_TRUE(samePixels(reader.read(), image));
  EXPECT_EQ(QImage(second.path).size(), QSize(10, 10)); // the first was not replaced
  // No temporary parts are left behind.
  EXPECT_TRUE(QDir(ImageFiles::historyFolder())
                  .entryList({"*.part"}, QDir::Files | QDir::Hidden)
                  .isEmpty());
}

// What the quit keeps of an unsaved capture: the history file an upload
// just wrote for the same pixels, not a second copy of it.
TEST(ImageFiles, KeepingACaptureAlreadyInTheHistoryWritesNoSecondCopy) {
  // Other tests save into this same folder, so it is emptied first. The file counts below hold
  // only from an empty start.
  QDir(ImageFiles::historyFolder()).removeRecursively();
  const QImage image = capture();
  const auto uploaded = ImageFiles::saveToHistory(image);
  ASSERT_TRUE(uploaded.ok());
  const auto kept = ImageFiles::keepInHistory(image);
  EXPECT_EQ(kept.path, uploaded.path);
  const QStringList one = QDir(ImageFiles::historyFolder()).entryList({"*.png"}, QDir::Files);
  EXPECT_EQ(one.size(), 1) << one.join(", ").toStdString();
  // Changed since, or the file gone: a new file.
  const auto changed = ImageFiles::keepInHistory(capture(10, 10));
  ASSERT_TRUE(changed.ok());
  EXPECT_NE(changed.path, uploaded.path);
  // With the file removed, equal pixels alone must not be enough for reuse: the remembered path
  // has to exist still.
  ASSERT_TRUE(QFile::remove(changed.path));
  const auto again = ImageFiles::keepInHistory(capture(10, 10));
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(QFileInfo::exists(again.path));
  // The uploaded file and the last one written remain. The one in between was deleted above.
  EXPECT_EQ(QDir(ImageFiles::historyFolder()).entryList({"*.png"}, QDir::Files).size(), 2);
}

TEST(ImageFiles, NamedHistorySaveStaysInTheFolderAndFailuresSayWhy) {
  // The name is cut to its last component before use, so the leading "../" has no effect, and
  // ".png" is added to what is left.
  const auto named = ImageFiles::saveToHistory(capture(), "../Report (1) & co");
  ASSERT_TRUE(named.ok());
  EXPECT_EQ(QFileInfo(named.path).fileName(), "Report (1) & co.png");
  EXPECT_EQ(QFileInfo(named.path).absolutePath(), QDir(ImageFiles::historyFolder()).absolutePath());
  // Each of these reduces to an empty base name. They must be refused and must not fall back to
  // the date and time name, which is what a save with no name at all receives.
  for (const QString bad : {QString(".."), QString("/"), QString("a/.")}) {
    const auto refused = ImageFiles::saveToHistory(capture(), bad);
    EXPECT_FALSE(refused.ok()) << qPrintable(bad);
    EXPECT_TRUE(refused.path.isEmpty());
    EXPECT_FALSE(refused.error.isEmpty());
  }
  // A null image has nothing to encode: the result carries no path that a caller could mistake for
  // a file.
  const auto blank = ImageFiles::saveToHistory(QImage());
  EXPECT_FALSE(blank.ok());
  EXPECT_TRUE(blank.path.isEmpty());
}

TEST(ImageFiles, SavePanelEncodesByExtensionOrAddsPng) {
  QTemporaryDir dir;
  // The suffix selects the encoder without regard to case, and the typed spelling is kept in the
  // file name. An unknown suffix is treated as part of the name, so "shot.xyz" gains ".png"
  // instead of losing its ending.
  const struct {
    QString chosen, written, format;
  } cases[] = {
      {"shot", "shot.png", "png"},        {"shot.jpg", "shot.jpg", "jpeg"},
      {"shot.JPEG", "shot.JPEG", "jpeg"}, {"shot.png", "shot.png", "png"},
      {"shot.bmp", "shot.bmp", "bmp"},    {"shot.xyz", "shot.xyz.png", "png"},
  };
  Recorder rec;
  for (const auto &c : cases) {
    ASSERT_TRUE(ImageOutputActions::saveChosenFile(rec.context(capture()), dir.filePath(c.chosen)))
        << qPrintable(c.chosen);
    QImageReader reader(dir.filePath(c.written));
    EXPECT_EQ(QString::fromLatin1(reader.format()), c.format) << qPrintable(c.chosen);
    EXPECT_EQ(reader.size(), QSize(64, 40));
  }
  // One saved mark for each of the six cases, with none missing and none doubled.
  EXPECT_EQ(rec.savedTrue, 6);
  EXPECT_TRUE(rec.errors.isEmpty());
  // A place that cannot be written is an error, and the capture stays unsaved.
  EXPECT_FALSE(
      ImageOutputActions::saveChosenFile(rec.context(capture()), dir.filePath("no/such/dir/x")));
  EXPECT_EQ(rec.savedTrue, 6);
  ASSERT_EQ(rec.errors.size(), 1);
}

// The callback takes the place of the real drag and receives the mime data and the small picture.
// This lets the test look at both without a mouse or a drop target.
TEST(ImageFiles, DragStartsAtOnceAndHandsOverOnlyAWholePrivateFile) {
  QWidget source;
  Recorder rec;
  std::unique_ptr<QMimeData> data;
  QImage picture;
  // Large enough that encoding takes noticeable time, so a drag handed over before the file is
  // finished is really put to the test.
  const QImage large = capture(1600, 900);
  DragOut::start(rec.context(large), &source,
                 [&](QWidget *, std::unique_ptr<QMimeData> d, const QImage &p) {
                   data = std::move(d);
                   picture = p;
                 });
  // The drag has started before any event ran: the encoder works meanwhile.
  ASSERT_TRUE(data);
  EXPECT_FALSE(picture.isNull());
  // The picture under the pointer is a reduced copy whose longer side is at most 96 pixels.
  EXPECT_LE(std::max(picture.width(), picture.height()), 96);
  EXPECT_TRUE(data->hasUrls());
  // A drop target asking for the URL gets it once the file is whole.
  const QList<QUrl> urls = data->urls();
  ASSERT_EQ(urls.size(), 1);
  ASSERT_TRUE(urls.first().isLocalFile());
  const QString dragged = urls.first().toLocalFile();
  const QFileInfo info(dragged);
  EXPECT_TRUE(info.exists());
  EXPECT_TRUE(info.fileName().startsWith("Korvel_"));
  EXPECT_TRUE(info.fileName().endsWith(".png"));
  // The capture may be private, so other accounts on the machine must not be able to read the
  // file, and those outside the group must not be able to write it.
  EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
  EXPECT_TRUE(samePixels(QImage(dragged), large));
  // Nothing but the finished file is left in the folder (no part file).
  EXPECT_EQ(QDir(info.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden).size(), 0);
  std::unique_ptr<QMimeData> written(DragOut::mimeDataFor(dragged));
  ASSERT_EQ(written->urls().size(), 1);
  EXPECT_EQ(written->urls().first().toLocalFile(), dragged);
  // An error queued for the event loop would be delivered here, before the check that none came.
  QCoreApplication::processEvents();
  EXPECT_TRUE(rec.errors.isEmpty());
}

TEST(ImageFiles, DragOfNothingIsAnErrorNotADrag) {
  QWidget source;
  Recorder rec;
  bool dragged = false;
  DragOut::start(rec.context(QImage()), &source,
                 [&](QWidget *, std::unique_ptr<QMimeData>, const QImage &) { dragged = true; });
  // Lets a queued error report arrive before the count is taken.
  QCoreApplication::processEvents();
  EXPECT_FALSE(dragged);
  EXPECT_EQ(rec.errors.size(), 1);
}

// ----------------------------------------------------------------- print

TEST(ImagePrinter, WideAndTallCapturesPrintOnOnePage) {
  if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
    GTEST_SKIP() << "pdfinfo is not installed";
  QTemporaryDir dir;
  // One capture far too wide for a page, one far too tall and one tiny, so fitting is tried in
  // both directions and at both extremes.
  for (const QSize size : {QSize(5120, 600), QSize(400, 6000), QSize(30, 20)}) {
    const QString pdf =
        dir.filePath(QStringLiteral("%1x%2.pdf").arg(size.width()).arg(size.height()));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The printer object still exists when pdfinfo opens the file, so the PDF has to be completed
    // within this call.
    ASSERT_TRUE(ImagePrinter::printOnOnePage(capture(size.width(), size.height()), printer));
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(10000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // The line break after the 1 matters: without it, 10 or 12 pages would match too.
    EXPECT_TRUE(QRegularExpression("Pages:\\s+1\\n").match(out).hasMatch()) << qPrintable(out);
  }
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("none.pdf"));
  EXPECT_FALSE(ImagePrinter::printOnOnePage(QImage(), printer));
}

// The print module comes on the first print; one that cannot be loaded is
// a reason for the caller to show, and no printout is attempted.
TEST(ImagePrinter, AModuleThatCannotBeLoadedGivesTheReason) {
  testing_support::ScopedEnv chosen("KORVEL_PRINT_MODULE", {});
  // The reason is only a part of the expected error, because the rest of the text may come from
  // the system's loader.
  const struct {
    QByteArray module;
    const char *reason;
  } cases[] = {
      {"/nonexistent/korvel_print.so", "korvel_print.so"},
      // A module of another kind (the media engine's) is not taken for it.
      {qgetenv("KORVEL_MEDIA_MODULE"), "is not the print module"},
  };
  for (const auto &c : cases) {
    chosen.set(c.module);
    const QString error = ImagePrinter::print(capture(40, 30), nullptr);
    EXPECT_TRUE(error.contains(c.reason)) << c.module.constData() << ": " << error.toStdString();
  }
}

// ------------------------------------------------------------------ mail

class Mail : public ::testing::Test {
protected:
  void SetUp() override {
    // The launcher replaces the start of a real mail program and records the program followed by
    // its arguments as one list. It reads launches at the moment of the call, so a test may change
    // that after SetUp.
    MailComposer::setLauncher([this](const QString &program, const QStringList &args, QString *) {
      calls << (QStringList{program} + args);
      return launches;
    });
  }
  // The launcher holds a pointer to this fixture, so it must be cleared before the fixture is
  // destroyed.
  void TearDown() override { MailComposer::setLauncher({}); }
  QList<QStringList> calls;
  bool launches = true;
};

TEST_F(Mail, AttachmentGoesAsOneArgumentWhateverItsTextHolds) {
  Recorder rec;
  ImageOutputActions::emailAttachment(rec.context(capture()));
  ASSERT_EQ(calls.size(), 1);
  const QStringList call = calls.first();
  // The program itself and seven arguments. A subject or body split at its spaces would raise this
  // number.
  ASSERT_EQ(call.size(), 8);
  EXPECT_EQ(call.mid(0, 4), (QStringList{"xdg-email", "--utf8", "--subject", "Korvel screenshot"}));
  EXPECT_EQ(call.at(4), "--body");
  EXPECT_EQ(call.at(5), "Hello,\nI would like to share a file with you on Korvel by Zelcor.\n"
                        "\nThanks,\n");
  EXPECT_EQ(call.at(6), "--attach");
  EXPECT_TRUE(QFileInfo(call.at(7)).isFile());
  // The attachment is read back from disk, so the file must be complete by the time the mail
  // program is called.
  EXPECT_TRUE(samePixels(QImage(call.at(7)), capture()));
  EXPECT_EQ(rec.savedTrue, 1);

  // Shell text in a name stays text: one argument, unchanged.
  MailComposer::Message m;
  m.subject = "$(touch /tmp/x); `id` 'q' \"d\"";
  m.body = MailComposer::shareBody("Eve; rm -rf ~ && echo", "https://h/x?a=1&b=2");
  m.attachments = {"/tmp/a b;c.png"};
  // The list leaves out the program name, which the launcher receives separately. Since no shell
  // command line is built, quotes, semicolons and backticks need no escaping and must come out
  // exactly as they went in.
  const QStringList args = MailComposer::arguments(m);
  EXPECT_EQ(args, (QStringList{"--utf8", "--subject", m.subject, "--body", m.body, "--attach",
                               "/tmp/a b;c.png"}));
  EXPECT_TRUE(m.body.contains("https://h/x?a=1&b=2\n\nThanks,\nEve; rm -rf ~ && echo"));
}

TEST_F(Mail, NoMailProgramIsACleareErrorAndLeavesTheCaptureUnsaved) {
  launches = false;
  // Takes the place of the launcher from SetUp and reports its failure through the error argument.
  // That text has to reach the context's reportError unchanged and only once.
  MailComposer::setLauncher([](const QString &, const QStringList &, QString *error) {
    *error = MailComposer::noMailProgramMessage();
    return false;
  });
  Recorder rec;
  ImageOutputActions::emailAttachment(rec.context(capture()));
  EXPECT_EQ(rec.savedTrue, 0);
  EXPECT_EQ(rec.errors, QStringList{MailComposer::noMailProgramMessage()});
}

// ------------------------------------------------------------- clipboard

TEST(ImageOutputClipboard, CopyAlwaysCopiesWhateverTheAutomaticSetting) {
  platform::UserDefaults::standard().setValue("AutoCopyClipboardKey", 0);
  // An image left on the clipboard by an earlier copy could otherwise make the comparison pass.
  QGuiApplication::clipboard()->clear();
  Recorder rec;
  ImageOutputActions::copyToClipboard(rec.context(capture()));
  EXPECT_TRUE(samePixels(QGuiApplication::clipboard()->image(), capture()));
}
