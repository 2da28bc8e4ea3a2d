// Pairs of UTF-16 strings (key, value) kept in a character trie, used three ways: to rewrite a
// text by replacing, left to right, the longest key that starts at each position with its value;
// to annotate a text with the value behind every key found; and to count how often each key
// occurs as a separate word. Entries come from dictionary files (UTF-16LE with byte order mark,
// one "key TAB value" per line) and can be listed, sorted and saved back in that form.
//
// Keys and values compare code unit by code unit, case-sensitive. A key whose value is empty
// does not exist for matching, counting or listing; nodes are never removed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

struct DictionaryEntry {
    std::u16string key;
    std::u16string value;
};

struct KeyCount {
    std::u16string key;
    std::int32_t count = 0;
};

struct TrieNode;

class ReplacementDictionary {
public:
    // Joins a second, different value inserted for a key that already has one.
    static constexpr std::u16string_view ValueSeparator = u"; ";

    ReplacementDictionary();
    ~ReplacementDictionary();
    ReplacementDictionary(const ReplacementDictionary&) = delete;
    ReplacementDictionary& operator=(const ReplacementDictionary&) = delete;

    // A key met again keeps its value when one of the value's TAB-separated pieces equals the new
    // value; otherwise ValueSeparator and the new value are appended. An empty key is ignored.
    void Insert(std::u16string_view key, std::u16string_view value);
    // Clears the key's value when it equals value exactly (a joined value only as a whole).
    bool Remove(std::u16string_view key, std::u16string_view value);

    // Adds the file's entries to those present. A file that cannot be read or lacks the UTF-16LE
    // byte order mark is reported through the user interface and adds nothing; the result says
    // whether the file was loaded. A last line without a line end is read like any other.
    bool LoadFromFile(const std::filesystem::path& path);

    // Fills the slot list for text: at each start the longest key, matches never overlapping.
    void Segment(std::u16string_view text);
    // Both need the text given to the last Segment; a text of another length gives "".
    std::u16string ApplyReplacements(std::u16string_view text) const;
    // Every key found followed by "[value]".
    std::u16string AnnotateReplacements(std::u16string_view text) const;

    // Counts keys standing as words: preceded by nothing, LF, '"', space or '-', and followed by
    // nothing, CR, LF, '\'', '"', ';', space, '.' or 's'. The scan resumes behind every match,
    // counted or not. Fills the frequency list, highest count first (equal counts by key), and
    // returns the number of distinct keys counted.
    std::int32_t CountOccurrences(std::u16string_view text);

    // The entry list from the trie: at each level siblings before children, children in order of
    // first insertion.
    void RebuildEntryList();
    void SortEntriesByKey();
    void SortEntriesByValue();
    // Writes the entry list as UTF-16LE with byte order mark, "key TAB value LF" per entry.
    // Throws FileError when the file cannot be written.
    void SaveToFile(const std::filesystem::path& path) const;
    std::int32_t EntryCount() const { return static_cast<std::int32_t>(entries_.size()); }

    // One slot per code unit of the last segmented text; set only where a replaced key starts.
    const std::vector<std::unique_ptr<DictionaryEntry>>& Slots() const { return slots_; }
    const std::vector<DictionaryEntry>& Entries() const { return entries_; }
    const std::vector<KeyCount>& Frequencies() const { return frequencies_; }

private:
    struct Match {
        std::size_t length = 0;
        const TrieNode* node = nullptr;  // carries the value; null when nothing matched
    };
    Match MatchAt(std::u16string_view text, std::size_t position) const;
    TrieNode* FindFirstLevel(char16_t character) const;
    template <typename Emit>
    std::u16string Rewrite(std::u16string_view text, Emit emit) const;

    std::unique_ptr<TrieNode> root_;
    // The root's children by character: the widest list of the trie, looked up at every position
    // of a text. The list itself still keeps the order of first insertion.
    std::vector<TrieNode*> firstLevel_;
    std::vector<std::unique_ptr<DictionaryEntry>> slots_;
    std::vector<DictionaryEntry> entries_;
    std::vector<KeyCount> frequencies_;
};

}  // namespace kelvora
