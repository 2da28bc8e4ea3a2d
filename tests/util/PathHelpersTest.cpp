/*
 * Pins down the path helpers in three ways: tables of UTF-16 strings for the functions that only
 * split or match text, a real directory tree for those that walk, test or delete, and small
 * written files for the UTF-16 loader. The tree tests share one fixture that builds the same eight
 * files before each test; collected paths are compared directly where the helper shortens and
 * sorts them, and otherwise cut to the part below the root. User messages are caught by a
 * recorder, so a test can demand an exact message or silence. Names that are not UTF-8 run through
 * both the string tests and the tree tests.
 */
#include "util/PathHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "tests/support/DirectoryReadFault.h"
#include "tests/util/UtilTestSupport.h"
#include "base/Utf.h"

namespace kelvora {
namespace {

using testing::RecordingUserInterface;
using testing::TemporaryDirectory;
using testing::Utf16LeBytes;

// In each row the directory and the name joined give back the path, so the two functions cut at
// the same place, just after the last "/". The extension runs from the last dot of the name, dot
// included, in lower case: "archive.tar.gz" gives ".gz", "name." gives a lone ".", and full-width
// letters are lowered too.
TEST(PathSplitting, Table) {
    struct Case {
        std::u16string path, directory, name, lowerExtension;
    };
    const Case cases[] = {
        {u"/data/a.txt", u"/data/", u"a.txt", u".txt"},
        {u"/A.TXT", u"/", u"A.TXT", u".txt"},
        {u"a.txt", u"", u"a.txt", u".txt"},
        {u"/data/", u"/data/", u"", u""},
        {u"/data/archive.tar.gz", u"/data/", u"archive.tar.gz", u".gz"},
        {u"/home/u/.profile", u"/home/u/", u".profile", u""},  // a leading dot starts no extension
        {u"/home/u/.config.old", u"/home/u/", u".config.old", u".old"},
        {u"/dir.d/file", u"/dir.d/", u"file", u""},             // a dot in the directory is no extension
        {u"../up", u"../", u"up", u""},
        {u"..", u"", u"..", u""},
        {u"name.", u"", u"name.", u"."},
        {u"/データ/ファイル.ＴＸＴ", u"/データ/", u"ファイル.ＴＸＴ", u".ｔｘｔ"},
        {u"", u"", u"", u""},
    };
    for (const auto& c : cases) {
        // EXPECT failures do not end the loop, so the trace tells which row a failure belongs to.
        SCOPED_TRACE(Utf16ToUtf8(c.path));
        EXPECT_EQ(DirectoryOf(c.path), c.directory);
        EXPECT_EQ(FileNameOf(c.path), c.name);
        EXPECT_EQ(LowerExtension(c.path), c.lowerExtension);
    }
}

// Only the last extension is exchanged: "/d.d/a.b.c" with ".x" loses ".c" and becomes
// "/d.d/a.b.x". A name without an extension, ".profile" among them, gets the new one appended, and
// an empty extension just takes the old one off, with no dot left behind.
TEST(PathSplitting, WithExtension) {
    struct Case {
        std::u16string path, extension, expected;
    };
    const Case cases[] = {
        {u"/data/a.txt", u".sim", u"/data/a.sim"},
        {u"/data/a.txt", u"sim", u"/data/a.sim"},  // the dot is added
        {u"/data/a", u".txt", u"/data/a.txt"},
        {u"/data/a.txt", u"", u"/data/a"},
        {u"/data/.profile", u"bak", u"/data/.profile.bak"},
        {u"/d.d/a.b.c", u".x", u"/d.d/a.b.x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.path + u" + " + c.extension));
        EXPECT_EQ(WithExtension(c.path, c.extension), c.expected);
        // ReplaceExtension changes its argument in place, so it gets a copy, and its result must
        // agree with what WithExtension returned.
        std::u16string path = c.path;
        ReplaceExtension(path, c.extension);
        EXPECT_EQ(path, c.expected);
    }
}

// The search covers the extension alone, with both sides compared without regard to case: "/a.ÄBC"
// has the extension ".äbc", which holds "äb". The name in front of the dot is not looked at, which
// is why "/data/a" does not contain "a".
TEST(ExtensionContains, Table) {
    struct Case {
        std::u16string path, text;
        bool expected;
    };
    const Case cases[] = {
        {u"/data/a.TXT", u"tx", true},   // case does not matter
        {u"/data/a.txt", u".T", true},   // the dot belongs to the extension
        {u"/data/a", u"a", false},       // no extension: no non-empty text
        {u"/data.txt/a", u"txt", false}, // the directory's dot is not the file's
        {u"/a.ÄBC", u"äb", true},
        {u"/a.txt", u"html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.path + u" / " + c.text));
        EXPECT_EQ(ExtensionContains(c.path, c.text), c.expected);
    }
}

// A mask must cover the whole name, so "x.txt.bak" fails "*.txt", and "?" stands for exactly one
// character. Two rows go beyond plain wildcards: "*.*" accepts "docs" and "readme.*" accepts
// "readme", although neither name has a dot. An empty mask accepts the name it is given, which the
// collecting tests below use to mean no filter.
TEST(MatchesFileMask, Table) {
    struct Case {
        std::u16string name, mask;
        bool expected;
    };
    const Case cases[] = {
        {u"a.txt", u"*.txt", true},  {u"b.TXT", u"*.txt", true},    {u"c.doc", u"*.txt", false},
        {u"docs", u"*.txt", false},  {u"docs", u"*.*", true},       {u"a.b.c", u"*.*", true},
        {u"readme", u"readme.*", true},                              {u"a.txt", u"?.txt", true},
        {u"ab.txt", u"?.txt", false}, {u"anything", u"", true},     {u"x.txt.bak", u"*.txt", false},
        {u"aXbXc", u"a*b*c", true},  {u"abc", u"a*d", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.name + u" ~ " + c.mask));
        EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.expected);
    }
}

// With quotes present the text is cut at each quote, and empty pieces and single spaces are
// dropped. For "/x" and "/y" with two spaces between them the pieces are an empty one, /x, the two
// spaces, /y and an empty one, so three entries remain. An empty list gives no entry rather than
// one empty path.
TEST(SplitPathList, Table) {
    struct Case {
        std::u16string list;
        std::vector<std::u16string> expected;
    };
    const Case cases[] = {
        {u"/data/a b.txt", {u"/data/a b.txt"}},  // one unquoted path may hold spaces
        {u"\"/data/a.txt\" \"/d/b.txt\"", {u"/data/a.txt", u"/d/b.txt"}},
        {u"\"/x\"  \"/y\"", {u"/x", u"  ", u"/y"}},  // only a single space between quotes is dropped
        {u"", {}},
        {u"\"\"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.list));
        EXPECT_EQ(SplitPathList(c.list), c.expected);
    }
}

// File names are bytes; those that are not UTF-8 must survive the trip through UTF-16.
TEST(PathBytes, RoundTripByteForByte) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string text;
    };
    // A byte that is no part of well-formed UTF-8 becomes the unit 0xDC00 plus the byte, so 0xE9
    // turns into U+DCE9, a lone low surrogate. In the Shift_JIS row 0x83 is escaped while the byte
    // after it, 0x65, is plain ASCII and stays "e". Both bytes of the truncated sequence are
    // escaped one by one.
    const Case cases[] = {
        {"UTF-8", "/データ/a.txt", u"/データ/a.txt"},
        {"Latin-1", "caf\xE9.txt", u"caf\xDCE9.txt"},
        {"Shift_JIS", "\x83\x65\x83\x58\x83\x67.txt", u"\xDC83" u"e" u"\xDC83" u"X" u"\xDC83" u"g.txt"},
        // Part of EUC-JP テスト happens to be well-formed UTF-8 (C6 A5 is U+01A5).
        {"EUC-JP", "\xA5\xC6\xA5\xB9\xA5\xC8", u"\xDCA5\x01A5\xDCB9\xDCA5\xDCC8"},
        {"truncated sequence", "a\xE3\x81", u"a\xDCE3\xDC81"},
        // UTF-8 of the code point U+DCE9 is no UTF-8: its three bytes stay three, never one 0xE9.
        {"encoded surrogate", "\xED\xB3\xA9", u"\xDCED\xDCB3\xDCA9"},
        {"supplementary", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each direction is checked against the table by itself, because two matching mistakes
        // would cancel out in a round trip. The third check takes the same trip through
        // std::filesystem::path, whose native form here is the byte string.
        EXPECT_EQ(PathBytesToUtf16(c.bytes), c.text);
        EXPECT_EQ(Utf16ToPathBytes(c.text), c.bytes);
        EXPECT_EQ(Utf16ToPath(PathToUtf16(std::filesystem::path(c.bytes))).native(), c.bytes);
    }
    // Shown as text, an escaped byte is a replacement character.
    EXPECT_EQ(Utf16ToUtf8(PathBytesToUtf16("caf\xE9")), "caf\xEF\xBF\xBD");

    // The fixed seed makes a failing round repeatable. Bytes start at 1 because a path cannot hold
    // NUL, they are drawn as int since the distribution is not defined for char, and a length of 0
    // brings in the empty string.
    std::mt19937 random(20240516);
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<int> length(0, 12);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        for (int n = length(random); n > 0; --n) bytes.push_back(static_cast<char>(byte(random)));
        // ASSERT ends the test at the first mismatch instead of reporting up to 2000 of them.
        ASSERT_EQ(Utf16ToPathBytes(PathBytesToUtf16(bytes)), bytes);
    }
}

// A tree made by the test:
//   root/a.txt  root/b.TXT  root/c.doc  root/noext
//   root/docs/d.txt  root/docs/deep/e.txt  root/sub.txt/f.txt  root/sub.txt/g.doc
class FileTreeTest : public ::testing::Test {
protected:
    // Runs before each test, so a test may delete or add files freely. "sub.txt" is a directory on
    // purpose: its name matches *.txt and lets a test see how a mask treats directories.
    void SetUp() override {
        for (const char* file : {"a.txt", "b.TXT", "c.doc", "noext", "docs/d.txt", "docs/deep/e.txt", "sub.txt/f.txt",
                                 "sub.txt/g.doc"}) {
            tree_.Write(std::string("root/") + file, "x");
        }
        // Holds no final "/", so tests append parts that begin with one, and cutting root_.size()
        // units leaves that "/" in front.
        root_ = PathToUtf16(tree_.Path() / "root");
    }

