/*
 * Exercises a dictionary that keeps its keys in a tree of UTF-16 code units and replaces,
 * annotates, counts, lists, loads and saves them. Replacement takes two steps: Segment marks where
 * matches start, and the Apply and Annotate calls then read those marks for the same text. The
 * entry list is likewise built on request, so RebuildEntryList comes before reading, sorting or
 * saving it. The file tests write real files and watch the user messages, and a final group shows
 * what is refused, what is joined and what survives saving and loading.
 */
#include "util/ReplacementDictionary.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "tests/util/UtilTestSupport.h"
#include "textfile/FileError.h"
#include "textfile/TextFile.h"
#include "base/Utf.h"

namespace kelvora {
namespace {

using testing::RecordingUserInterface;
using testing::TemporaryDirectory;
using testing::Utf16LeBytes;

using EntryMap = std::map<std::u16string, std::u16string>;

// Rebuilds the entry list first, which also undoes an earlier sort. The map makes comparisons
// independent of the order of the list, so tests about order use KeysInOrder instead.
EntryMap EntriesOf(ReplacementDictionary& dictionary) {
    dictionary.RebuildEntryList();
    EntryMap entries;
    for (const auto& entry : dictionary.Entries()) entries.emplace(entry.key, entry.value);
    return entries;
}

// Does not rebuild, so the caller must have done so; that is what lets it show the order left by a
// sort.
std::vector<std::u16string> KeysInOrder(const ReplacementDictionary& dictionary) {
    std::vector<std::u16string> keys;
    for (const auto& entry : dictionary.Entries()) keys.push_back(entry.key);
    return keys;
}

// At index 0 both "ab" and "abc" fit and the longer gives "Y"; matching resumes after it, at index
// 3, where "ab" gives "X". Each code unit has a slot, and only those where a match starts are set,
// here 0 and 3.
TEST(ReplacementDictionary, LongestKeyWinsAtEachStart) {
    ReplacementDictionary dictionary;
    dictionary.Insert(u"ab", u"X");
    dictionary.Insert(u"abc", u"Y");
    const std::u16string text = u"abcab";
    dictionary.Segment(text);
    EXPECT_EQ(dictionary.ApplyReplacements(text), u"YX");
    EXPECT_EQ(dictionary.AnnotateReplacements(text), u"abc[Y]ab[X]");
    // Must be an ASSERT, since the lines below index the slots.
    ASSERT_EQ(dictionary.Slots().size(), text.size());
    EXPECT_TRUE(dictionary.Slots()[0] && dictionary.Slots()[3]);
    EXPECT_FALSE(dictionary.Slots()[1] || dictionary.Slots()[2] || dictionary.Slots()[4]);
}

TEST(ReplacementDictionary, ReplacementTable) {
    struct Case {
        const char16_t* text;
        const char16_t* applied;
    };
    // Keys: "ab" X, "abc" Y, "b" Z, "日本" "にほん".
    const Case cases[] = {
        {u"", u""},
        {u"ab", u"X"},
        {u"abd", u"Xd"},      // the longer key fails at its last character: the shorter one stays
        {u"bab", u"ZX"},      // leftmost start wins
        {u"aab", u"aX"},
        {u"日本語", u"にほん語"},
        {u"a", u"a"},         // a prefix of a key is no match
    };
    // One dictionary serves all rows, so each Segment call also has to wipe the marks of the row
    // before it.
    ReplacementDictionary dictionary;
    dictionary.Insert(u"ab", u"X");
    dictionary.Insert(u"abc", u"Y");
    dictionary.Insert(u"b", u"Z");
    dictionary.Insert(u"日本", u"にほん");
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        dictionary.Segment(c.text);
        EXPECT_EQ(dictionary.ApplyReplacements(c.text), c.applied);
    }
}

// The marks belong to the text last segmented. After "abc" there are 3 slots, so texts of 2 or 4
// units do not fit and give an empty string instead of a wrong replacement. Callers therefore
// segment again whenever the text changes.
TEST(ReplacementDictionary, TextOfAnotherLengthGivesEmpty) {
    ReplacementDictionary dictionary;
    dictionary.Insert(u"a", u"b");
    dictionary.Segment(u"abc");
    EXPECT_EQ(dictionary.ApplyReplacements(u"ab"), u"");
    EXPECT_EQ(dictionary.AnnotateReplacements(u"abcd"), u"");
    ReplacementDictionary fresh;
    EXPECT_EQ(fresh.ApplyReplacements(u"x"), u"");  // never segmented
}

// A new value is compared with the TAB-separated pieces of the stored one and appended after "; "
// when none equals it. In the first row "A" becomes "A; B", which holds no TAB and is one piece,
// so the second "A" is appended again.
TEST(ReplacementDictionary, InsertJoinsDifferentValues) {
    struct Case {
        std::vector<std::u16string> values;
        std::u16string expected;
    };
    const Case cases[] = {
        {{u"A", u"B", u"A"}, u"A; B; A"},  // after a join the value is one piece: A no longer matches
        {{u"A", u"A"}, u"A"},
        {{u"A\tB", u"B"}, u"A\tB"},        // a piece between TABs matches
        {{u"A\t\tB", u""}, u"A\t\tB; "},   // empty pieces are dropped, so an empty value joins
        {{u"", u"C"}, u"C"},               // an empty value means no entry yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.expected));
        ReplacementDictionary dictionary;
        for (const auto& value : c.values) dictionary.Insert(u"key", value);
        const EntryMap entries = EntriesOf(dictionary);
        // The check comes first because at() throws for a key that is not there.
        ASSERT_EQ(entries.count(u"key"), 1u);
        EXPECT_EQ(entries.at(u"key"), c.expected);
    }
}

// Remove needs the key together with its complete present value. It clears the value but keeps the
// node, so a later Insert of the same key starts afresh instead of joining.
TEST(ReplacementDictionary, RemovedKeyIsGoneEverywhere) {
    ReplacementDictionary dictionary;
    dictionary.Insert(u"cat", u"猫");
    dictionary.Insert(u"dog", u"A");
    dictionary.Insert(u"dog", u"B");
    EXPECT_FALSE(dictionary.Remove(u"cat", u"犬"));  // another value: nothing changes
    EXPECT_FALSE(dictionary.Remove(u"ca", u"猫"));   // an inner node has no value to match
    EXPECT_FALSE(dictionary.Remove(u"cow", u"猫"));
    EXPECT_FALSE(dictionary.Remove(u"dog", u"A"));   // a joined value goes only as a whole
    EXPECT_TRUE(dictionary.Remove(u"dog", u"A; B"));
    EXPECT_TRUE(dictionary.Remove(u"cat", u"猫"));
    EXPECT_FALSE(dictionary.Remove(u"cat", u"猫"));  // already cleared

    const std::u16string text = u"cat dog";
    // With no values left nothing matches, and replacement hands back the text as it was.
    dictionary.Segment(text);
    EXPECT_EQ(dictionary.ApplyReplacements(text), text);
    EXPECT_EQ(dictionary.CountOccurrences(text), 0);
    EXPECT_TRUE(EntriesOf(dictionary).empty());
    dictionary.Insert(u"cat", u"ねこ");  // the node stays and takes a new value
    EXPECT_EQ(EntriesOf(dictionary).at(u"cat"), u"ねこ");
}

// A match counts only if the characters around it let it stand as a word. In the first row "cat's"
// and "cats" count and "catalog" does not. The rules differ by side: "-" is accepted before a word
// but not after it.
TEST(ReplacementDictionary, CountsKeysStandingAsWords) {
    struct Case {
        const char16_t* text;
        std::int32_t count;  // of "cat"
    };
    const Case cases[] = {
        {u"the cat's cats catalog", 2},
        {u"cat", 1},
        {u"xcat ", 0},
        {u"catx", 0},
        {u"\"cat\"", 1},
        {u"-cat.", 1},
        {u"a\ncat;", 1},
        {u"a\rcat", 0},   // CR may follow a word but not precede one
        {u"cat\r\n", 1},
        {u"cat-", 0},
    };
    ReplacementDictionary dictionary;
    dictionary.Insert(u"cat", u"猫");
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        // The return value is the number of different keys found, not of matches; how often each
        // occurs is read from Frequencies. For the first row that is 1 against 2.
        const std::int32_t distinct = dictionary.CountOccurrences(c.text);
        EXPECT_EQ(distinct, c.count > 0 ? 1 : 0);
        // An empty text of matches leaves the list empty, and front() on an empty vector is
        // undefined.
        const std::int32_t counted = dictionary.Frequencies().empty() ? 0 : dictionary.Frequencies().front().count;
        EXPECT_EQ(counted, c.count);
    }
}

