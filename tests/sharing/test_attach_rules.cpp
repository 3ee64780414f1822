// The attaching rules every upload window shares: names, refused
// characters, content-type codes, handed-over paths, items without bytes,
// the time-stamp counter, the folder archive, and the size and post texts.
#include "ShareTestSupport.h"

#include "sharing/attach/AttachmentRules.h"
#include "sharing/attach/FileAttacher.h"
#include "sharing/attach/FolderArchive.h"
#include "sharing/attach/UploadTimeStamps.h"
#include "sharing/compose/ComposeAttachmentCell.h"
#include "sharing/compose/ComposePost.h"
#include "sharing/compose/ComposeView.h"
#include "sharing/share/FileListView.h"

#include <QMap>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using share_test::writeFile;

// Pins the rules between choosing something to attach and posting it, mostly with tables of inputs
// and expected results. A path is first checked by its name, then FileAttacher gives either an
// item or a skip with its reason, and the skips are gathered into one message for the user.
// Folders take another way: they are zipped to a temporary target, and the tests read the archive
// back to compare entries and bytes. The remaining tests cover the shared stamp counter, the size
// texts, the post dictionary and the compose header. Tests that touch the disk own a temporary
// folder, so they do not depend on each other's files.
TEST(AttachmentRules, RefusedCharactersAreTestedOnTheLastComponent) {
  struct Case {
    const char *path;
    bool refused;
  };
  const Case cases[] = {
      {"/home/a/Report 50%.pdf", true},
      {"/home/a/a#b.png", true},
      {"/x/q?.txt", true},
      {"/x/a*b", true},
      {"/x/a<b", true},
      {"/x/a>b", true},
      {"/x/a|b", true},
      {"/x/a\\b", true},
      {"/x/a:b", true},
      {"/x/a\"b", true},
      {"/x/a{b", true},
      {"/x/a}b", true},
      {"/x/a~b", true},
      {"/x/a^b", true},
      {"/x/Report-50.PDF", false},
      {"/we#ird/dir/plain.txt", false},
      {"/x/ünïcødé and blanks.png", false},
      {"/x/folder%/", true},
  };
  for (const Case &c : cases) {
    // A closing slash is dropped before the name is taken, so "/x/folder%/" is tested as "folder%"
    // and refused. In "/we#ird/dir/plain.txt" the odd character sits in a parent folder and does
    // not matter.
    const QString name = AttachmentRules::lastPathComponent(QString::fromUtf8(c.path));
    EXPECT_EQ(AttachmentRules::hasRefusedCharacter(name), c.refused) << c.path;
    // checkName takes the full path and must come to the same verdict as the two separate steps.
    EXPECT_EQ(FileAttacher::checkName(QString::fromUtf8(c.path)).has_value(), c.refused) << c.path;
  }
  EXPECT_EQ(AttachmentRules::lastPathComponent("/a/b/folder/"), "folder");
  // The count notices a character added to or dropped from the set when no row above uses it.
  EXPECT_EQ(AttachmentRules::refusedCharacters().size(), 15);
}

// Code 13 is the fallback. It covers names without an extension, a leading dot as in ".profile", a
// closing dot, and extensions not in the list: "deck.ppt" gives 6 but "deck.pptx" gives 13. Only
// the last extension counts, so "a.tar.gz" is judged by "gz", and a dot in a folder name is
// ignored.
TEST(AttachmentRules, ContentTypeCodeByLowerCasedExtension) {
  const std::pair<const char *, int> cases[] = {
      {"shot.png", 0},    {"SHOT.JPG", 0},   {"icon.icns", 0},      {"song.m4a", 11},
      {"x.snd2", 11},     {"movie.MOV", 1},  {"clip.webm", 1},      {"a.ts", 1},
      {"letter.docx", 3}, {"notes.rtf", 5},  {"notes.txt", 5},      {"Report-50.PDF", 4},
      {"bundle.zip", 2},  {"bundle.rar", 2}, {"deck.ppt", 6},       {"sheet.xlsx", 10},
      {"archive.7z", 13}, {"a.tar.gz", 13},  {"README", 13},        {".profile", 13},
      {"trailing.", 13},  {"deck.pptx", 13}, {"/dir.png/file", 13},
  };
  for (const auto &[path, code] : cases)
    EXPECT_EQ(AttachmentRules::contentTypeCodeForPath(path), code) << path;
}

