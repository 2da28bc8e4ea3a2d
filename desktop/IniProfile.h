// The application profile kept in an INI file beside the user's other settings. Only the entries
// asked for are touched: every other line of the file (other sections, comments, values written by
// hand) is written back byte for byte, and the file is replaced whole through a temporary file, so
// a failed write leaves the old one as it was.
//
// Lines are "[section]" and "key = value" (spaces around both trimmed); lines starting with ";" or
// "#" are comments. Values are UTF-8 on one line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "desktop/ComboProfile.h"

namespace kelvora {

class IniProfileStore : public ProfileStore {
public:
    // Reads the file now; a missing or unreadable file reads as empty.
    explicit IniProfileStore(std::filesystem::path path);
    // Writes the changes, if any (see Save).
    ~IniProfileStore() override;
    IniProfileStore(const IniProfileStore&) = delete;
    IniProfileStore& operator=(const IniProfileStore&) = delete;

    std::u16string ReadEntry(std::u16string_view section, std::u16string_view entry) override;
    // A value holding a line break cannot be kept on one line and is not written (the entry is
    // removed instead, so that no older value stands for it).
    void WriteEntry(std::u16string_view section, std::u16string_view entry, std::u16string_view value) override;
    void RemoveEntry(std::u16string_view section, std::u16string_view entry) override;

    // Writes the file when something changed, creating its folder when needed; false when the
    // write failed (the old file is then unchanged). Later changes are written by a later Save.
    bool Save();

private:
    // Index of the entry's line, or npos; sectionEnd receives the index behind the section's last
    // entry line (npos when the section does not exist).
    std::size_t FindEntry(const std::string& section, const std::string& key, std::size_t& sectionEnd) const;

    std::filesystem::path path_;
    std::vector<std::string> lines_;  // without line ends
    bool changed_ = false;
};

}  // namespace kelvora