// In "abcd" the longest match "abc" is followed by a letter and rejected, and neither "ab" nor "b"
// is counted in its place. The rest holds "ab" twice and "b" once, so two keys are returned and
// "abc" does not appear.
TEST(ReplacementDictionary, RejectedMatchHidesShorterKeysInside) {
    ReplacementDictionary dictionary;
    dictionary.Insert(u"ab", u"1");
    dictionary.Insert(u"abc", u"2");
    dictionary.Insert(u"b", u"3");
    EXPECT_EQ(dictionary.CountOccurrences(u"abcd ab b ab"), 2);
    ASSERT_EQ(dictionary.Frequencies().size(), 2u);
    EXPECT_EQ(dictionary.Frequencies()[0].key, u"ab");  // highest count first
    EXPECT_EQ(dictionary.Frequencies()[0].count, 2);
    EXPECT_EQ(dictionary.Frequencies()[1].key, u"b");
    EXPECT_EQ(dictionary.Frequencies()[1].count, 1);
    EXPECT_EQ(dictionary.CountOccurrences(u""), 0);  // the list is replaced, not added to
    EXPECT_TRUE(dictionary.Frequencies().empty());
}

// All siblings of a level come before any of their children, and the children of the last sibling
// come first. In the second tree the top level gives "a" and "b", then "bz" below "b", then "ax"
// below "a", then "abc" and "abd". The node for "ab" has no value and is passed over.
TEST(ReplacementDictionary, EntryListVisitsSiblingsBeforeChildren) {
    ReplacementDictionary dictionary;
    EXPECT_EQ(dictionary.EntryCount(), 0);
    for (const char16_t* key : {u"ab", u"ac", u"b"}) dictionary.Insert(key, u"v");
    dictionary.RebuildEntryList();
    EXPECT_EQ(KeysInOrder(dictionary), (std::vector<std::u16string>{u"b", u"ab", u"ac"}));

    ReplacementDictionary deeper;
    for (const char16_t* key : {u"abc", u"a", u"abd", u"ax", u"b", u"bz"}) deeper.Insert(key, u"v");
    deeper.RebuildEntryList();
    EXPECT_EQ(KeysInOrder(deeper), (std::vector<std::u16string>{u"a", u"b", u"bz", u"ax", u"abc", u"abd"}));
    EXPECT_EQ(deeper.EntryCount(), 6);
}

