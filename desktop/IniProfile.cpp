/*
 * Keeps an INI file as a vector of lines, so that comments, blank lines and unrecognised text
 * survive a rewrite. Reading, writing and removing an entry locate its line through FindEntry, and
 * edits stay in memory until Save or the destructor writes them out. changed_ records whether
 * there is anything to write. Section and key names must match exactly, including case, once the
 * blanks around them are trimmed.
 */
#include "desktop/IniProfile.h"

#include <fstream>
#include <optional>
#include <random>

#include "base/Utf.h"

namespace kelvora {
namespace {

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool IsComment(std::string_view trimmed) { return !trimmed.empty() && (trimmed[0] == ';' || trimmed[0] == '#'); }

// The section a line opens, or nullopt.
std::optional<std::string_view> SectionOf(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return std::nullopt;
    // Blanks inside the brackets go too: [ a ] opens section a, and [] opens one with an empty
    // name.
    return Trim(trimmed.substr(1, trimmed.size() - 2));
}

bool SplitEntry(std::string_view line, std::string_view& key, std::string_view& value) {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || IsComment(trimmed)) return false;
    // The first = divides the line, so a = b=c has key a and value b=c.
    const auto equals = trimmed.find('=');
    if (equals == std::string_view::npos) return false;
    key = Trim(trimmed.substr(0, equals));
    value = Trim(trimmed.substr(equals + 1));
    return true;
}

}  // namespace

// A file that can't be opened leaves the store empty. The carriage return of a CRLF line end is
// dropped here and Save ends lines with a line feed, so a saved file has LF line ends.
IniProfileStore::IniProfileStore(std::filesystem::path path) : path_(std::move(path)) {
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(std::move(line));
    }
}

// The result of Save is lost here; a caller that has to know about a failure calls Save itself
// first.
IniProfileStore::~IniProfileStore() { Save(); }

// Returns the index of the first matching entry, or npos. sectionEnd receives the place for a new
// entry: one past the section's last entry, or past its header when it has none, or npos when
// there is no such section. With the lines [A], x = 1, a blank one and [B], it is 2 for A, so an
// addition lands above the blank line. The scan goes on after a match because sectionEnd needs the
// entries behind it.
std::size_t IniProfileStore::FindEntry(const std::string& section, const std::string& key, std::size_t& sectionEnd) const {
    sectionEnd = std::string::npos;
    bool inSection = false;
    std::size_t found = std::string::npos;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (const auto opened = SectionOf(lines_[i])) {
            inSection = *opened == section;
            if (inSection && sectionEnd == std::string::npos) sectionEnd = i + 1;
            continue;
        }
        std::string_view entryKey, value;
        if (inSection && SplitEntry(lines_[i], entryKey, value)) {
            sectionEnd = i + 1;
            if (entryKey == key && found == std::string::npos) found = i;
        }
    }
    return found;
}

std::u16string IniProfileStore::ReadEntry(std::u16string_view section, std::u16string_view entry) {
    std::size_t sectionEnd = 0;
    const std::size_t at = FindEntry(Utf16ToUtf8(section), Utf16ToUtf8(entry), sectionEnd);
    if (at == std::string::npos) return {};
    std::string_view key, value;
    SplitEntry(lines_[at], key, value);
    return Utf8ToUtf16(value);
}

void IniProfileStore::WriteEntry(std::u16string_view section, std::u16string_view entry, std::u16string_view value) {
    // An entry is a single line, so a value with a line break can't be stored and removes the
    // entry instead.
    if (value.find_first_of(u"\r\n") != std::u16string_view::npos) return RemoveEntry(section, entry);
    const std::string sectionName = Utf16ToUtf8(section);
    const std::string key = Utf16ToUtf8(entry);
    const std::string line = key + " = " + Utf16ToUtf8(value);
    std::size_t sectionEnd = 0;
    const std::size_t at = FindEntry(sectionName, key, sectionEnd);
    if (at != std::string::npos) {
        // An identical line leaves changed_ alone, so storing the same settings again causes no
        // rewrite.
        if (lines_[at] == line) return;
        lines_[at] = line;
    } else if (sectionEnd != std::string::npos) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(sectionEnd), line);
    } else {
        if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
        lines_.push_back("[" + sectionName + "]");
        lines_.push_back(line);
    }
    changed_ = true;
}

void IniProfileStore::RemoveEntry(std::u16string_view section, std::u16string_view entry) {
    std::size_t sectionEnd = 0;
    const std::size_t at = FindEntry(Utf16ToUtf8(section), Utf16ToUtf8(entry), sectionEnd);
    if (at == std::string::npos) return;
    // The section header stays even when its last entry goes.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at));
    changed_ = true;
}

bool IniProfileStore::Save() {
    if (!changed_) return true;
    std::error_code error;
    // A settings file that is a link (kept with other dotfiles) stays one: its target is replaced.
    std::filesystem::path target = path_;
    if (std::filesystem::is_symlink(path_, error)) {
        const auto resolved = std::filesystem::canonical(path_, error);
        if (!error) target = resolved;
    }
    // The error is not checked, because a folder that is still missing makes opening the temporary
    // file fail.
    std::filesystem::create_directories(target.parent_path(), error);
    std::random_device random;
    // Placed in the target's own folder so that the rename needs no move between file systems, and
    // the old file stays whole until then. The random number keeps simultaneous saves from sharing
    // a name.
    const std::filesystem::path temporary =
        target.parent_path() / ("." + target.filename().string() + "." + std::to_string(random()) + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (const auto& line : lines_) out << line << '\n';
        // Buffered data may fail only when it is written out, so the flush has to come before the
        // check.
        out.flush();
        if (!out) {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    const auto old = std::filesystem::status(target, error);
    // The rename puts a new file in place of the old one, whose permissions would be lost without
    // this copy. A failure here doesn't stop the save, since rename sets error anew.
    if (!error && std::filesystem::exists(old)) std::filesystem::permissions(temporary, old.permissions(), error);
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    // Cleared only after the rename has worked, so the next Save, or the destructor, tries a
    // failed one again.
    changed_ = false;
    return true;
}

}  // namespace kelvora