// Every replacement works on the result of the ones before it, so moving a step changes the
// outcome. In "%2520" the step for "%20" finds nothing, then the step for "%25" leaves "%20",
// which is not decoded again. "&amp;lt;" becomes "&lt;" first and is then caught by a later step.
TEST(AttachmentRules, EntityDecoderStepsRunInOrder) {
  const std::pair<const char *, const char *> cases[] = {
      {"a%20b.png&amp;", "a b.png&"},
      {"&amp;lt;", "<"}, // step 1 feeds step 4
      {"%2520", "%20"},  // step 11 runs after step 10
      {"&quot;&#34;%22", "\"\"\""},
      {"&#47;home&#47;x", "/home/x"},
      {"&%23;&%24;&#39;&#92;", "#$'\\"},
      {"%3F%5B%5D", "?[]"},
      {"%3f", "%3f"}, // only the upper-case escapes
  };
  for (const auto &[in, out] : cases)
    EXPECT_EQ(QV_DecodeSpecialChars(in), QString::fromUtf8(out)) << in;
  // The form for attachment paths decodes "%2A", "%7E", "%40" and "%5C", and it is just as strict
  // about case: "%2a" stays as it is.
  EXPECT_EQ(QV_DecodeSpecialCharsForAttachmentPath("a%2Ab%7E%40%5C"), "a*b~@\\");
  EXPECT_EQ(QV_DecodeSpecialCharsForAttachmentPath("a%2ab"), "a%2ab");
}

TEST(AttachmentRules, HandedTextsBecomeLocalPathsOrAreRefused) {
  QTemporaryDir dir;
  // Both files must really exist, because what is on disk decides whether a text is taken
  // literally or decoded.
  const QString spaced = writeFile(dir.path(), "with blank.txt", 10);
  const QString literal = writeFile(dir.path(), "literal%20name.txt", 10);
  EXPECT_EQ(AttachmentRules::localPathFromHandedText(QUrl::fromLocalFile(spaced).toString()),
            spaced);
  // No file has this literal name, so the decoded one is tried and found.
  EXPECT_EQ(AttachmentRules::localPathFromHandedText(dir.path() + "/with%20blank.txt"), spaced);
  // A file whose real name holds "%20" is taken as it stands, not decoded.
  EXPECT_EQ(AttachmentRules::localPathFromHandedText(literal), literal);
  // A web address, a file address on another host and a text of blanks name no local file, so the
  // result is empty and not a guessed path.
  EXPECT_FALSE(AttachmentRules::localPathFromHandedText("https://example.com/a.png"));
  EXPECT_FALSE(AttachmentRules::localPathFromHandedText("file://remote.host/a.png"));
  EXPECT_FALSE(AttachmentRules::localPathFromHandedText("  "));
}

class AttachFiles : public ::testing::Test {
protected:
  QTemporaryDir dir;
};

TEST_F(AttachFiles, AFileBecomesAnItemThatStreamsFromDisk) {
  const QString path = writeFile(dir.path(), "Report-50.PDF", 3000);
  const AttachOutcome out = FileAttacher::fromFile(path);
  ASSERT_TRUE(out);
  EXPECT_EQ(out.item->iFileName, "Report-50.PDF");
  EXPECT_EQ(out.item->iFileStoragePath, path);
  EXPECT_EQ(out.item->iFileSize, 3000.0);
  EXPECT_EQ(out.item->iContentType, 4);
  EXPECT_FALSE(out.item->hasFileData) << "the uploader reads the file when it sends it";
  // -1 marks a stamp not yet given; attaching leaves that to the window that takes the item.
  EXPECT_EQ(out.item->iTimeStamp, -1) << "the window stamps it";
  EXPECT_EQ(out.item->iAttachmentPostingStatus, -1);
}