// Four letters and lengths of 1 to 6 make repeated keys and keys that begin other keys frequent,
// the shapes in which a walk could lose an entry.
TEST(ReplacementDictionary, EntryListHoldsEveryKeyOfRandomTries) {
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> length(1, 6);
    std::uniform_int_distribution<int> letter(0, 3);
    for (int round = 0; round < 50; ++round) {
        ReplacementDictionary dictionary;
        EntryMap expected;
        for (int i = 0; i < 40; ++i) {
            std::u16string key;
            for (int n = length(random); n > 0; --n) key.push_back(static_cast<char16_t>(u'a' + letter(random)));
            // The value follows from the key, so inserting a key twice brings the same value and
            // joins nothing. That keeps the dictionary equal to the map, whose emplace ignores the
            // second one.
            const std::u16string value = u"v" + key;
            dictionary.Insert(key, value);
            expected.emplace(key, value);
        }
        ASSERT_EQ(EntriesOf(dictionary), expected);
    }
}

// Both sorts rearrange the existing list, so it is built once and sorted twice. By value the order
// 0, 1, 2, 3 gives full-width a, "b", "a", "ab", which differs from the order by key.
TEST(ReplacementDictionary, SortsByKeyAndByValue) {
    ReplacementDictionary dictionary;
    dictionary.Insert(u"b", u"1");
    dictionary.Insert(u"ab", u"3");
    dictionary.Insert(u"a", u"2");
    dictionary.Insert(u"\uFF41", u"0");  // full-width a sorts by code unit, after ASCII
    dictionary.RebuildEntryList();
    dictionary.SortEntriesByKey();
    EXPECT_EQ(KeysInOrder(dictionary), (std::vector<std::u16string>{u"a", u"ab", u"b", u"\uFF41"}));
    dictionary.SortEntriesByValue();
    EXPECT_EQ(KeysInOrder(dictionary), (std::vector<std::u16string>{u"\uFF41", u"b", u"a", u"ab"}));
}

