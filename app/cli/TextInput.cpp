/*
 * Reads a command's input, as raw bytes or as UTF-16 text, and reports what goes wrong. Text from
 * standard input passes through ReadInputBytes and must be UTF-8; a named file is first probed,
 * then decoded by ReadTextFile, then checked for signs that the decoding failed. Failures end in
 * ReportFailure, which prints one line and records the failure in the shared CommandContext, while
 * the readers return false so that the caller can skip that input or stop.
 */
#include "app/cli/TextInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>
#include <ostream>

#include "textfile/TextFile.h"
#include "base/Utf.h"

namespace kelvora::cli {
namespace {

// A null context.in means the process's own standard input; a caller may set another stream in its
// place.
std::istream& InputOf(CommandContext& context) { return context.in ? *context.in : std::cin; }

// Why a file cannot be read, or "" when it can be opened as a file.
std::string ProblemOpening(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    struct stat info {};
    std::string problem;
    // Opening a directory read-only succeeds, so a good descriptor is not enough and the type has
    // to be asked for.
    if (::fstat(fd, &info) != 0) {
        // The text is copied before close, which may change errno.
        problem = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        problem = std::strerror(EISDIR);
    }
    ::close(fd);
    return problem;
}

}  // namespace

void ReportFailure(CommandContext& context, std::string_view name, std::string_view reason) {
    context.err << "kelvora-cli: " << (name == StandardInputName ? "standard input" : name) << ": " << reason
                << std::endl;
    context.exitStatus = ExitFailure;
}

bool ReadInputBytes(const std::string& name, CommandContext& context, ByteBlock& bytes) {
    if (name == StandardInputName) {
        std::istream& in = InputOf(context);
        // istreambuf_iterator takes every character as it comes, where istream_iterator would skip
        // whitespace. Empty input gives an empty block.
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            ReportFailure(context, name, "cannot be read");
            return false;
        }
        return true;
    }
    std::string error;
    bytes = ReadWholeFile(name, &error);
    // The error text, not the size of the block, decides: an empty file read without an error is a
    // success.
    if (!error.empty()) {
        ReportFailure(context, name, error);
        return false;
    }
    return true;
}

bool ReadInputText(const std::string& name, CommandContext& context, std::u16string& text) {
    if (name == StandardInputName) {
        ByteBlock bytes;
        if (!ReadInputBytes(name, context, bytes)) return false;
        std::string_view utf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!IsValidUtf8(utf8)) {
            ReportFailure(context, name, "not valid UTF-8 (convert it first, or name the file to have its encoding detected)");
            return false;
        }
        // The mark is itself valid UTF-8, so it can be dropped after the check: EF BB BF 61 leaves
        // "a".
        if (utf8.starts_with("\xEF\xBB\xBF")) utf8.remove_prefix(3);
        text = Utf8ToUtf16(utf8);
        return true;
    }
    if (const std::string problem = ProblemOpening(name); !problem.empty()) {
        ReportFailure(context, name, problem);
        return false;
    }
    const CancelFlag neverCancelled{0};
    bool hadBom = false;
    std::string error;
    const unsigned codePage = ReadTextFile(neverCancelled, name, text, hadBom, error);
    if (!error.empty()) {
        ReportFailure(context, name, error);
        return false;
    }
    // A NUL character does not occur in text: the file is binary, or its encoding went undetected.
    if (text.find(u'\0') != std::u16string::npos) {
        ReportFailure(context, name, "not a text file (it holds NUL characters)");
        return false;
    }
    // Nothing decoded from a file that has content (beyond a byte order mark) is a failure, not
    // an empty text.
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(name, sizeError);
    // A zero-length file passes with an empty text. A 3-byte file with nothing but a mark also
    // passes when hadBom is set and a code page was found. If the size cannot be had, the test is
    // skipped.
    if (!sizeError && size > 0 && (codePage == 0 || (text.empty() && !hadBom))) {
        ReportFailure(context, name, "cannot be read, or its encoding cannot be told");
        return false;
    }
    return true;
}

void WriteUtf8(CommandContext& context, std::u16string_view text) { context.out << Utf16ToUtf8(text); }

void FinishOutput(CommandContext& context) {
    // Buffered output may fail only when it is really written, so the state is tested after the
    // flush. An earlier failed write shows too, as the stream keeps its error state.
    context.out.flush();
    if (!context.out) ReportFailure(context, "standard output", "cannot be written");
}

}  // namespace kelvora::cli
