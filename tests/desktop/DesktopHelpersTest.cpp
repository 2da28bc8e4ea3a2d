/*
 * Checks the parts of the desktop program that need no window: placing a window on the screen,
 * feeding text to a rich edit control, the history of a combo box, its storage in a profile and
 * the choice of files and folders. Combo contents are the thread through most of it: a text and
 * its earlier entries are pushed, saved, loaded and filled from a chooser. MemoryProfile and
 * ScriptedChooser implement the interfaces in memory, so tests can prepare answers and inspect
 * what was asked. The tests of the settings file let the store go out of scope before they look at
 * the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "desktop/ComboHistory.h"
#include "desktop/ComboProfile.h"
#include "desktop/FileChoice.h"
#include "desktop/IniProfile.h"
#include "desktop/RichEditStream.h"
#include "desktop/WindowPlacement.h"
#include "tests/util/UtilTestSupport.h"

namespace kelvora {
namespace {

// Rectangles are given as left, top, right, bottom, with right and bottom just outside, so the
// width is right minus left. A minimum of 0 asks for no enlarging.
struct PlacementCase {
    const char* what;
    ScreenRect window;
    std::uint32_t minWidth, minHeight;
    ScreenRect screen;
    ScreenRect expected;
};

// Enlarging comes first and the overlap test second. The window from -300 to -250 grows to 400
// wide, so its right edge becomes 100, it reaches the screen and stays; tested before growing, it
// would have been moved. A window without overlap moves to the screen's origin with its size: 5000
// to 5400 becomes 0 to 400. The last row is 4294967295 wide, more than a signed 32-bit number
// holds, so the width needs a wider or unsigned calculation.
const PlacementCase PlacementCases[] = {
    {"off screen goes to the origin, size kept", {5000, 5000, 5400, 5300}, 0, 0, {0, 0, 1920, 1080}, {0, 0, 400, 300}},
    {"on screen stays", {100, 50, 500, 350}, 0, 0, {0, 0, 1920, 1080}, {100, 50, 500, 350}},
    {"narrow is widened to the right, left edge stays", {100, 50, 150, 350}, 300, 200, {0, 0, 1920, 1080},
     {100, 50, 400, 350}},
    {"short is made taller downwards", {100, 50, 500, 60}, 0, 200, {0, 0, 1920, 1080}, {100, 50, 500, 250}},
    {"a reversed rectangle counts as too narrow", {500, 50, 100, 350}, 300, 0, {0, 0, 1920, 1080},
     {500, 50, 800, 350}},
    // A monitor left of the primary one gives the virtual desktop a negative origin.
    {"on a monitor left of the primary one stays", {-1500, 100, -1100, 400}, 0, 0, {-1920, 0, 1920, 1080},
     {-1500, 100, -1100, 400}},
    {"off a desktop with negative origin goes to that origin", {-5000, 100, -4600, 400}, 0, 0,
     {-1920, 0, 1920, 1080}, {-1920, 0, -1520, 300}},
    {"widening brings a window onto the screen", {-300, 10, -250, 110}, 400, 0, {0, 0, 1920, 1080},
     {-300, 10, 100, 110}},
    {"touching the edge is not overlapping", {1920, 0, 2320, 300}, 0, 0, {0, 0, 1920, 1080}, {0, 0, 400, 300}},
    {"edges far apart do not wrap", {INT32_MIN, 0, INT32_MAX, 300}, 0, 0, {0, 0, 1920, 1080},
     {INT32_MIN, 0, INT32_MAX, 300}},
};

TEST(WindowPlacement, PlacesAsTheTableSays) {
    for (const auto& c : PlacementCases) {
        SCOPED_TRACE(c.what);
        const ScreenRect placed = PlaceWindowOnScreen(c.window, c.minWidth, c.minHeight, c.screen);
        // The four edges are printed with a failure, so that the wrong one can be seen at once.
        EXPECT_EQ(placed, c.expected) << placed.left << ',' << placed.top << ',' << placed.right << ',' << placed.bottom;
    }
}

// Left and top belong to the rectangle, right and bottom do not: 9 is inside and 10 is outside. It
// follows that a rectangle of no size contains nothing, not even its own corner.
TEST(WindowPlacement, RightAndBottomEdgesAreOutside) {
    const ScreenRect rect{-10, -10, 10, 10};
    EXPECT_TRUE(IsPointInRect(rect, {-10, -10}));
    EXPECT_TRUE(IsPointInRect(rect, {9, 9}));
    EXPECT_FALSE(IsPointInRect(rect, {10, 0}));
    EXPECT_FALSE(IsPointInRect(rect, {0, 10}));
    EXPECT_FALSE(IsPointInRect({5, 5, 5, 5}, {5, 5}));
}

TEST(RichEditStream, HandsOutWholeUnitsPerCall) {
    // "日本語テキスト" with a surrogate pair: the stream cuts by code units and keeps every one.
    const std::u16string text = u"日本語テキスト\U00020B9F end";
    struct Case { std::int32_t bufferSize; std::size_t calls; };
    // Sizes are in bytes and a unit takes two. Both 7 and 6 bytes hold three units, so 13 units
    // need (13 + 2) / 3 = 5 calls. With 2 bytes the surrogate pair is split over two calls, which
    // does no harm because the units are joined again in order.
    const Case cases[] = {{4096, 1}, {2, text.size()}, {7, (text.size() + 2) / 3}, {6, (text.size() + 2) / 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bufferSize);
        std::size_t calls = 0;
        EXPECT_EQ(StreamThroughBuffer(text, c.bufferSize, &calls), text);
        EXPECT_EQ(calls, c.calls);
    }
}

// Seven bytes hold three units, so 6 bytes are written, 4 of the 7 units remain and next moves on
// by 3. The source keeps this position between calls, which is how the following call knows where
// to go on.
TEST(RichEditStream, OddBufferLeavesItsLastByteUnused) {
    const std::u16string text = u"abcdefg";
    StreamSource source{text.data(), text.size()};
    std::uint8_t buffer[7];
    // The filling makes a write to the last byte visible.
    std::fill(std::begin(buffer), std::end(buffer), std::uint8_t{0xEE});
    // Starts at a value no call reports, so a call that leaves it alone is noticed.
    std::int32_t written = -1;
    EXPECT_EQ(RichEditStreamSource(source, buffer, 7, written), 0);
    EXPECT_EQ(written, 6);
    EXPECT_EQ(buffer[6], 0xEE);
    EXPECT_EQ(source.remaining, 4u);
    EXPECT_EQ(source.next, text.data() + 3);
    // The end of the text: zero bytes, still no error.
    StreamSource empty{text.data(), 0};
    // written still holds 6 from the call before, so the function has to set it to 0 itself; the
    // zero count is what marks the end.
    EXPECT_EQ(RichEditStreamSource(empty, buffer, 7, written), 0);
    EXPECT_EQ(written, 0);
}

// A push puts the combo's old text at the top of the list and makes the pushed text the current
// one, without listing it. A text already in the list moves instead of appearing twice: with b
// current and a, b, c listed, pushing d gives b, a, c. An empty old text is listed like any other.
TEST(ComboHistory, PushGathersDistinctTexts) {
    struct Case { const char* what; ComboContents before; std::u16string pushed; ComboContents after; };
    const Case cases[] = {
        {"x once, z only the text", {u"x", {u"x", u"y"}}, u"z", {u"z", {u"x", u"y"}}},
        {"an empty combo gets one empty item", {u"", {}}, u"", {u"", {u""}}},
        {"the current text goes to the top", {u"b", {u"a", u"b", u"c"}}, u"d", {u"d", {u"b", u"a", u"c"}}},
        {"a pushed text already listed stays once", {u"a", {u"b"}}, u"b", {u"b", {u"a", u"b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because the push changes the combo in place and the table is constant.
        ComboContents combo = c.before;
        PushComboHistory(combo, c.pushed);
        EXPECT_EQ(combo.text, c.after.text);
        EXPECT_EQ(combo.items, c.after.items);
    }
}

// Profile store held in a map. The map is public so that tests can look at single entries or fill
// in a profile that the save function would not produce.
class MemoryProfile : public ProfileStore {
public:
    // An absent entry reads as empty text. Loading a combo relies on this to find the end of the
    // numbered items.
    std::u16string ReadEntry(std::u16string_view section, std::u16string_view entry) override {
        auto found = entries.find(Key(section, entry));
        return found == entries.end() ? std::u16string() : found->second;
    }
    void WriteEntry(std::u16string_view section, std::u16string_view entry, std::u16string_view value) override {
        entries[Key(section, entry)] = std::u16string(value);
    }
    void RemoveEntry(std::u16string_view section, std::u16string_view entry) override { entries.erase(Key(section, entry)); }
    // Section and entry form one key with a slash between, so item 0 of "search" is found under
    // "search/0".
    static std::u16string Key(std::u16string_view section, std::u16string_view entry) {
        return std::u16string(section) + u"/" + std::u16string(entry);
    }
    std::map<std::u16string, std::u16string> entries;
};

// Items are numbered from 0, like the entries they are saved under, so a wrong position shows in
// the text.
ComboContents NumberedCombo(int count) {
    ComboContents combo{u"検索語", {}};
    for (int i = 0; i < count; ++i) combo.items.push_back(u"item " + Utf8ToUtf16(std::to_string(i)));
    return combo;
}

// Of 25 items the first twenty are kept, under the entries 0 to 19. The quotes are added on saving
// and taken off on loading, so the loaded texts have none.
TEST(ComboProfile, SavesQuotedTextAndAtMostTwentyItems) {
    MemoryProfile profile;
    SaveComboToProfile(profile, u"search", NumberedCombo(25));
    EXPECT_EQ(profile.entries[u"search/EditControl"], u"\"検索語\"");
    EXPECT_EQ(profile.entries[u"search/0"], u"\"item 0\"");
    EXPECT_EQ(profile.entries[u"search/19"], u"\"item 19\"");
    // count() is used because operator[] would create the missing entry by looking for it.
    EXPECT_EQ(profile.entries.count(u"search/20"), 0u);
    ComboContents loaded;
    LoadComboFromProfile(profile, u"search", loaded);
    EXPECT_EQ(loaded.text, u"検索語");
    // back() needs an item to be there, so a wrong size stops the test first.
    ASSERT_EQ(loaded.items.size(), 20u);
    EXPECT_EQ(loaded.items.back(), u"item 19");
}

// Loading reads from 0 up to the first empty entry. If the second save left the old entries 5 to 9
// in place, they would follow the new items, so saving has to remove what lies beyond the new
// list.
TEST(ComboProfile, ShorterListDoesNotBringBackTheOldTail) {
    MemoryProfile profile;
    SaveComboToProfile(profile, u"search", NumberedCombo(10));
    SaveComboToProfile(profile, u"search", NumberedCombo(5));
    EXPECT_EQ(profile.entries.count(u"search/5"), 0u);
    ComboContents loaded;
    LoadComboFromProfile(profile, u"search", loaded);
    EXPECT_EQ(loaded.items, NumberedCombo(5).items);
}

TEST(ComboProfile, EmptyItemIsNotSavedAndEmptyEntryEndsLoading) {
    MemoryProfile profile;
    // The empty item is skipped without using up a number, so b is stored under 1. A gap there
    // would end the loading after a.
    SaveComboToProfile(profile, u"s", {u"", {u"a", u"", u"b"}});
    ComboContents loaded;
    LoadComboFromProfile(profile, u"s", loaded);
    EXPECT_EQ(loaded.text, u"");
    EXPECT_EQ(loaded.items, (std::vector<std::u16string>{u"a", u"b"}));

    // A profile written elsewhere with two quotes as an item: loading stops there.
    MemoryProfile written;
    // Entry 1 is empty once its quotes are taken off, so entry 2 is not reached although it holds
    // a text.
    written.entries = {{u"s/0", u"\"a\""}, {u"s/1", u"\"\""}, {u"s/2", u"\"b\""}};
    ComboContents partial;
    LoadComboFromProfile(written, u"s", partial);
    EXPECT_EQ(partial.items, (std::vector<std::u16string>{u"a"}));
}

// Binary mode keeps the line ends as they are, so the comparison covers every byte. A file that
// cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary and closes at the end of the statement, so the bytes are in the file
// when the function returns.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(IniProfile, KeepsEveryOtherLineAsItWas) {
    testing::TemporaryDirectory folder;
    const auto path = folder.Path() / "kelvora.ini";
    // A value with a comma, comments, odd spacing: a settings writer that parses and re-formats
    // the whole file would change them (a comma list became "a, b").
    const std::string before = "; my settings\n[segmentation]\ndump_path = /home/me/a,b.txt\n\n"
                               "[search]\n# hand-written\nEditControl=\"old\"\n  extra =  kept  \n";
    WriteFile(path, before);
    {
        // The inner block ends the life of this store before the file is read back.
        IniProfileStore profile(path);
        EXPECT_EQ(profile.ReadEntry(u"segmentation", u"dump_path"), u"/home/me/a,b.txt");
        SaveComboToProfile(profile, u"search", {u"検索語", {u"a", u"b"}});
        // The file has no such section yet, so it has to be added at the end.
        SaveComboToProfile(profile, u"replace", {u"x", {}});
    }
    // Only the EditControl line changes, and it takes the store's own spacing around the equals
    // sign. New items go to the end of their section, after the "extra" line, and the new section
    // follows after a blank line.
    EXPECT_EQ(ReadFile(path), "; my settings\n[segmentation]\ndump_path = /home/me/a,b.txt\n\n"
                              "[search]\n# hand-written\nEditControl = \"検索語\"\n  extra =  kept  \n"
                              "0 = \"a\"\n1 = \"b\"\n\n[replace]\nEditControl = \"x\"\n");
    // A second store has to take everything from the file, so this shows that what was written can
    // also be read.
    IniProfileStore reread(path);
    ComboContents loaded;
    LoadComboFromProfile(reread, u"search", loaded);
    EXPECT_EQ(loaded.text, u"検索語");
    EXPECT_EQ(loaded.items, (std::vector<std::u16string>{u"a", u"b"}));
}

// Three stores in turn work on one path: the first has nothing it can save, the second creates the
// file, the third writes the value that is already there.
TEST(IniProfile, MissingFileIsCreatedAndUnchangedFileIsNotWritten) {
    testing::TemporaryDirectory folder;
    const auto path = folder.Path() / "new" / "kelvora.ini";
    {
        IniProfileStore profile(path);
        // Reading from a missing file gives empty text and must not create the file.
        EXPECT_EQ(profile.ReadEntry(u"s", u"EditControl"), u"");
        profile.WriteEntry(u"s", u"EditControl", u"\"two\nlines\"");  // cannot be one line: not written
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    {
        // The folder "new" does not exist either, so writing has to create it along with the file.
        IniProfileStore profile(path);
        profile.WriteEntry(u"s", u"EditControl", u"\"v\"");
    }
    EXPECT_EQ(ReadFile(path), "[s]\nEditControl = \"v\"\n");
    const auto written = std::filesystem::last_write_time(path);
    {
        IniProfileStore profile(path);
        profile.WriteEntry(u"s", u"EditControl", u"\"v\"");
    }
    // The same value changes nothing, so the file keeps its time. A rewrite with equal contents
    // would have set a new one.
    EXPECT_EQ(std::filesystem::last_write_time(path), written);
}

// Gives the answers a test has put in and records how it was asked. An answer left unset means
// that the user cancelled.
class ScriptedChooser : public FileChooser {
public:
    std::optional<std::vector<std::u16string>> ChooseFiles(std::u16string_view title, std::u16string_view initialFolder,
                                                           bool allowMany) override {
        // The arguments are views, so they are copied into strings that are still valid after the
        // call.
        askedTitle = title;
        askedFolder = initialFolder;
        askedMany = allowMany;
        return files;
    }
    std::optional<std::u16string> ChooseFolder(std::u16string_view title, std::u16string_view initialFolder) override {
        askedTitle = title;
        askedFolder = initialFolder;
        return folder;
    }
    std::optional<std::vector<std::u16string>> files;
    std::optional<std::u16string> folder;
    std::u16string askedTitle, askedFolder;
    bool askedMany = false;
};

// allowMany decides on the quotes, not the number of paths: a single path is quoted too when
// several could have been chosen.
TEST(FileChoice, QuotesPathsOnlyWhenManyMayBeChosen) {
    struct Case { std::vector<std::u16string> paths; bool allowMany; std::u16string text; };
    const Case cases[] = {
        {{u"/data/a.txt", u"/data/b.txt"}, true, u"\"/data/a.txt\" \"/data/b.txt\""},
        {{u"/data/a.txt"}, true, u"\"/data/a.txt\""},
        {{u"/data/a.txt"}, false, u"/data/a.txt"},
        // A name holding a double quote keeps it: stripping it would name another file.
        {{u"/data/say \"hi\".txt"}, false, u"/data/say \"hi\".txt"},
        {{u"/データ/文書 1.txt"}, true, u"\"/データ/文書 1.txt\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        EXPECT_EQ(FileChoiceText(c.paths, c.allowMany), c.text);
    }
}

TEST(FileChoice, StartsInTheFolderOfTheFirstExistingPathAndPushesTheChoice) {
    testing::TemporaryDirectory folder;
    const std::u16string dir = PathToUtf16(folder.Path());
    // b.txt itself is not created; its folder exists, and that is enough. The first path is passed
    // over because its folder does not exist.
    ComboContents combo{u"\"/no/such/a.txt\" \"" + dir + u"/b.txt\"", {}};
    ScriptedChooser chooser;
    chooser.files = std::vector<std::u16string>{dir + u"/c.txt", dir + u"/d.txt"};
    // The folder is handed to the chooser with a slash at its end. The chosen files become the new
    // text, and the old text moves into the list as its one item.
    SelectFilesIntoCombo(combo, true, chooser);
    EXPECT_EQ(chooser.askedTitle, SelectFilesTitle);
    EXPECT_EQ(chooser.askedFolder, dir + u"/");
    EXPECT_TRUE(chooser.askedMany);
    EXPECT_EQ(combo.text, u"\"" + dir + u"/c.txt\" \"" + dir + u"/d.txt\"");
    ASSERT_EQ(combo.items.size(), 1u);

    // No existing folder: the text itself is the starting point. Cancelling changes nothing.
    ComboContents unknown{u"/no/such/x.txt", {u"old"}};
    // An unset optional is the cancelled dialog. The chooser is still asked, so the starting point
    // can be checked even here.
    chooser.files.reset();
    SelectFilesIntoCombo(unknown, false, chooser);
    EXPECT_EQ(chooser.askedFolder, u"/no/such/x.txt");
    EXPECT_EQ(unknown.text, u"/no/such/x.txt");
    EXPECT_EQ(unknown.items, std::vector<std::u16string>{u"old"});
}

TEST(FileChoice, FolderWithoutPathIsReportedAndChangesNothing) {
    // The recorder is not passed to the function, yet the message arrives in it, so it has to
    // exist before the call.
    testing::RecordingUserInterface ui;
    ComboContents combo{u"before", {}};
    ScriptedChooser chooser;
    // An empty path is not the same as cancelling: a folder was chosen, but it has no path to put
    // into the combo, so a message is shown.
    chooser.folder = u"";
    SelectFolderIntoCombo(combo, chooser);
    EXPECT_EQ(chooser.askedTitle, SelectFolderTitle);
    EXPECT_EQ(ui.messages, std::vector<std::u16string>{NoFolderPathMessage});
    EXPECT_EQ(combo.text, u"before");
    EXPECT_TRUE(combo.items.empty());

    chooser.folder = u"/srv/テキスト";
    SelectFolderIntoCombo(combo, chooser);
    EXPECT_EQ(combo.text, u"/srv/テキスト");
    EXPECT_EQ(combo.items, std::vector<std::u16string>{u"before"});
    // Still the one message from the first call: a folder with a path is taken over without any.
    EXPECT_EQ(ui.messages.size(), 1u);
}

}  // namespace
}  // namespace kelvora
