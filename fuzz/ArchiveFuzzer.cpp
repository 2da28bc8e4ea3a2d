// The archiver's command lines on arbitrary words. The input holds a folder, an archive path and a
// password separated by NUL bytes (the paths as file-system bytes, the password as UTF-8); the
// rest of the input, split the same way, is a list of free words. Checked: every command line the
// archive helper builds splits back into exactly the words it was built from, a quoted word is
// never taken for a switch, and splitting an arbitrary line never fails on anything but an open
// quote.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Utf.h"
#include "desktop/ArchiveCommandLine.h"
#include "desktop/EncryptedArchive.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::vector<std::string_view> SplitAtNul(std::string_view bytes) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = bytes.find('\0', start);
        parts.push_back(bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Splitting the line gives these words, in this order.
void CheckWords(const std::string& line, const std::vector<kelvora::ArchiverWord>& expected) {
    const auto words = kelvora::SplitArchiverCommandLine(line);
    FUZZ_CHECK(words.has_value());
    FUZZ_CHECK(words->size() == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        FUZZ_CHECK((*words)[i].text == expected[i].text);
        FUZZ_CHECK((*words)[i].isSwitch == expected[i].isSwitch);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvora;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Any line: either words or an open quote, and a line without quotes always splits.
    const auto anyWords = SplitArchiverCommandLine(bytes);
    if (bytes.find('"') == std::string_view::npos) FUZZ_CHECK(anyWords.has_value());

    const auto parts = SplitAtNul(bytes);
    // Free words: quoted one by one and joined, they come back whole and none is a switch.
    std::string line;
    std::vector<ArchiverWord> expected;
    for (const auto part : parts) {
        line += QuoteArchiverWord(part);
        line += parts.size() % 2 == 0 ? " " : " \t ";
        expected.push_back({std::string(part), false});
    }
    CheckWords(line, expected);

    if (parts.size() < 3) return 0;
    const std::u16string folder = PathBytesToUtf16(parts[0]);
    const std::u16string archive = PathBytesToUtf16(parts[1]);
    const std::u16string password = Utf8ToUtf16(parts[2]);
    const std::string passwordBytes = Utf16ToUtf8(password);
    std::string folderWord(parts[0]);
    if (folderWord.empty() || folderWord.back() != '/') folderWord += '/';
    const std::string archiveWord(parts[1]);

    CheckWords(CreateArchiveCommandLine(folder, archive, password),
               {{"u", false}, {"-t7z", true}, {"-mx=0", true}, {"-mhe=on", true}, {"-mmt=on", true},
                {"-p" + passwordBytes, true}, {"-hide", true}, {archiveWord, false}, {folderWord, false}, {"*", false}});
    CheckWords(ExtractArchiveCommandLine(archive, folder, password),
               {{"e", false}, {"-t7z", true}, {"-p" + passwordBytes, true}, {"-hide", true}, {archiveWord, false},
                {folderWord, false}});
    return 0;
}
