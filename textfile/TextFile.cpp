#include "textfile/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "textfile/CodePages.h"
#include "textfile/EncodingEvidence.h"
#include "textfile/FileError.h"
#include "base/LargeBuffers.h"
#include "base/UserInterface.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace kelvora {
namespace {

constexpr std::size_t DetectionWindow = 10000;
constexpr std::size_t MaxDetectionCandidates = 3;
// Sizes are taken as 32 bits by the file format's users; larger files are refused, not truncated.
constexpr std::uint64_t MaxFileSize = 0xFFFFFFFFull;

struct MarkBytes {
    unsigned codePage;
    std::uint8_t bytes[3];
    int length;
};
constexpr MarkBytes Marks[] = {
    {CodePageUtf16Le, {0xFF, 0xFE, 0}, 2},
    {CodePageUtf16Be, {0xFE, 0xFF, 0}, 2},
    {CodePageUtf8, {0xEF, 0xBB, 0xBF}, 3},
};

std::string ErrnoText(int error) { return std::strerror(error); }

// Closes a descriptor on every exit path.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    // Closes now and reports whether the close succeeded (a late write error shows up here).
    bool Close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

void WriteAll(int fd, const std::uint8_t* data, std::size_t size, const std::filesystem::path& path) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw FileError(path, ErrnoText(errno));
        }
        if (written == 0) throw FileError(path, ErrnoText(ENOSPC));
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void WritePieces(int fd, ByteView first, ByteView second, const std::filesystem::path& path) {
    if (!first.empty()) WriteAll(fd, first.data(), first.size(), path);
    if (!second.empty()) WriteAll(fd, second.data(), second.size(), path);
}

mode_t NewFileMode() {
    // The process umask, read without changing it (umask() itself would race with other threads).
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0) {
            mask = static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
            break;
        }
    }
    return 0666 & ~mask;
}

// The file that a write to path really changes: a symbolic link is followed to its target, so the
// link itself survives the rename.
std::filesystem::path ResolveWriteTarget(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
        auto target = std::filesystem::weakly_canonical(path, error);
        if (!error) return target;
    }
    return path;
}

