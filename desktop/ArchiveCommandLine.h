// The command line of the archiver library and the library's one entry point.
//
// A command line is a string of words separated by spaces or tabs. A word may hold double-quoted
// parts; inside them a backslash escapes a double quote or a backslash, so any text, spaces,
// quotes, backslashes and line breaks included, crosses as one word. Outside quotes every
// character stands for itself (a backslash too). A word that starts with an unquoted "-" is a
// switch; a word that starts quoted never is, so a path such as "-notes" stays a path. Text is
// UTF-8 (file names: their bytes).
//
// What the library does with the words:
//   COMMAND SWITCH... ARCHIVE [FOLDER/] [NAME...]
// COMMAND is a (add), u (update), e (extract without paths), x (extract with paths), l (list) or
// t (test). "-pPASSWORD" gives the password, which never reaches another process's argument list.
// A word that ends in "/" after the archive names a folder: for a and u the NAMEs (wildcards
// allowed) are taken from it and stored relative to it; for e and x the files are written into
// it. Other switches are the 7-Zip program's own; "-hide" is accepted and has no effect (no
// window is ever shown).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora {

// The library's entry point: window is unused (pass null); the outcome, the program's own
// messages or a description of what went wrong, is written to output as a terminated string of
// at most outputSize - 1 bytes (when longer, its end is kept behind a "...\n" mark). Returns 0 on
// success and non-zero on any failure.
using SevenZipEntry = int(void* window, const char* commandLine, char* output, std::uint32_t outputSize);
inline constexpr const char* SevenZipEntryName = "SevenZip";

// The word as it must be written on a command line so that it splits back exactly.
std::string QuoteArchiverWord(std::string_view word);

// The value of a switch ("-p" followed by it): quoted only where it would not split back, so an
// empty value adds nothing.
std::string QuoteArchiverSwitchValue(std::string_view value);

struct ArchiverWord {
    std::string text;
    bool isSwitch = false;
};

// The words of a command line; nullopt when a quote is left open.
std::optional<std::vector<ArchiverWord>> SplitArchiverCommandLine(std::string_view commandLine);

}  // namespace kelvora
