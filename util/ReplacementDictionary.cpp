#include "util/ReplacementDictionary.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include <boost/tokenizer.hpp>

#include "textfile/CodePages.h"
#include "textfile/TextFile.h"
#include "base/JapaneseLocale.h"
#include "base/Regex.h"
#include "base/UserInterface.h"
#include "base/Utf.h"

namespace kelvora {

// A node's children are one list in the order their characters were first inserted, kept as two
// parallel arrays: the characters side by side, so that the linear search of a level reads one
// short contiguous run instead of chasing a link per sibling, and the owned child nodes.
struct TrieNode {
    char16_t character = 0;
    std::u16string value;  // empty: no entry ends here
    std::u16string childCharacters;
    std::vector<std::unique_ptr<TrieNode>> children;

    TrieNode* FindChild(char16_t wanted) const {
        const std::size_t at = childCharacters.find(wanted);
        return at == std::u16string::npos ? nullptr : children[at].get();
    }
    TrieNode* AppendChild(char16_t newCharacter) {
        auto child = std::make_unique<TrieNode>();
        child->character = newCharacter;
        childCharacters.push_back(newCharacter);
        children.push_back(std::move(child));
        return children.back().get();
    }
};

namespace {

constexpr std::u16string_view CannotOpenMessage = u"辞書ファイル %s を開けませんでした。";
constexpr std::u16string_view NeedsBomMessage = u"BOM付きUTF16LEで保存し直してください。";
constexpr std::u16string_view CannotReadMessage = u"辞書ファイル %s を読み込めませんでした。";

// Key, TAB, value, ignored columns, line end. The key admits line ends, so a line without TAB
// joins the next line's key. The line end may be missing at the very end of the file.
constexpr std::u16string_view EntryPattern = u"^([^\\t]+)\\t([^\\t\\r\\n]+)[^\\r\\n]*(?:[\\r\\n]+|\\z)";

// Unlinks every node before it is destroyed: a long key or a wide level would otherwise nest one
// destructor call per node and can exhaust the stack.
void DestroyIteratively(std::unique_ptr<TrieNode> root) {
    std::vector<std::unique_ptr<TrieNode>> pending;
    pending.push_back(std::move(root));
    while (!pending.empty()) {
        std::unique_ptr<TrieNode> node = std::move(pending.back());
        pending.pop_back();
        if (!node) continue;
        for (auto& child : node->children) pending.push_back(std::move(child));
    }
}

bool PrecedesWord(char16_t unit) { return unit == u'\n' || unit == u'"' || unit == u' ' || unit == u'-'; }

bool FollowsWord(char16_t unit) {
    switch (unit) {
    case u'\r': case u'\n': case u'\'': case u'"': case u';': case u' ': case u'.': case u's':
        return true;
    default:
        return false;
    }
}

}  // namespace

ReplacementDictionary::ReplacementDictionary()
    : root_(std::make_unique<TrieNode>()), firstLevel_(0x10000, nullptr) {}

ReplacementDictionary::~ReplacementDictionary() { DestroyIteratively(std::move(root_)); }

TrieNode* ReplacementDictionary::FindFirstLevel(char16_t character) const { return firstLevel_[character]; }

void ReplacementDictionary::Insert(std::u16string_view key, std::u16string_view value) {
    if (key.empty()) return;
    TrieNode* node = FindFirstLevel(key.front());
    if (!node) {
        node = root_->AppendChild(key.front());
        firstLevel_[key.front()] = node;
    }
    for (std::size_t i = 1; i < key.size(); ++i) {
        TrieNode* child = node->FindChild(key[i]);
        node = child ? child : node->AppendChild(key[i]);
    }
    if (node->value.empty()) {
        node->value = value;
        return;
    }
    using Separator = boost::char_separator<char16_t>;
    using Tokenizer = boost::tokenizer<Separator, std::u16string::const_iterator, std::u16string>;
    const Tokenizer pieces(node->value, Separator(u"\t"));
    if (std::find(pieces.begin(), pieces.end(), value) != pieces.end()) return;
    node->value.append(ValueSeparator);
    node->value.append(value);
}

bool ReplacementDictionary::Remove(std::u16string_view key, std::u16string_view value) {
    if (key.empty()) return false;
    TrieNode* node = FindFirstLevel(key.front());
    for (std::size_t i = 1; node && i < key.size(); ++i) node = node->FindChild(key[i]);
    if (!node || node->value != value) return false;
    node->value.clear();
    return true;
}

bool ReplacementDictionary::LoadFromFile(const std::filesystem::path& path) {
    BusyCursor busy;
    UserInterface& userInterface = CurrentUserInterface();
    std::string error;
    const ByteBlock bytes = ReadWholeFile(path, &error);
    if (!error.empty()) {
        userInterface.ShowMessage(FormatMessage(CannotOpenMessage, PathToUtf16(path)));
        return false;
    }
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) {
        userInterface.ShowMessage(NeedsBomMessage);
        return false;
    }
    std::u16string text;
    AppendLittleEndianUnits(ByteView(bytes).subspan(2), text);

