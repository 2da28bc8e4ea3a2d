/*
 * Splits and rebuilds paths as plain text, and asks the file system through std::filesystem calls
 * that report failures in an error code. The path functions all rest on SplitPath, so they agree
 * on what an extension is. Collecting runs from a path list through SplitPathList to single paths,
 * and from each directory into the recursive Walk, which filters names with MatchesFileMask and
 * appends to the caller's vector. DeletePath and LoadUtf16File also show their failures to the
 * user; the other functions report them only through their results.
 */
#include "util/PathHelpers.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <system_error>

#include "textfile/TextFile.h"
#include "base/UserInterface.h"
#include "base/Utf.h"

namespace kelvora {
namespace {

namespace fs = std::filesystem;

constexpr std::u16string_view CannotOpenMessage = u"%s を開けませんでした。";
constexpr std::u16string_view NeedsBomMessage = u"BOM付きUTF16LEで保存し直してください。";
constexpr std::u16string_view CannotDeleteMessage = u"%s を削除できませんでした。";

// Views into the path given to SplitPath, valid only as long as that string; the three joined
// together give the path again.
struct PathParts {
    std::u16string_view directory;  // with its final "/"
    std::u16string_view stem;
    std::u16string_view extension;  // with its dot
};

PathParts SplitPath(std::u16string_view path) {
    const std::size_t slash = path.rfind(u'/');
    const std::size_t nameStart = slash == std::u16string_view::npos ? 0 : slash + 1;
    const std::u16string_view name = path.substr(nameStart);
    // Only the last dot counts: "a.tar.gz" splits into "a.tar" and ".gz". Setting dot to the
    // name's length makes the extension empty.
    std::size_t dot = name.rfind(u'.');
    // A leading dot names a hidden file, and "." and ".." are no extensions.
    if (dot == 0 || dot == std::u16string_view::npos || name == u"..") dot = name.size();
    return {path.substr(0, nameStart), name.substr(0, dot), name.substr(dot)};
}

// Simple case folding per code unit; surrogates stay as they are, so lengths never change.
std::u16string FoldCase(std::u16string_view text) {
    std::u16string folded(text);
    for (char16_t& unit : folded) {
        if (!U16_IS_SURROGATE(unit)) unit = static_cast<char16_t>(u_foldCase(unit, U_FOLD_CASE_DEFAULT));
    }
    return folded;
}

// Going back to the last "*" alone is enough, since it can take over whatever an earlier one would
// have given up. With name "aab" and mask "*ab", the "b" fails against the second "a", so the star
// takes one unit more and "ab" matches from index 1.
bool GlobMatch(std::u16string_view name, std::u16string_view mask) {
    // Iterative wildcard matching: remember the last "*" and retry it one unit further on failure.
    std::size_t n = 0, m = 0;
    std::size_t starMask = std::u16string_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == u'*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::u16string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*') ++m;
    // The name is used up here, so the mask matches only if nothing but stars was left of it.
    return m == mask.size();
}

// "/data" and "/data/" both give "/data/a.txt" for "a.txt"; an empty directory gives the bare
// name.
std::u16string JoinPath(std::u16string_view directory, std::u16string_view name) {
    std::u16string path(directory);
    if (!path.empty() && path.back() != u'/') path.push_back(u'/');
    path.append(name);
    return path;
}

void Walk(const CancelFlag& cancelFlag, std::vector<std::u16string>& files, bool recurse,
          std::u16string_view directory, std::u16string_view mask) {
    // Error-code forms only, the step to the next entry included: a directory that cannot be
    // opened, or whose reading fails part way (an I/O error, a share that went away), keeps the
    // entries read so far, and the walk goes on with the rest of the tree.
    std::error_code error;
    for (fs::directory_iterator entry(Utf16ToPath(directory), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::u16string name = PathToUtf16(entry->path().filename());
        if (MatchesFileMask(name, mask)) {
            std::error_code typeError;
            const bool isDirectory = entry->is_directory(typeError);
            // is_directory follows links, so a link to a directory is neither listed nor entered.
            // Everything else is listed, including an entry whose type cannot be read, since the
            // test then gives false.
            if (!isDirectory) {
                files.push_back(JoinPath(directory, name));
            } else if (recurse && !entry->is_symlink(typeError)) {
                Walk(cancelFlag, files, recurse, JoinPath(directory, name), mask);
            }
        }
        // A cancelled inner Walk returns to this same test in its caller, so the whole recursion
        // unwinds. Files found so far stay in the vector.
        if (cancelFlag.load() != 0) return;
    }
}

}  // namespace

bool ExtensionContains(std::u16string_view path, std::u16string_view text) {
    // An empty text is found in every extension, even in an empty one.
    return FoldCase(SplitPath(path).extension).find(FoldCase(text)) != std::u16string::npos;
}

bool FileExists(std::u16string_view path) {
    if (path.empty()) return false;
    std::error_code error;
    const fs::file_status status = fs::status(Utf16ToPath(path), error);
    // Anything that exists and is not a directory counts, devices and sockets included.
    return !error && fs::exists(status) && !fs::is_directory(status);
}

bool DirectoryExists(std::u16string_view path) {
    if (path.empty()) return false;
    std::error_code error;
    return fs::is_directory(Utf16ToPath(path), error) && !error;
}

std::u16string DirectoryOf(std::u16string_view path) { return std::u16string(SplitPath(path).directory); }

std::u16string FileNameOf(std::u16string_view path) {
    const PathParts parts = SplitPath(path);
    return std::u16string(parts.stem) + std::u16string(parts.extension);
}

std::u16string LowerExtension(std::u16string_view path) {
    std::u16string extension(SplitPath(path).extension);
    for (char16_t& unit : extension) {
        if (!U16_IS_SURROGATE(unit)) unit = static_cast<char16_t>(u_tolower(unit));
    }
    return extension;
}

// "/data/a.txt" with "bak" gives "/data/a.bak", and ".profile" with "bak" gives ".profile.bak",
// because its leading dot starts no extension.
std::u16string WithExtension(std::u16string_view path, std::u16string_view extension) {
    const PathParts parts = SplitPath(path);
    std::u16string result(parts.directory);
    result.append(parts.stem);
    if (!extension.empty() && extension.front() != u'.') result.push_back(u'.');
    result.append(extension);
    return result;
}

// The new string is complete before path is assigned, so extension may be a view into path itself.
void ReplaceExtension(std::u16string& path, std::u16string_view extension) { path = WithExtension(path, extension); }

std::u16string ModulePath() {
    std::error_code error;
    // Linux keeps a link to the running program's file here.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? std::u16string() : PathToUtf16(program);
}

std::u16string TempFilePath() {
    std::error_code error;
    std::u16string directory = PathToUtf16(fs::temp_directory_path(error));
    if (error || directory.empty()) directory = u"/tmp";
    while (directory.size() > 1 && directory.back() == u'/') directory.pop_back();
    // "/kelvora-" brings its own slash, so the root becomes an empty prefix and the path does not
    // begin with "//".
    if (directory == u"/") directory.clear();

    static constexpr char16_t Alphabet[] = u"abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    // The bounds are inclusive and std::size counts the terminating null: 37 elements, less 2,
    // gives the last index 35, the "9".
    std::uniform_int_distribution<std::size_t> pick(0, std::size(Alphabet) - 2);
    for (;;) {
        std::u16string path = directory + u"/kelvora-";
        for (int i = 0; i < 16; ++i) path.push_back(Alphabet[pick(device)]);
        std::error_code statusError;
        // symlink_status does not follow links, so a link whose target is missing still counts as
        // a name in use.
        if (!fs::exists(fs::symlink_status(Utf16ToPath(path), statusError))) return path;
    }
}

bool DeletePath(std::u16string_view path) {
    // Returns false in every case, so that each failing step can report and leave in one
    // statement.
    auto fail = [&](const std::error_code& reason) {
        std::u16string message = FormatMessage(CannotDeleteMessage, path);
        message += u" (" + Utf8ToUtf16(reason.message()) + u")";
        CurrentUserInterface().ShowMessage(message);
        return false;
    };
    if (path.empty()) return fail(std::make_error_code(std::errc::no_such_file_or_directory));
    const fs::path target = Utf16ToPath(path);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(target, error);
    // remove_all treats a missing path as success, so it has to be caught here. The status may
    // report it without an error code, and then one is supplied for the message.
    if (error || !fs::exists(status)) return fail(error ? error : std::make_error_code(std::errc::no_such_file_or_directory));
    // The root of the file system is never a sensible target, whatever spelling reaches it.
    if (fs::weakly_canonical(target, error) == fs::path("/")) return fail(std::make_error_code(std::errc::permission_denied));
    fs::remove_all(target, error);
    // The removal may have stopped part way, so false does not mean that the directory is still
    // complete.
    if (error) return fail(error);
    return true;
}

std::vector<std::u16string> SplitPathList(std::u16string_view pathList) {
    std::vector<std::u16string> paths;
    std::size_t start = 0;
    // The list "/a" "/b" with its quotes is cut into an empty piece, /a, a space, /b and an empty
    // piece, which leaves two paths. When no quote is left, start becomes size + 1 and the loop
    // ends.
    while (start <= pathList.size()) {
        std::size_t quote = pathList.find(u'"', start);
        if (quote == std::u16string_view::npos) quote = pathList.size();
        const std::u16string_view piece = pathList.substr(start, quote - start);
        if (!piece.empty() && piece != u" ") paths.emplace_back(piece);
        start = quote + 1;
    }
    return paths;
}

bool MatchesFileMask(std::u16string_view name, std::u16string_view mask) {
    if (mask.empty()) return true;
    const std::u16string foldedName = FoldCase(name);
    const std::u16string foldedMask = FoldCase(mask);
    if (GlobMatch(foldedName, foldedMask)) return true;
    // A trailing ".*" stands for "any extension or none".
    if (foldedMask.size() >= 2 && foldedMask.ends_with(u".*") && foldedName.find(u'.') == std::u16string::npos) {
        // "readme" fails against "*.*" for want of a dot; without the last two units the mask is
        // "*", which matches.
        return GlobMatch(foldedName, std::u16string_view(foldedMask).substr(0, foldedMask.size() - 2));
    }
    return false;
}

void CollectDirectoryFiles(const CancelFlag& cancelFlag, std::vector<std::u16string>& files, bool recurse,
                           std::u16string_view directory, std::u16string_view mask) {
    if (directory.empty()) return;
    Walk(cancelFlag, files, recurse, directory, mask);
}

void CollectFilePaths(const CancelFlag& cancelFlag, std::u16string_view pathList, std::vector<std::u16string>& files,
                      bool recurse, std::u16string_view mask) {
    const std::u16string maskExtension = LowerExtension(mask);
    for (const std::u16string& piece : SplitPathList(pathList)) {
        if (cancelFlag.load() != 0) return;
        if (DirectoryExists(piece)) {
            CollectDirectoryFiles(cancelFlag, files, recurse, piece, mask);
        } else if ((maskExtension.empty() || maskExtension == LowerExtension(piece)) && FileExists(piece)) {
            files.push_back(piece);
        }
    }
}

void CollectFiles(const CancelFlag& cancelFlag, std::u16string_view pathList, std::vector<std::u16string>& files,
                  bool recurse, std::u16string_view mask) {
    CollectFilePaths(cancelFlag, pathList, files, recurse, mask);
    // With path list "/data", 5 units go and "/data/sub/a.txt" becomes "/sub/a.txt".
    for (std::u16string& file : files) file.erase(0, std::min(file.size(), pathList.size()));
    std::sort(files.begin(), files.end());
}

void DirectoryFromPathList(std::u16string& pathList) {
    // The pieces are copies, so pathList can be overwritten inside the loop. A piece without "/"
    // has an empty directory, which never exists here, and is passed over.
    for (const std::u16string& piece : SplitPathList(pathList)) {
        std::u16string directory = DirectoryOf(piece);
        if (DirectoryExists(directory)) {
            pathList = std::move(directory);
            return;
        }
    }
}

bool LoadUtf16File(std::u16string_view path, std::u16string& text) {
    BusyCursor busy;
    std::string error;
    const ByteBlock bytes = ReadWholeFile(Utf16ToPath(path), &error);
    if (!error.empty()) {
        CurrentUserInterface().ShowMessage(FormatMessage(CannotOpenMessage, path));
        return false;
    }
    // The size is tested first, so that a shorter file is not read past its end. A file of just
    // the mark is accepted and gives an empty text.
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) {
        CurrentUserInterface().ShowMessage(NeedsBomMessage);
        return false;
    }
    // Cleared only after both checks have passed, which is what keeps the caller's text on
    // failure.
    text.clear();
    AppendLittleEndianUnits(ByteView(bytes).subspan(2), text);
    if (const std::size_t end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
    return true;
}

}  // namespace kelvora
