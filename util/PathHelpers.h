// Path arithmetic and file-system helpers: directory, name and extension of a path, existence
// tests, the program's own path, fresh temporary names, deletion, collecting files from
// directories and from a path list, and reading a UTF-16LE file with byte order mark.
//
// Paths are POSIX paths held as UTF-16, converted to the file system's bytes and back without
// loss (PathToUtf16 in util/Utf.h), so names that are not UTF-8 work as well: "/" separates, there
// is no drive, and the directory part keeps its final "/". The extension is the last "." of the
// name and what follows; a name's leading dot does not start one (".profile" has none). A path list
// is one path, or several paths each in double quotes separated by single spaces, as a
// multi-selection file box writes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/CancelFlag.h"

namespace kelvora {

// The extension with its dot contains text, ignoring case (ICU simple case folding).
bool ExtensionContains(std::u16string_view path, std::u16string_view text);

// Symbolic links are followed; a path that cannot be examined is neither.
bool FileExists(std::u16string_view path);
bool DirectoryExists(std::u16string_view path);

// "/data/a.txt" gives "/data/"; a path without "/" gives "".
std::u16string DirectoryOf(std::u16string_view path);
// "/data/a.txt" gives "a.txt".
std::u16string FileNameOf(std::u16string_view path);
// The extension with its dot, lower-cased: "/A.TXT" gives ".txt"; "" when there is none.
std::u16string LowerExtension(std::u16string_view path);
// The path with its extension replaced (or added); a dot is put in front of an extension without
// one, and an empty extension removes the old one.
std::u16string WithExtension(std::u16string_view path, std::u16string_view extension);
void ReplaceExtension(std::u16string& path, std::u16string_view extension);

// The running program's file; empty when the system does not tell.
std::u16string ModulePath();
// A path in the temporary directory naming no existing file at the time of the call; the file is
// not created. The name is random and unguessable, but a caller must still create the file
// exclusively (O_EXCL), since another process may take the name in between.
std::u16string TempFilePath();

// Removes a file, or a directory with everything in it (symbolic links themselves, never their
// targets). A failure, a missing path included, is reported through the user interface; the
// result says whether the path was removed. The root directory "/" is refused.
bool DeletePath(std::u16string_view path);

// The paths of a path list: cut at every double quote, empty pieces and single spaces dropped.
std::vector<std::u16string> SplitPathList(std::u16string_view pathList);

// Whether a file name matches a mask of the file-search kind, ignoring case: "*" any run, "?"
// any one character, and a trailing ".*" also matches a name without dot ("*.*" matches all).
// An empty mask matches all.
bool MatchesFileMask(std::u16string_view name, std::u16string_view mask);

// Appends every file of directory whose name matches mask (all when mask is empty), in the order
// the file system returns entries, each as directory "/" name. With recurse, subdirectories whose
// names match the mask are walked the same way, depth first; symbolic links to directories are
// not entered, so a link cycle cannot trap the walk. The cancel flag is read after every entry.
// File-system errors never throw: a directory that cannot be opened is skipped, one whose reading
// fails part way keeps the entries read before the failure, and the walk goes on.
void CollectDirectoryFiles(const CancelFlag& cancelFlag, std::vector<std::u16string>& files, bool recurse,
                           std::u16string_view directory, std::u16string_view mask);

// Appends, for each path of the list in turn: the files of a directory (see above; the directory
// named is always walked, its subdirectories only with recurse); a path that is an existing file
// when mask has no extension or the same lower-cased extension. Full paths, in the order found;
// files is not emptied first.
void CollectFilePaths(const CancelFlag& cancelFlag, std::u16string_view pathList, std::vector<std::u16string>& files,
                      bool recurse, std::u16string_view mask);

// As CollectFilePaths, then removes as many code units as pathList has from the front of every
// string in files (those there before the call included; a shorter one becomes empty) and sorts
// files by code unit. For one directory without final "/" that leaves paths relative to it, each
// beginning with "/"; for any other path list the shortened strings mean little.
void CollectFiles(const CancelFlag& cancelFlag, std::u16string_view pathList, std::vector<std::u16string>& files,
                  bool recurse, std::u16string_view mask);

// Replaces the path list by the directory part of its first path whose directory exists; leaves
// it unchanged when there is none.
void DirectoryFromPathList(std::u16string& pathList);

// Reads a UTF-16LE file with byte order mark into text, up to its first U+0000. A file that
// cannot be opened or lacks the mark is reported through the user interface and leaves text
// unchanged; the result says whether text was replaced.
bool LoadUtf16File(std::u16string_view path, std::u16string& text);

}  // namespace kelvora