// The first key makes a chain 300,000 nodes deep, and the loop puts 20,000 siblings on the top
// level. Walking or destroying either with one nested call per node could overflow the stack;
// destruction is covered when the test ends.
TEST(ReplacementDictionary, VeryLongKeysAndWideLevelsDoNotExhaustTheStack) {
    ReplacementDictionary dictionary;
    dictionary.Insert(std::u16string(300000, u'a'), u"long");
    // The last value is 39967, within char16_t, so the counter cannot wrap round. The added "x"
    // gives each sibling a child of its own.
    for (char16_t c = 0x4E00; c < 0x4E00 + 20000; ++c) dictionary.Insert(std::u16string(1, c) + u"x", u"wide");
    dictionary.RebuildEntryList();
    EXPECT_EQ(dictionary.EntryCount(), 20001);
}

class DictionaryFileTest : public ::testing::Test {
protected:
    // Uses one file name for all calls, so each row of a table replaces the file of the row
    // before.
    std::filesystem::path WriteDictionary(const std::string& bytes) { return directory_.Write("dictionary.txt", bytes); }

    TemporaryDirectory directory_;
    RecordingUserInterface userInterface_;
};

// A key runs to the first TAB and its value to the next TAB or line end, where CR, LF and CR LF
// all end a line. Entries go in under the same joining rule as Insert, hence "A; B" for a repeated
// key. The NUL row passes explicit lengths, as the literal alone would end at the NUL.
TEST_F(DictionaryFileTest, LoadsEntriesAsTheLinePatternReadsThem) {
    struct Case {
        const char* name;
        std::u16string content;
        EntryMap expected;
    };
    const Case cases[] = {
        {"same key twice joins", u"k\tA\r\nk\tB\r\n", {{u"k", u"A; B"}}},
        {"same value twice stays", u"k\tA\nk\tA\n", {{u"k", u"A"}}},
        {"further columns ignored", u"key\tvalue\tcomment\n", {{u"key", u"value"}}},
        {"empty value skipped", u"key\t\nb\tc\n", {{u"b", u"c"}}},
        {"line without TAB runs into the next key", u"loose\nk\tv\n", {{u"loose\nk", u"v"}}},
        // The blank line is no part of the key: kept, it made keys that no saved file can hold.
        {"blank line before a key", u"k\t\n\nx\tv\n", {{u"x", u"v"}}},
        {"blank line before a line starting with TAB", u"a\tw\nk\t\n\n\tv\n", {{u"a", u"w"}}},
        {"blank lines between entries", u"a\tb\r\n\r\n\r\nc\td\r", {{u"a", u"b"}, {u"c", u"d"}}},
        // Formerly lost: the last entry without a line end.
        {"last line without line end", u"a\tb\nc\td", {{u"a", u"b"}, {u"c", u"d"}}},
        {"only one line, no line end", u"日本\tにほん", {{u"日本", u"にほん"}}},
        {"NUL is an ordinary character", std::u16string(u"a\0b\tv\n", 6), {{std::u16string(u"a\0b", 3), u"v"}}},
        {"mark only", u"", {}},
        {"lines without TAB only", u"one\ntwo\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplacementDictionary dictionary;
        EXPECT_TRUE(dictionary.LoadFromFile(WriteDictionary(Utf16LeBytes(c.content))));
        EXPECT_EQ(EntriesOf(dictionary), c.expected);
    }
    EXPECT_TRUE(userInterface_.messages.empty());
    EXPECT_EQ(userInterface_.busyDepth, 0);
}

// After the mark and four units one byte is left over. It neither spoils the entry already read
// nor makes the load fail.
TEST_F(DictionaryFileTest, OddFinalByteIsIgnored) {
    ReplacementDictionary dictionary;
    EXPECT_TRUE(dictionary.LoadFromFile(WriteDictionary(Utf16LeBytes(u"a\tb\n") + "c")));
    EXPECT_EQ(EntriesOf(dictionary), (EntryMap{{u"a", u"b"}}));
}

// Refusal comes in two kinds with different messages: a file that opens but lacks the expected
// mark, and a path that cannot be opened, be it missing or a directory. The second message names
// the path.
TEST_F(DictionaryFileTest, RefusedFilesAddNothingAndSaySo) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case refusedForMark[] = {
        {"no byte order mark", Utf16LeBytes(u"a\tb\n", false)},
        {"UTF-8 with mark", "\xEF\xBB\xBF" "a\tb\n"},
        {"UTF-16BE", "\xFE\xFF" "\0a\0\t\0b\0\n"},
        {"empty file", ""},
        {"one byte", "\xFF"},
    };
    for (const auto& c : refusedForMark) {
        SCOPED_TRACE(c.name);
        ReplacementDictionary dictionary;
        // An entry from before the load shows that a refused file leaves the dictionary's contents
        // in place.
        dictionary.Insert(u"old", u"kept");
        userInterface_.messages.clear();
        EXPECT_FALSE(dictionary.LoadFromFile(WriteDictionary(c.bytes)));
        EXPECT_EQ(userInterface_.messages, std::vector<std::u16string>{u"BOM付きUTF16LEで保存し直してください。"});
        EXPECT_EQ(EntriesOf(dictionary), (EntryMap{{u"old", u"kept"}}));
    }

    for (const auto& path : {directory_.Path() / "missing.txt", directory_.Path()}) {
        SCOPED_TRACE(path.string());
        ReplacementDictionary dictionary;
        userInterface_.messages.clear();
        EXPECT_FALSE(dictionary.LoadFromFile(path));
        EXPECT_EQ(userInterface_.messages,
                  std::vector<std::u16string>{u"辞書ファイル " + PathToUtf16(path) + u" を開けませんでした。"});
        EXPECT_TRUE(EntriesOf(dictionary).empty());
    }
    EXPECT_EQ(userInterface_.busyDepth, 0);
}