    SelectJapaneseLocale();
    // Every entry is found before any is inserted, so a file the search gives up on adds nothing.
    std::vector<std::pair<std::u16string, std::u16string>> found;
    try {
        const Regex pattern = CompileRegex(EntryPattern);
        const RegexSubject subject = ToRegexSubject(text);
        auto begin = subject.cbegin();
        RegexMatch match;
        // Each search starts afresh behind the last match, so "^" matches there.
        while (begin != subject.cend() && boost::regex_search(begin, subject.cend(), match, pattern)) {
            std::u16string key =
                FromRegexSubject(std::wstring_view(&*match[1].first, static_cast<std::size_t>(match[1].length())));
            // A match may start on a blank line ("^" matches after any line break once a search
            // has passed an entry-less line); those line breaks separate records and are no part of
            // the key. Kept, they would make a key that no saved file can hold: behind another
            // entry its leading line break is read as that entry's line end.
            key.erase(0, key.find_first_not_of(u"\r\n"));
            if (!key.empty()) {
                found.emplace_back(std::move(key), FromRegexSubject(std::wstring_view(
                                                       &*match[2].first, static_cast<std::size_t>(match[2].length()))));
            }
            begin = match[0].second;
        }
    } catch (const std::runtime_error&) {
        // Boost gives up on pathological inputs (its matching-complexity limit) by throwing.
        userInterface.ShowMessage(FormatMessage(CannotReadMessage, PathToUtf16(path)));
        return false;
    }
    for (const auto& [key, value] : found) Insert(key, value);
    return true;
}

ReplacementDictionary::Match ReplacementDictionary::MatchAt(std::u16string_view text, std::size_t position) const {
    Match best;
    const TrieNode* node = FindFirstLevel(text[position]);
    for (std::size_t d = position; node;) {
        if (!node->value.empty()) {
            best.length = d - position + 1;
            best.node = node;
        }
        if (++d == text.size()) break;
        node = node->FindChild(text[d]);
    }
    return best;
}

void ReplacementDictionary::Segment(std::u16string_view text) {
    slots_.clear();
    slots_.resize(text.size());
    for (std::size_t p = 0; p < text.size();) {
        const Match match = MatchAt(text, p);
        if (!match.node) {
            ++p;
            continue;
        }
        slots_[p] = std::make_unique<DictionaryEntry>(
            DictionaryEntry{std::u16string(text.substr(p, match.length)), match.node->value});
        p += match.length;
    }
}

template <typename Emit>
std::u16string ReplacementDictionary::Rewrite(std::u16string_view text, Emit emit) const {
    if (slots_.size() != text.size()) return {};
    std::u16string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const DictionaryEntry* entry = slots_[i].get()) {
            emit(result, *entry);
            i += entry->key.size();
        } else {
            result.push_back(text[i]);
            ++i;
        }
    }
    return result;
}

std::u16string ReplacementDictionary::ApplyReplacements(std::u16string_view text) const {
    return Rewrite(text, [](std::u16string& result, const DictionaryEntry& entry) { result += entry.value; });
}

std::u16string ReplacementDictionary::AnnotateReplacements(std::u16string_view text) const {
    return Rewrite(text, [](std::u16string& result, const DictionaryEntry& entry) {
        result += entry.key;
        result += u'[';
        result += entry.value;
        result += u']';
    });
}

std::int32_t ReplacementDictionary::CountOccurrences(std::u16string_view text) {
    frequencies_.clear();
    std::unordered_map<std::u16string_view, std::int32_t> counts;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const Match match = MatchAt(text, i);
        if (!match.node) {
            ++i;
            continue;
        }
        const std::size_t j = i + match.length;
        const bool startsWord = i == 0 || PrecedesWord(text[i - 1]);
        const bool endsWord = j == n || FollowsWord(text[j]);
        if (startsWord && endsWord) ++counts[text.substr(i, match.length)];
        i = j;
    }
    frequencies_.reserve(counts.size());
    for (const auto& [key, count] : counts) frequencies_.push_back(KeyCount{std::u16string(key), count});
    std::sort(frequencies_.begin(), frequencies_.end(), [](const KeyCount& a, const KeyCount& b) {
        return a.count != b.count ? a.count > b.count : a.key < b.key;
    });
    return static_cast<std::int32_t>(frequencies_.size());
}

void ReplacementDictionary::RebuildEntryList() {
    entries_.clear();
    // The order of a walk that visits a node, then its next sibling with all that follows it, then
    // its first child: each child list is listed whole, then the lists below its members are
    // walked, last member first. An explicit stack, since a recursive walk could exhaust the
    // stack on long keys.
    struct Level {
        const TrieNode* parent;
        std::size_t depth;  // characters from the root to parent, parent's own included
    };
    // The characters down to the level being listed. Levels taken off the stack after a level was
    // pushed lie below its later siblings and rewrite prefix only from its last position on, so
    // restoring that one position is enough.
    std::u16string prefix;
    std::vector<Level> pending{{root_.get(), 0}};
    while (!pending.empty()) {
        const Level level = pending.back();
        pending.pop_back();
        prefix.resize(level.depth);
        if (level.depth > 0) prefix.back() = level.parent->character;
        for (const auto& child : level.parent->children) {
            if (!child->value.empty()) entries_.push_back(DictionaryEntry{prefix + child->character, child->value});
        }
        // Pushed first to last, so the last member's children come off the stack first.
        for (const auto& child : level.parent->children) {
            if (!child->children.empty()) pending.push_back({child.get(), level.depth + 1});
        }
    }
}

void ReplacementDictionary::SortEntriesByKey() {
    std::sort(entries_.begin(), entries_.end(), [](const DictionaryEntry& a, const DictionaryEntry& b) { return a.key < b.key; });
}

void ReplacementDictionary::SortEntriesByValue() {
    std::sort(entries_.begin(), entries_.end(),
              [](const DictionaryEntry& a, const DictionaryEntry& b) { return a.value < b.value; });
}

void ReplacementDictionary::SaveToFile(const std::filesystem::path& path) const {
    std::u16string text;
    for (const auto& entry : entries_) {
        text += entry.key;
        text += u'\t';
        text += entry.value;
        text += u'\n';
    }
    WriteTextFile(path, text, CodePageUtf16Le, true);
}

}  // namespace kelvora