TEST_F(AttachFiles, ItemsWithoutBytesAndOtherSkipsAreNamed) {
  const QString empty = writeFile(dir.path(), "empty.txt", 0);
  const QString refused = writeFile(dir.path(), "a#b.png", 10);
  QDir(dir.path()).mkdir("folder");
  struct Case {
    QString path;
    AttachSkipReason reason;
  };
  const Case cases[] = {
      {empty, AttachSkipReason::Empty},
      {refused, AttachSkipReason::RefusedCharacter},
      {dir.path() + "/missing.png", AttachSkipReason::Unreadable},
      {dir.path() + "/folder", AttachSkipReason::FolderNotAccepted},
  };
  AttachSkips skips;
  for (const Case &c : cases) {
    const AttachOutcome out = FileAttacher::fromFile(c.path);
    EXPECT_FALSE(out) << c.path.toStdString();
    // Stops the test here, since the next line reads through the optional skip.
    ASSERT_TRUE(out.skip) << c.path.toStdString();
    EXPECT_EQ(out.skip->reason, c.reason) << c.path.toStdString();
    skips.add(*out.skip);
  }
  // Without bytes, fromBytes turns to the file at the path, so the reason is that of the file: a
  // missing one is unreadable, a present one of size 0 is empty.
  EXPECT_EQ(FileAttacher::fromBytes(dir.path() + "/shot.png", {}).skip->reason,
            AttachSkipReason::Unreadable);
  EXPECT_EQ(FileAttacher::fromBytes(empty, {}).skip->reason, AttachSkipReason::Empty);
  const QString saved = writeFile(dir.path(), "saved.png", 64);
  const AttachOutcome fallback = FileAttacher::fromBytes(saved, {});
  ASSERT_TRUE(fallback) << "without bytes the saved file is sent";
  EXPECT_FALSE(fallback.item->hasFileData);
  EXPECT_EQ(fallback.item->iFileSize, 64.0);
  // With bytes at hand the path only supplies the name. No shot.png exists on disk, and the size
  // of 4 is the length of "PNG!".
  const AttachOutcome bytes = FileAttacher::fromBytes(dir.path() + "/shot.png", "PNG!");
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes.item->hasFileData);
  EXPECT_EQ(bytes.item->iFileSize, 4.0);

  // The one message has to name every skipped file with its own reason, so the user learns of all
  // four at once.
  const QString message = skips.message();
  EXPECT_TRUE(message.startsWith("These files were not added:"));
  EXPECT_TRUE(message.contains("empty.txt: it is empty"));
  EXPECT_TRUE(message.contains("a#b.png: its name holds a character"));
  EXPECT_TRUE(message.contains("missing.png: it could not be read"));
  EXPECT_TRUE(message.contains("folder: folders cannot be attached here"));
  // With no skips the text is empty, which lets a caller see that there is nothing to show.
  EXPECT_TRUE(AttachSkips().message().isEmpty());
}

// Four threads take 2000 stamps each, far more than one per millisecond, so next() cannot just
// hand out the clock time. It has to move past the last stamp given, even when another thread took
// it.
TEST(UploadTimeStamps, OneCounterForTheWholeProcessNeverRepeats) {
  const qint64 before = UploadTimeStamps::nowMs();
  std::vector<qint64> stamps[4];
  std::vector<std::thread> threads;
  // Each thread fills only its own list, so the lists need no lock and the counter is the only
  // thing shared.
  for (auto &list : stamps)
    threads.emplace_back([&list] {
      for (int i = 0; i < 2000; ++i)
        list.push_back(UploadTimeStamps::next());
    });
  // The lists may be read only after all threads have ended.
  for (auto &t : threads)
    t.join();
  std::set<qint64> all;
  for (const auto &list : stamps) {
    // Sorting alone would let equal neighbours pass; the set below removes duplicates, so its size
    // of 8000 proves that no stamp came twice, within a thread or across them.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    all.insert(list.begin(), list.end());
  }
  EXPECT_EQ(all.size(), 8000u) << "no two items share their notification names";
  EXPECT_GE(*all.begin(), before);
}

class FolderArchiveTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString zipPath() const { return dir.path() + "/out/Photos_1_0.zip"; }
  // The target folder lies beside the zipped folders, not inside them, so an archive can never
  // become one of its own entries.
  void SetUp() override { QDir(dir.path()).mkpath("out"); }
};