// Loading does not clear the dictionary. Key "b" stands in both files, and its values are joined
// across them in loading order as "2; 3".
TEST_F(DictionaryFileTest, SecondFileAddsToTheFirst) {
    ReplacementDictionary dictionary;
    ASSERT_TRUE(dictionary.LoadFromFile(directory_.Write("one.txt", Utf16LeBytes(u"a\t1\nb\t2\n"))));
    ASSERT_TRUE(dictionary.LoadFromFile(directory_.Write("two.txt", Utf16LeBytes(u"b\t3\nc\t4\n"))));
    EXPECT_EQ(EntriesOf(dictionary), (EntryMap{{u"a", u"1"}, {u"b", u"2; 3"}, {u"c", u"4"}}));
}

TEST_F(DictionaryFileTest, SavedFileLoadsBackToTheSameEntries) {
    ReplacementDictionary dictionary;
    dictionary.Insert(u"日本", u"にほん");
    dictionary.Insert(u"cat", u"猫");
    dictionary.Insert(u"cat", u"ねこ");
    dictionary.Insert(u"c", u"シー");
    dictionary.Insert(u"\U0001F600", u"smile");  // a surrogate pair as two code units of a key
    // The list is rebuilt before saving, after the last Insert, so that it holds all four keys.
    dictionary.RebuildEntryList();
    dictionary.SortEntriesByKey();
    const auto path = directory_.Path() / "saved.txt";
    dictionary.SaveToFile(path);

    const ByteBlock bytes = ReadWholeFile(path);
    // Has to stop the test if it fails, because the mark is read by index and then cut off with
    // subspan.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    std::u16string text;
    AppendLittleEndianUnits(ByteView(bytes).subspan(2), text);
    EXPECT_EQ(text.find(u'\r'), std::u16string::npos);  // lines end with LF alone

    ReplacementDictionary reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(path));
    EXPECT_EQ(EntriesOf(reloaded), EntriesOf(dictionary));
    // The joined value travels through the file as one text and comes back without being split or
    // joined again.
    EXPECT_EQ(EntriesOf(reloaded).at(u"cat"), u"猫; ねこ");
    EXPECT_TRUE(userInterface_.messages.empty());
}

// Saving reports failure by throwing FileError, where loading returns false and shows a message,
// so callers of SaveToFile need a handler. Missing directories are not created.
TEST_F(DictionaryFileTest, SavingIntoAMissingDirectoryThrows) {
    ReplacementDictionary dictionary;
    dictionary.Insert(u"a", u"b");
    dictionary.RebuildEntryList();
    EXPECT_THROW(dictionary.SaveToFile(directory_.Path() / "no" / "such" / "dir.txt"), FileError);
}

}  // namespace
}  // namespace kelvora