    // Turns full paths into ones such as "/docs/d.txt" and sorts them, since a directory may
    // return its entries in any order. Expected lists must therefore be written in sorted order.
    std::vector<std::u16string> Relative(const std::vector<std::u16string>& paths) const {
        std::vector<std::u16string> relative;
        for (const auto& path : paths) {
            // rfind with position 0 only looks at the start, so this is a prefix test. It must
            // hold for the cut below to mean anything, as substr drops the same number of units
            // whatever they are.
            EXPECT_EQ(path.rfind(root_ + u"/", 0), 0u) << Utf16ToUtf8(path);
            relative.push_back(path.substr(root_.size()));
        }
        std::sort(relative.begin(), relative.end());
        return relative;
    }

    TemporaryDirectory tree_;
    std::u16string root_;
    // Zero lets a walk run to its end; the cancelling test uses a flag of its own set to 1.
    CancelFlag cancelFlag_{0};
};

// CollectFiles takes the given directory off each path and sorts the result itself, so the list is
// compared as it stands, without Relative. With "*.txt" the file docs/d.txt is missing although
// its own name matches, because its directory was never entered.
TEST_F(FileTreeTest, CollectFilesShortensAndSorts) {
    struct Case {
        const char* name;
        bool recurse;
        std::u16string mask;
        std::vector<std::u16string> expected;
    };
    const Case cases[] = {
        {"directly in the directory", false, u"", {u"/a.txt", u"/b.TXT", u"/c.doc", u"/noext"}},
        {"everything below",
         true,
         u"",
         {u"/a.txt", u"/b.TXT", u"/c.doc", u"/docs/d.txt", u"/docs/deep/e.txt", u"/noext", u"/sub.txt/f.txt",
          u"/sub.txt/g.doc"}},
        // The mask also chooses the subdirectories walked: "docs" does not match *.txt, "sub.txt" does.
        {"mask picks the subdirectories too", true, u"*.txt", {u"/a.txt", u"/b.TXT", u"/sub.txt/f.txt"}},
        {"all with *.*", true, u"*.*",
         {u"/a.txt", u"/b.TXT", u"/c.doc", u"/docs/d.txt", u"/docs/deep/e.txt", u"/noext", u"/sub.txt/f.txt",
          u"/sub.txt/g.doc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::u16string> files;
        CollectFiles(cancelFlag_, root_, files, c.recurse, c.mask);
        EXPECT_EQ(files, c.expected);
    }
}

// Unlike CollectFiles, this one leaves the paths whole and does not sort them into the existing
// list: the old entry stays first. The two new ones pass through Relative because their order
// depends on the file system.
TEST_F(FileTreeTest, CollectFilePathsKeepsFullPaths) {
    std::vector<std::u16string> files{u"/already/there"};
    CollectFilePaths(cancelFlag_, root_ + u"/docs", files, true, u"");
    ASSERT_EQ(files.size(), 3u);  // the list is not emptied first
    EXPECT_EQ(files[0], u"/already/there");
    EXPECT_EQ(Relative({files[1], files[2]}), (std::vector<std::u16string>{u"/docs/d.txt", u"/docs/deep/e.txt"}));
}

// A listed directory is walked, while a listed file is taken if it exists and its lower-case
// extension equals that of the mask: b.TXT gives ".txt", the same as "*.txt", and c.doc does not.
TEST_F(FileTreeTest, PathListOfDirectoriesAndFiles) {
    struct Case {
        const char* name;
        std::u16string list;
        std::u16string mask;
        std::vector<std::u16string> expected;
    };
    // Paths are quoted since only quotes separate the entries of a list; an unquoted text would
    // count as one path.
    const std::u16string q = u"\"";
    const Case cases[] = {
        {"two directories", q + root_ + u"/docs" + q + u" " + q + root_ + u"/sub.txt" + q, u"",
         {u"/docs/d.txt", u"/sub.txt/f.txt", u"/sub.txt/g.doc"}},
        {"listed files, mask by lower-case extension",
         q + root_ + u"/b.TXT" + q + u" " + q + root_ + u"/c.doc" + q, u"*.txt", {u"/b.TXT"}},
        {"listed files, no mask", q + root_ + u"/b.TXT" + q + u" " + q + root_ + u"/c.doc" + q, u"",
         {u"/b.TXT", u"/c.doc"}},
        // "*.*" has the extension ".*", which no listed file has; listed directories are still walked.
        {"explicit *.*", q + root_ + u"/a.txt" + q + u" " + q + root_ + u"/docs" + q, u"*.*", {u"/docs/d.txt"}},
        {"missing file and a lone space", q + root_ + u"/missing.txt" + q + u" " + q + root_ + u"/a.txt" + q, u"",
         {u"/a.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::u16string> files;
        // Recursion is off, so rows that walk docs expect d.txt but not deep/e.txt.
        CollectFilePaths(cancelFlag_, c.list, files, false, c.mask);
        EXPECT_EQ(Relative(files), c.expected);
    }
}

// CollectFiles adds to the list and then cuts the length of the given path from each string in it,
// including those present before the call. "short" has 5 units, fewer than the path, so it must
// end up empty rather than be cut out of range.
TEST_F(FileTreeTest, ShorteningClampsAtShortStrings) {
    std::vector<std::u16string> files{u"short"};
    CollectFiles(cancelFlag_, root_ + u"/a.txt", files, false, u"");
    EXPECT_EQ(files, (std::vector<std::u16string>{u"", u""}));  // a listed file loses all of itself
}

// The flag is set before the call, so no second thread is needed. The first check is an upper
// bound because the first entry met may be a file, which adds one path, or a directory.
TEST_F(FileTreeTest, CancelStopsAfterTheCurrentEntry) {
    CancelFlag cancelled{1};
    std::vector<std::u16string> files;
    CollectDirectoryFiles(cancelled, files, true, root_, u"");
    EXPECT_LE(files.size(), 1u);  // at most the entry being looked at
    files.clear();
    CollectFilePaths(cancelled, root_, files, true, u"");
    EXPECT_TRUE(files.empty());  // checked before each path of the list
}

// The link docs/loop leads back to the root; a walk that entered it would find the same files
// again below it. The 8 is the number of files made in SetUp, so the link itself must not be
// listed either.
TEST_F(FileTreeTest, LinkCyclesAreNotFollowed) {
    std::filesystem::create_directory_symlink(tree_.Path() / "root", tree_.Path() / "root" / "docs" / "loop");
    std::vector<std::u16string> files;
    CollectDirectoryFiles(cancelFlag_, files, true, root_, u"");
    EXPECT_EQ(files.size(), 8u);
}

TEST_F(FileTreeTest, NamesThatAreNotUtf8ComeBackAsTheyAre) {
    const std::string latin1 = "caf\xE9.txt";
    const std::string shiftJis = "\x83\x65\x83\x58\x83\x67.txt";  // テスト.txt
    tree_.Write("root/docs/" + latin1, "x");
    tree_.Write("root/docs/" + shiftJis, "x");
    const std::u16string docs = root_ + u"/docs";

    std::vector<std::u16string> files;
    // The mask has to match names holding escaped units as well, so both odd names are expected
    // next to d.txt.
    CollectFilePaths(cancelFlag_, docs, files, false, u"*.txt");
    std::vector<std::string> names;
    for (const auto& file : files) {
        EXPECT_TRUE(FileExists(file)) << Utf16ToUtf8(file);
        names.push_back(Utf16ToPath(FileNameOf(file)).native());
    }
    // Byte strings compare as unsigned values, which puts 0x83 after "d". In the UTF-16 list below
    // the escaped unit 0xDC83 also comes last, so both expectations have the same order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{latin1, "d.txt", shiftJis}));

    files.clear();
    CollectFiles(cancelFlag_, docs, files, false, u"");
    EXPECT_EQ(files, (std::vector<std::u16string>{u"/" + PathBytesToUtf16(latin1), u"/d.txt",
                                                  u"/" + PathBytesToUtf16(shiftJis)}));

    // The listed-file branch and a directory whose own name is not UTF-8.
    tree_.Write("root/" + shiftJis + ".d/inner.txt", "x");
    files.clear();
    const std::u16string q = u"\"";
    // Entries are taken in the order of the list, and the listed directory holds a single file, so
    // the indexes below are fixed without sorting.
    CollectFilePaths(cancelFlag_, q + docs + u"/" + PathBytesToUtf16(latin1) + q + u" " + q + root_ + u"/" +
                                      PathBytesToUtf16(shiftJis + ".d") + q,
                     files, false, u"");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Utf16ToPath(files[0]), tree_.Path() / "root" / "docs" / latin1);
    EXPECT_EQ(Utf16ToPath(files[1]), tree_.Path() / "root" / (shiftJis + ".d") / "inner.txt");
}

TEST_F(FileTreeTest, ReadErrorPartWayThroughADirectoryEndsOnlyThatDirectory) {
    // More names than one read returns, so that the failing second read loses some.
    constexpr int BigCount = 1000;
    // Each name is 105 to 107 bytes long, so the thousand names come to more than 100,000 bytes.
    for (int i = 0; i < BigCount; ++i) {
        tree_.Write("root/big/" + std::to_string(i) + std::string(100, 'n') + ".txt", "x");
    }
    const std::u16string big = root_ + u"/big";
    // The "/" at the end of the prefix keeps a sibling whose name merely begins with "big" from
    // counting.
    const auto inBig = [&](const std::u16string& file) { return file.starts_with(big + u"/"); };
    const auto bigFiles = [&](const std::vector<std::u16string>& files) {
        return std::count_if(files.begin(), files.end(), inBig);
    };

    std::vector<std::u16string> files;
    auto run = testing::RunWithDirectoryReadFailingPartWay(Utf16ToPath(big), [&] {
        CollectFilePaths(cancelFlag_, root_, files, true, u"");
    });
    // Where the filter cannot be installed no read fails, and the checks below would have nothing
    // to show, so the test is skipped instead of failed.
    if (!run.available) GTEST_SKIP() << "this system refuses seccomp filters";
    EXPECT_FALSE(run.thrown) << "the walk threw";
    // What was read before the error is kept, and the rest of the tree is walked all the same.
    EXPECT_GT(bigFiles(files), 0);
    // Fewer than all files proves that the error really struck; together with the check for more
    // than none it places the failure part way through.
    EXPECT_LT(bigFiles(files), BigCount);
    // remove_if moves the paths outside big to the front and returns their end. What it leaves
    // behind that point is unspecified, so the counts above must come first and files must be
    // cleared before it is used again.
    const std::vector<std::u16string> rest(files.begin(), std::remove_if(files.begin(), files.end(), inBig));
    EXPECT_EQ(Relative(rest), (std::vector<std::u16string>{u"/a.txt", u"/b.TXT", u"/c.doc", u"/docs/d.txt",
                                                           u"/docs/deep/e.txt", u"/noext", u"/sub.txt/f.txt",
                                                           u"/sub.txt/g.doc"}));

    // The directory named in the list itself.
    files.clear();
    // Here the failing directory is the one asked for, not one met on the way. The partial result
    // must still be shortened and sorted like a full one.
    run = testing::RunWithDirectoryReadFailingPartWay(Utf16ToPath(big),
                                                      [&] { CollectFiles(cancelFlag_, big, files, false, u""); });
    EXPECT_FALSE(run.thrown) << "the walk threw";
    EXPECT_GT(files.size(), 0u);
    EXPECT_LT(files.size(), static_cast<std::size_t>(BigCount));
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
}

// The two tests exclude each other: a directory is no file and a file is no directory. A final "/"
// does not disturb DirectoryExists, and an empty path is neither.
TEST_F(FileTreeTest, ExistenceTests) {
    EXPECT_TRUE(FileExists(root_ + u"/a.txt"));
    EXPECT_FALSE(FileExists(root_));
    EXPECT_FALSE(FileExists(root_ + u"/missing"));
    EXPECT_FALSE(FileExists(u""));
    EXPECT_TRUE(DirectoryExists(root_));
    EXPECT_TRUE(DirectoryExists(root_ + u"/"));
    EXPECT_FALSE(DirectoryExists(root_ + u"/a.txt"));
    EXPECT_FALSE(DirectoryExists(u""));

    // No 260-unit limit: a file at a path of several hundred units exists.
    std::string longRelative = "root";
    // Six parts of 61 characters each, "/" included, give 366 besides the root, while each single
    // name stays far below the usual limit of 255.
    for (int i = 0; i < 6; ++i) longRelative += "/" + std::string(60, static_cast<char>('k' + i));
    const auto longFile = tree_.Write(longRelative + "/file.txt", "x");
    // Guards the premise: with a shorter path the next check would pass without testing the limit.
    ASSERT_GT(longFile.native().size(), 300u);
    EXPECT_TRUE(FileExists(PathToUtf16(longFile)));
}

// The list is overwritten with the answer. The first path's directory does not exist and is passed
// over, the second gives the root, and the third, though it would also do, comes too late. When no
// directory exists the list keeps its text.
TEST_F(FileTreeTest, DirectoryFromPathList) {
    std::u16string list = u"\"/no/such/dir/x.txt\" \"" + root_ + u"/a.txt\" \"" + root_ + u"/docs/d.txt\"";
    DirectoryFromPathList(list);
    EXPECT_EQ(list, root_ + u"/");  // the first qualifying directory, with its final "/"

    std::u16string none = u"\"/no/such/dir/x.txt\" \"/no/such/y.txt\"";
    const std::u16string before = none;
    DirectoryFromPathList(none);
    EXPECT_EQ(none, before);
}

TEST_F(FileTreeTest, DeletePathRemovesFilesAndTreesAndReportsFailures) {
    // The recorder is handed to no call, so it has to be alive before the first deletion to
    // receive messages.
    RecordingUserInterface userInterface;
    EXPECT_TRUE(DeletePath(root_ + u"/a.txt"));
    EXPECT_FALSE(FileExists(root_ + u"/a.txt"));

    // A link is removed itself; its target survives.
    std::filesystem::create_directory_symlink(tree_.Path() / "root" / "docs", tree_.Path() / "link");
    EXPECT_TRUE(DeletePath(PathToUtf16(tree_.Path() / "link")));
    EXPECT_TRUE(FileExists(root_ + u"/docs/d.txt"));

    EXPECT_TRUE(DeletePath(root_));
    EXPECT_FALSE(DirectoryExists(root_));
    EXPECT_TRUE(userInterface.messages.empty());

    // Deleting the same tree again must fail, since nothing is there any more. Only the start of
    // the message is compared, which leaves room for a reason after it.
    EXPECT_FALSE(DeletePath(root_));
    ASSERT_EQ(userInterface.messages.size(), 1u);
    EXPECT_EQ(userInterface.messages[0].rfind(root_ + u" を削除できませんでした。", 0), 0u);

    userInterface.messages.clear();
    EXPECT_FALSE(DeletePath(u""));
    EXPECT_EQ(userInterface.messages.size(), 1u);
}

// The check relies on the name of the built test program, so renaming that program means changing
// the text here.
TEST(ProgramPaths, ModulePathIsThisTestProgram) {
    const std::u16string path = ModulePath();
    EXPECT_TRUE(FileExists(path));
    EXPECT_NE(path.find(u"util_tests"), std::u16string::npos);
}

// TempFilePath only makes up a name and creates no file, so the caller has to create it. Two calls
// in a row must still differ.
TEST(ProgramPaths, TempFilePathIsFreshAndInsideTheTemporaryDirectory) {
    const std::u16string first = TempFilePath();
    const std::u16string second = TempFilePath();
    EXPECT_NE(first, second);
    EXPECT_FALSE(FileExists(first));
    EXPECT_EQ(first.find(u"//"), std::u16string::npos);
    std::u16string temporary = PathToUtf16(std::filesystem::temp_directory_path());
    // The system may report its directory with or without a final "/". Taking one off and adding
    // it back below makes "/tmp" and "/tmp/" both expect "/tmp/".
    if (!temporary.empty() && temporary.back() == u'/') temporary.pop_back();
    EXPECT_EQ(DirectoryOf(first), temporary + u"/");
}

// GoogleTest builds a new fixture object for each test, so each starts with an empty directory and
// no recorded messages.
class Utf16FileTest : public ::testing::Test {
protected:
    TemporaryDirectory directory_;
    RecordingUserInterface userInterface_;
};

TEST_F(Utf16FileTest, ReadsUpToTheFirstNul) {
    // The length 5 is needed because a string made from the bare literal would end at the NUL and
    // never put "cd" into the file.
    const auto path = directory_.Write("t.txt", Utf16LeBytes(std::u16string(u"ab\0cd", 5)));
    std::u16string text = u"old";
    EXPECT_TRUE(LoadUtf16File(PathToUtf16(path), text));
    EXPECT_EQ(text, u"ab");
    // The file has 7 bytes: 2 for the mark, 4 for the two characters and one left over, which
    // cannot form a unit and is dropped without an error.
    const auto odd = directory_.Write("odd.txt", Utf16LeBytes(u"日本") + "x");
    EXPECT_TRUE(LoadUtf16File(PathToUtf16(odd), text));
    EXPECT_EQ(text, u"日本");
    EXPECT_TRUE(userInterface_.messages.empty());
    // A busy state that was entered during a load must have been left again.
    EXPECT_EQ(userInterface_.busyDepth, 0);
}

TEST_F(Utf16FileTest, RefusedFilesLeaveTheTextAlone) {
    const std::u16string missing = PathToUtf16(directory_.Path() / "missing.txt");
    struct Case {
        std::u16string path;
        std::u16string message;
    };
    // The UTF-8 mark is written as a separate literal because "a" and "b" are hex digits and would
    // be read into the last escape. A directory gives the same message as a missing file.
    const Case cases[] = {
        {PathToUtf16(directory_.Write("plain.txt", "ab")), u"BOM付きUTF16LEで保存し直してください。"},
        {PathToUtf16(directory_.Write("utf8.txt", "\xEF\xBB\xBF" "ab")), u"BOM付きUTF16LEで保存し直してください。"},
        {missing, missing + u" を開けませんでした。"},
        {PathToUtf16(directory_.Path()), PathToUtf16(directory_.Path()) + u" を開けませんでした。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.path));
        // Cleared for each row, so that comparing the whole vector demands exactly one message.
        userInterface_.messages.clear();
        std::u16string text = u"unchanged";
        EXPECT_FALSE(LoadUtf16File(c.path, text));
        EXPECT_EQ(text, u"unchanged");
        EXPECT_EQ(userInterface_.messages, std::vector<std::u16string>{c.message});
    }
}

}  // namespace
}  // namespace kelvora