TEST_F(FolderArchiveTest, TheWholeTreeIsKeptAndSystemFilesAreLeftOut) {
  const QString root = dir.path() + "/Photos";
  writeFile(root, "a.txt", 1200, 'a');
  writeFile(root, ".DS_Store", 50);
  writeFile(root, ".hidden-notes", 30, 'h');
  writeFile(root, "sub/b.txt", 5000, 'b');
  writeFile(root, "sub/.DS_Store", 50);
  writeFile(root, "sub/deeper/c.bin", 70000, 'c');
  writeFile(root, "sub/Thumbs.db", 10);
  QDir(root).mkpath("empty");
  // zipFolder returns an error text; an empty one means success.
  ASSERT_EQ(FolderArchive::zipFolder(root, zipPath()), "");
  const auto entries = share_test::readZip(zipPath());
  // The map sorts its keys, so the order inside the archive does not matter here. Names are
  // relative to the zipped folder, without a leading "Photos/". The empty folder survives as an
  // entry of its own, and an ordinary hidden file is kept while .DS_Store and Thumbs.db are
  // dropped at any depth.
  EXPECT_EQ(QStringList(entries.keys()),
            (QStringList{".hidden-notes", "a.txt", "empty/", "sub/", "sub/b.txt", "sub/deeper/",
                         "sub/deeper/c.bin"}));
  EXPECT_EQ(entries.value("sub/deeper/c.bin"), share_test::readAll(root + "/sub/deeper/c.bin"));
  EXPECT_EQ(entries.value("sub/b.txt"), share_test::readAll(root + "/sub/b.txt"));
  // The archive holds copies of the user's files, so neither the group nor others may read it.
  EXPECT_EQ(QFileInfo(zipPath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            0);
}

TEST_F(FolderArchiveTest, AnExistingArchiveOrAMissingFolderFailsAndLeavesNothing) {
  const QString root = dir.path() + "/Docs";
  writeFile(root, "a.txt", 10);
  // Occupies the target beforehand with 5 bytes; the size checked below shows that they were left
  // alone.
  writeFile(dir.path(), "out/Photos_1_0.zip", 5, 'z');
  EXPECT_NE(FolderArchive::zipFolder(root, zipPath()), "");
  EXPECT_EQ(share_test::readAll(zipPath()).size(), 5) << "an existing file is never replaced";
  EXPECT_NE(FolderArchive::zipFolder(dir.path() + "/nothing", dir.path() + "/out/n.zip"), "");
  // A failed run must not leave a partial archive that could be taken for a good one.
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/out/n.zip"));
}

// Nothing outside the folder ever enters its archive: links are followed
// only to regular files inside it, and every entry left out is listed with
// its reason for the user.
TEST_F(FolderArchiveTest, LinksNeverBringInAnythingFromOutsideAndEachLeftOutEntryIsNamed) {
  const QString root = dir.path() + "/Shared";
  // Outside: bytes from '0' up; inside: lower-case letters only.
  writeFile(dir.path(), "secret.txt", 40, '0');
  writeFile(dir.path(), "outside/more.txt", 40, '0');
  // The pattern adds 0 to 22 to its seed, so outside files hold '0' to 'F' (48 to 70) and inside
  // files nothing below 'a' (97). A single byte below 'a' in the archive therefore gives away a
  // leak.
  writeFile(root, "a.txt", 100, 'a');
  writeFile(root, "sub/b.txt", 200, 'b');
  struct Link {
    const char *name;
    QString target;
  };
  // Relative targets are resolved from the folder that holds the link, which is why the one in
  // "sub" needs two steps up to reach the same secret file.
  const Link links[] = {
      {"to-secret", dir.path() + "/secret.txt"},
      {"relative-secret", "../secret.txt"},
      {"sub/deep-secret", "../../secret.txt"},
      {"to-outside-folder", dir.path() + "/outside"},
      {"to-own-sub", "sub"},
      {"to-parent", ".."},
      {"broken", "no-such-file"},
      {"loop-a", "loop-b"},
      {"loop-b", "loop-a"},
      {"to-inside-file", "sub/b.txt"},
  };
  // symlink does not check its target, so the broken link and both halves of the loop can be
  // created in any order.
  for (const Link &l : links)
    ASSERT_EQ(::symlink(QFile::encodeName(l.target).constData(),
                        QFile::encodeName(root + "/" + l.name).constData()),
              0)
        << l.name;
  // Opening a pipe for reading blocks until someone writes to it. The archiver has to look at the
  // type of an entry before opening it, or this test would hang.
  ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/pipe").constData(), 0600), 0);

  QList<FolderArchive::LeftOut> leftOut;
  ASSERT_EQ(FolderArchive::zipFolder(root, zipPath(), &leftOut), ""); // no wait on the pipe
  const auto entries = share_test::readZip(zipPath());
  // The one link that is followed appears under its own name with the bytes of its target, as an
  // ordinary entry. "sub/b.txt" is therefore stored twice.
  EXPECT_EQ(QStringList(entries.keys()),
            (QStringList{"a.txt", "sub/", "sub/b.txt", "to-inside-file"}));
  EXPECT_EQ(entries.value("to-inside-file"), share_test::readAll(root + "/sub/b.txt"));
  for (const QByteArray &bytes : entries)
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 'a'; }))
        << "nothing from outside";

  using R = FolderArchive::LeftOutReason;
  // Keyed by entry name, so the order in which entries were left out does not matter.
  QMap<QString, R> reasons;
  for (const auto &l : leftOut)
    reasons.insert(l.entry, l.reason);
  // A link to a folder is reported as such wherever it leads: "to-own-sub" stays inside and
  // "to-parent" goes outside, yet both get FolderLink. LinkOutside is thus kept for links to
  // files.
  const QMap<QString, R> expected = {{"broken", R::BrokenLink},
                                     {"loop-a", R::LinkLoop},
                                     {"loop-b", R::LinkLoop},
                                     {"pipe", R::NotAFile},
                                     {"relative-secret", R::LinkOutside},
                                     {"sub/deep-secret", R::LinkOutside},
                                     {"to-outside-folder", R::FolderLink},
                                     {"to-own-sub", R::FolderLink},
                                     {"to-parent", R::FolderLink},
                                     {"to-secret", R::LinkOutside}};
  EXPECT_EQ(reasons, expected);

  const QString message = FolderArchive::leftOutMessage(root, leftOut);
  EXPECT_TRUE(message.startsWith(QStringLiteral("Some items of the folder \u201cShared\u201d")));
  EXPECT_TRUE(message.contains("to-secret: it is a link to something outside the folder"));
  EXPECT_TRUE(message.contains("pipe: it is not a file"));
  // Nothing left out gives no message, so a complete archive does not disturb the user.
  EXPECT_EQ(FolderArchive::leftOutMessage(root, {}), "");
}