// Replaces the file at path with the bytes of first followed by those of second (see WriteTextFile
// for what happens to links, read-only files, devices and failures).
void ReplaceFileContents(const std::filesystem::path& path, ByteView first, ByteView second) {
    const std::filesystem::path target = ResolveWriteTarget(path);

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // The rename below would replace a file its owner made read-only; refuse as writing into it
    // would. Root passes every permission check, so a file without any write bit counts too.
    if (exists && S_ISREG(existing.st_mode)) {
        if ((existing.st_mode & 0222) == 0) throw FileError(path, ErrnoText(EACCES));
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) throw FileError(path, ErrnoText(errno));
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        if (S_ISDIR(existing.st_mode)) throw FileError(path, ErrnoText(EISDIR));
        // Devices and pipes cannot be replaced by a rename: write into them directly.
        FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (fd.Get() < 0) throw FileError(path, ErrnoText(errno));
        WritePieces(fd.Get(), first, second, path);
        if (!fd.Close()) throw FileError(path, ErrnoText(errno));
        return;
    }

    // Write beside the target, then rename over it: readers see the old file or the new one whole.
    const auto directory = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // A short fixed name, so that a target name near the file system's limit still gets one.
    std::string temporary = (directory / ".kelvora-XXXXXX").string();
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.Get() < 0) throw FileError(path, ErrnoText(errno));
    try {
        ::fchmod(fd.Get(), exists ? (existing.st_mode & 07777) : NewFileMode());
        WritePieces(fd.Get(), first, second, path);
        if (::fsync(fd.Get()) != 0) throw FileError(path, ErrnoText(errno));
        if (!fd.Close()) throw FileError(path, ErrnoText(errno));
        if (::rename(temporary.c_str(), target.c_str()) != 0) throw FileError(path, ErrnoText(errno));
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

void SwapByteOrder(ByteBlock& bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

}  // namespace

ByteBlock Utf16ToLittleEndianBytes(std::u16string_view text) {
    ByteBlock bytes(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    return bytes;
}

void AppendLittleEndianUnits(ByteView bytes, std::u16string& text) {
    const std::size_t units = bytes.size() / 2;
    const std::size_t start = text.size();
    text.resize(start + units);
    if constexpr (std::endian::native == std::endian::little) {
        if (units > 0) std::memcpy(text.data() + start, bytes.data(), units * 2);
        return;
    }
    for (std::size_t i = 0; i < units; ++i) {
        text[start + i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
}

ByteBlock ReadWholeFile(const std::filesystem::path& path, std::string* error) {
    auto fail = [&](const std::string& reason) {
        if (error) *error = reason;
        return ByteBlock{};
    };
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return fail(ErrnoText(errno));
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return fail(ErrnoText(errno));
    if (S_ISDIR(info.st_mode)) return fail(ErrnoText(EISDIR));
    if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > MaxFileSize) {
        return fail(FileTooLargeReason);
    }
    ByteBlock bytes;
    // Read to the end rather than trusting the size: pipes have none, and files can grow. The
    // reads go straight into the block, sized by the file's size plus room to see its end.
    std::size_t filled = 0;
    const std::size_t expected = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) + 1 : 65536;
    ReserveLarge(bytes, expected);
    bytes.resize(expected);
    for (;;) {
        if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
        ssize_t got = ::read(fd.Get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(ErrnoText(errno));
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
        if (filled > MaxFileSize) return fail(FileTooLargeReason);
    }
    bytes.resize(filled);
    if (error) error->clear();
    return bytes;
}

ByteOrderMark SniffByteOrderMark(ByteView bytes) {
    for (const auto& mark : Marks) {
        if (bytes.size() >= static_cast<std::size_t>(mark.length) &&
            std::equal(mark.bytes, mark.bytes + mark.length, bytes.begin())) {
            return {mark.codePage, mark.length};
        }
    }
    return {CodePageUndetected, 0};
}

unsigned SelectCodePage(const std::vector<DetectionCandidate>& candidates, ByteView bytes) {
    // Below a Western verdict the detector lists weak CJK guesses for nearly any 8-bit text; one is
    // taken only when the bytes read as that encoding's language.
    const bool westernFirst = !candidates.empty() && candidates.front().codePage == CodePageWestern;
    for (const auto& candidate : candidates) {
        if (!IsAcceptedCodePage(candidate.codePage)) continue;
        if (!westernFirst || ReadsPlausiblyAs(bytes, candidate.codePage)) return candidate.codePage;
    }
    // No candidate at all: nothing to decode with, and every caller copes with an empty text.
    if (candidates.empty()) return CodePageNone;
    const unsigned first = candidates.front().codePage;
    if (first != CodePageWestern) return first;
    // Detectors have called Shift_JIS text Western; the bytes tell which it is. Japanese text with
    // kana is settled by byte patterns before the detector is asked, so a Western verdict that gets
    // here is nearly always Western text.
    return ShiftJisReadingIsPlausible(bytes) ? CodePageShiftJis : CodePageWestern;
}

unsigned DetectCodePage(ByteView bytes, std::vector<DetectionCandidate>& candidates) {
    candidates.clear();
    const auto mark = SniffByteOrderMark(bytes);
    if (mark.codePage != CodePageUndetected) return mark.codePage;
    const ByteView window = bytes.first(std::min(bytes.size(), DetectionWindow));
    auto asCandidate = [](const EncodingVerdict& verdict) {
        return DetectionCandidate{verdict.codePage, 100, verdict.name, verdict.evidence};
    };
    // Byte patterns first: they settle short Japanese texts and UTF-16 without a mark, where the
    // detector is weak, and spare the detector's cost when they do.
    if (auto verdict = DecideFromBytePatterns(window)) {
        candidates.push_back(asCandidate(*verdict));
        return SelectCodePage(candidates, window);
    }
    // Double-byte text without kana: which language its characters read as in each encoding.
    if (auto verdict = DecideFromCharacterCosts(window)) {
        candidates.push_back(asCandidate(*verdict));
        return SelectCodePage(candidates, window);
    }
    if (EncodingService* service = CurrentEncodingService()) {
        candidates = service->DetectCandidates(window, MaxDetectionCandidates);
        if (candidates.size() > MaxDetectionCandidates) candidates.resize(MaxDetectionCandidates);
    }
    const unsigned detectorChoice = SelectCodePage(candidates, window);
    if (auto verdict = DecideJapaneseWithoutKana(window, detectorChoice)) {
        std::erase_if(candidates, [&](const DetectionCandidate& c) { return c.codePage == verdict->codePage; });
        candidates.insert(candidates.begin(), asCandidate(*verdict));
    }
    return SelectCodePage(candidates, window);
}

unsigned DetectCodePage(ByteView bytes) {
    std::vector<DetectionCandidate> candidates;
    return DetectCodePage(bytes, candidates);
}

ByteBlock ConvertCodePage(ByteView bytes, unsigned fromCodePage, unsigned toCodePage) {
    if (fromCodePage == toCodePage) return ByteBlock(bytes.begin(), bytes.end());
    // The two UTF-16 byte orders differ only in byte order: exact, lone surrogates included.
    const bool utf16Pair = (fromCodePage == CodePageUtf16Le && toCodePage == CodePageUtf16Be) ||
                           (fromCodePage == CodePageUtf16Be && toCodePage == CodePageUtf16Le);
    if (utf16Pair) {
        ByteBlock swapped(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() & ~std::size_t{1}));
        SwapByteOrder(swapped);
        return swapped;
    }
    EncodingService* service = CurrentEncodingService();
    if (!service || fromCodePage == CodePageNone || toCodePage == CodePageNone) return {};
    auto converted = service->Convert(bytes, fromCodePage, toCodePage);
    return converted ? std::move(*converted) : ByteBlock{};
}

namespace {

// Well-formed UTF-8 appended to text as UTF-16, straight into the string: the converter's route
// goes through a block of UTF-16 bytes that is then copied, and decodes several times slower
// (on a text of a million sentences, about a second of the reading). False, with text as it was,
// at the first ill-formed sequence: such text keeps the converter's handling of bad bytes.
bool AppendWellFormedUtf8(ByteView bytes, std::u16string& text) {
    const std::size_t start = text.size();
    // At most one unit per byte; the string is cut to what was written at the end.
    if (text.capacity() < start + bytes.size()) ReserveLarge(text, start + bytes.size());
    text.resize(start + bytes.size());
    char16_t* out = text.data() + start;
    const std::uint8_t* const in = bytes.data();
    const std::size_t length = bytes.size();
    std::size_t i = 0;
    while (i < length) {
        // Eight ASCII bytes at a time, the common case of most texts.
        if (i + 8 <= length) {
            std::uint64_t eight;
            std::memcpy(&eight, in + i, sizeof eight);
            if ((eight & 0x8080808080808080ull) == 0) {
                for (std::size_t k = 0; k < 8; ++k) out[k] = static_cast<char16_t>(in[i + k]);
                out += 8;
                i += 8;
                continue;
            }
        }
        if (in[i] < 0x80) {
            *out++ = static_cast<char16_t>(in[i++]);
            continue;
        }
        std::int32_t at = 0;
        const std::int32_t rest = static_cast<std::int32_t>(std::min<std::size_t>(length - i, 4));
        UChar32 c;
        U8_NEXT(in + i, at, rest, c);
        if (c < 0) {
            text.resize(start);
            return false;
        }
        i += static_cast<std::size_t>(at);
        if (c <= 0xFFFF) {
            *out++ = static_cast<char16_t>(c);
        } else {
            *out++ = static_cast<char16_t>(U16_LEAD(c));
            *out++ = static_cast<char16_t>(U16_TRAIL(c));
        }
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return true;
}

}  // namespace

std::size_t DecodeToUtf16(ByteView bytes, unsigned codePage, std::u16string& text, bool& hadBom) {
    hadBom = false;
    if (bytes.size() >= 2) {
        const auto mark = SniffByteOrderMark(bytes);
        if (mark.length > 0) {
            hadBom = true;
            bytes = bytes.subspan(static_cast<std::size_t>(mark.length));
        }
    }
    if (codePage == CodePageUtf8) {
        const std::size_t before = text.size();
        if (AppendWellFormedUtf8(bytes, text)) return 2 * (text.size() - before);
    }
    ByteBlock converted = ConvertCodePage(bytes, codePage, CodePageUtf16Le);
    text.reserve(text.size() + converted.size() / 2);
    AppendLittleEndianUnits(converted, text);
    return converted.size() & ~std::size_t{1};
}

unsigned ReadTextFile(const CancelFlag& cancelFlag, const std::filesystem::path& path, std::u16string& text,
                      bool& hadBom) {
    std::string error;
    return ReadTextFile(cancelFlag, path, text, hadBom, error);
}

unsigned ReadTextFile(const CancelFlag& cancelFlag, const std::filesystem::path& path, std::u16string& text,
                      bool& hadBom, std::string& error) {
    text.clear();
    hadBom = false;
    BusyCursor busy;
    ByteBlock bytes = ReadWholeFile(path, &error);
    if (!error.empty()) return CodePageNone;
    if (cancelFlag.load() != 0) return CodePageNone;
    const unsigned codePage = DetectCodePage(bytes);
    if (cancelFlag.load() != 0) return CodePageNone;
    DecodeToUtf16(bytes, codePage, text, hadBom);
    return codePage;
}

void WriteTextFile(const std::filesystem::path& path, std::u16string_view text, unsigned codePage, bool withBom) {
    BusyCursor busy;
    // UTF-16LE on a little-endian machine is the text's own memory: written as it stands, without a
    // copy (result files of a large analysis are as large as the text).
    ByteBlock converted;
    ByteView bytes;
    if (codePage == CodePageUtf16Le && std::endian::native == std::endian::little) {
        bytes = ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size() * sizeof(char16_t));
    } else {
        converted = ConvertCodePage(Utf16ToLittleEndianBytes(text), CodePageUtf16Le, codePage);
        bytes = converted;
    }
    // An empty conversion of a non-empty text would replace the file with nothing.
    if (bytes.empty() && !text.empty()) {
        throw FileError(path, "cannot convert the text to code page " + std::to_string(codePage));
    }
    ByteView mark;
    if (withBom) {
        for (const auto& candidate : Marks) {
            if (candidate.codePage == codePage) mark = ByteView(candidate.bytes, static_cast<std::size_t>(candidate.length));
        }
    }
    ReplaceFileContents(path, mark, bytes);
}

void WriteWholeFile(const std::filesystem::path& path, ByteView bytes) {
    BusyCursor busy;
    ReplaceFileContents(path, {}, bytes);
}

void SaveTextDocument(const TextDocument& document, const std::filesystem::path& path) {
    WriteTextFile(path, document.text, document.codePage, document.hasBom);
}

}  // namespace kelvora