TEST_F(FolderArchiveTest, AnUnreadableSubFolderFailsInsteadOfLosingItsFiles) {
  // Permissions do not stop root, so the folder below would be read and the expected failure would
  // not come.
  if (geteuid() == 0)
    GTEST_SKIP() << "root reads every folder";
  const QString root = dir.path() + "/Locked";
  writeFile(root, "sub/secret.txt", 10);
  // Without the read permission the folder cannot be listed. Skipping it quietly would give an
  // archive that looks complete but lacks the file.
  QFile::setPermissions(root + "/sub", QFileDevice::WriteOwner);
  const QString error = FolderArchive::zipFolder(root, zipPath());
  // The rights must be restored before the checks and the end of the test, or the temporary folder
  // could not be removed.
  QFile::setPermissions(root + "/sub",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_TRUE(error.contains("sub")) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(zipPath()));
}

// The name is built from the folder name, the stamp and the sequence number. A closing slash is
// ignored and the part from the dot on is dropped, so "/home/u/my.album/" with 5 and 2 gives
// "my_5_2.zip".
TEST(FolderArchiveNames, NameStampSequenceAndPrivateFolder) {
  EXPECT_EQ(FolderArchive::archiveName("/home/u/Photos", 1700000000123, 0),
            "Photos_1700000000123_0.zip");
  EXPECT_EQ(FolderArchive::archiveName("/home/u/my.album/", 5, 2), "my_5_2.zip");
  const QString folder = FolderArchive::archivesFolder();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_TRUE(folder.endsWith("/Archives"));
  EXPECT_EQ(QFileInfo(folder).permissions() &
                (QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup),
            0);
}

TEST(SizeTexts, ShareRowsAndComposeRows) {
  // Share rows round up to whole units and change to MB only above 1048576 bytes. Exactly that
  // size reads "1024KB", one byte more is already "2MB", and 200 bytes read "1KB".
  const std::pair<double, const char *> share[] = {
      {3.5 * 1048576, "4MB"}, {200, "1KB"},     {1024, "1KB"}, {1025, "2KB"},
      {1048576, "1024KB"},    {1048577, "2MB"}, {0, "0KB"},    {10 * 1048576, "10MB"},
  };
  for (const auto &[bytes, text] : share)
    EXPECT_EQ(FileListView::sizeText(bytes), text) << bytes;
  // Compose rows keep two decimals and do not round up: 1049600 bytes are about 1.001 MB and read
  // "1.00MB". The change of unit again comes only above 1048576 bytes.
  const std::pair<double, const char *> compose[] = {
      {1048576, "1024.00KB"},
      {1049600, "1.00MB"},
      {0, "0.00KB"},
      {1536, "1.50KB"},
  };
  for (const auto &[bytes, text] : compose)
    EXPECT_EQ(ComposeAttachmentCell::sizeText(bytes), text) << bytes;
}

TEST(ComposePostDictionary, StatusAndTeamPosts) {
  // Beta has its id as text and the others as numbers, since both forms must end up alike in the
  // joined "team_id".
  const QVariantList master{QVariantMap{{"name", "Alpha"}, {"id", 11}, {"m_ID", 1}},
                            QVariantMap{{"name", "Beta"}, {"id", "12"}, {"m_ID", 2}},
                            QVariantMap{{"name", "Gamma"}, {"id", 13}, {"m_ID", 3}}};
  const QVariantList ids{501, 502};
  struct Case {
    int type;
    QStringList tokens;
    bool toAll;
    QVariantMap expected;
  };
  // Type 0 ignores the tokens and the toAll flag. Type 1 looks up each name and joins the ids in
  // the order of the tokens, so Gamma, Nobody, Alpha gives "13,11". If no name is known the
  // "team_id" key is left out but the post is still built; with no tokens, or with type 4, the
  // result is an empty map.
  const Case cases[] = {
      {0, {}, true, {{"attachments", ids}, {"body", "hi"}, {"feed_type", "status"}}},
      {0, {"Alpha"}, false, {{"attachments", ids}, {"body", "hi"}, {"feed_type", "status"}}},
      {1,
       {"Alpha", "Beta"},
       true,
       {{"attachments", ids},
        {"body", "hi"},
        {"feed_type", "team"},
        {"team_id", "11,12"},
        {"visibility", "DEFAULT"}}},
      {1,
       {"Gamma", "Nobody", "Alpha"},
       false,
       {{"attachments", ids},
        {"body", "hi"},
        {"feed_type", "team"},
        {"team_id", "13,11"},
        {"visibility", "EMPLOYEE_ONLY"}}},
      {1,
       {"Nobody"},
       true,
       {{"attachments", ids}, {"body", "hi"}, {"feed_type", "team"}, {"visibility", "DEFAULT"}}},
      {1, {}, true, {}},
      {4, {"Alpha"}, true, {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ComposePost::build(c.type, "hi", ids, c.tokens, master, c.toAll), c.expected)
        << c.type << " " << c.tokens.join(',').toStdString();
  // The key must be there even without files, holding an empty list.
  EXPECT_EQ(ComposePost::build(0, "", {}, {}, master, true).value("attachments"), QVariantList{})
      << "no attachments: an empty array";
}

TEST(ComposePostDictionary, CompletionsIgnoreCaseAndAccents) {
  const QStringList names{"Équipe Nord", "equipment", "Beta", "Bêta test"};
  // Both sides are compared without case and accents, but the names come back as written and in
  // their given order.
  EXPECT_EQ(ComposePost::completions(names, "EQU"), (QStringList{"Équipe Nord", "equipment"}));
  EXPECT_EQ(ComposePost::completions(names, "bet"), (QStringList{"Beta", "Bêta test"}));
  EXPECT_EQ(ComposePost::completions(names, "x"), QStringList{});
}

// Up to a token height of 70 the header is that height plus 10, and at least 40; the status area
// gets what remains of H after the header and another 60. A height of 50 gives a header of 60 and
// a status area of 400 - 60 - 60 = 280.
TEST(ComposeHeaderLayout, TheHeaderGrowsWithTheTokensUpTo80ThenScrolls) {
  struct Case {
    int h;
    // The header height before the call. It shows in the result only when the tokens are higher
    // than 70: then it is kept, so 90 stays 90 and the status area gets 250, and the scroller
    // comes on.
    int header;
    ComposeView::HeaderLayout expected;
  };
  // h0 = 30, H = 400.
  const Case cases[] = {
      {24, 40, {40, 300, 27, false}},  {30, 40, {40, 300, 27, false}},
      {50, 40, {60, 280, 50, false}},  {70, 60, {80, 260, 70, false}},
      {71, 80, {80, 260, 71, true}},   {120, 80, {80, 260, 120, true}},
      {120, 90, {90, 250, 120, true}},
  };
  for (const Case &c : cases) {
    const auto l = ComposeView::headerLayoutFor(c.h, 30, 400, c.header);
    EXPECT_EQ(l.headerHeight, c.expected.headerHeight) << c.h;
    EXPECT_EQ(l.statusHeight, c.expected.statusHeight) << c.h;
    EXPECT_EQ(l.tokenHeight, c.expected.tokenHeight) << c.h;
    EXPECT_EQ(l.scroller, c.expected.scroller) << c.h;
  }
}
