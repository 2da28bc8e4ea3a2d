// Password-protected 7z archives: pack the files of a folder into one, or extract one into a
// folder. The work is done by an archiver library loaded at run time (see ArchiveCommandLine.h
// for what it is handed); this side only builds the command lines and reports the outcome.
//
// Paths and the password cross as UTF-8 (paths byte for byte), quoted where needed so that
// spaces, quotes and a leading "-" reach the archiver unchanged, and the command line has no
// length limit. No password is kept: the command line holding it is wiped after the call.
#pragma once

#include <string>
#include <string_view>

#include "desktop/ArchiveCommandLine.h"

namespace kelvora {

// Finds the archiver library's entry point. The front ends install one that loads the library
// named in the settings; tests install their own.
class ArchiverLibraryLoader {
public:
    virtual ~ArchiverLibraryLoader() = default;
    // The entry point, or null with the reason in problem (library missing, no entry point).
    virtual SevenZipEntry* FindSevenZip(std::u16string& problem) = 0;
};

// Installs a loader (not owned; it must outlive its use). Pass nullptr to remove it.
void InstallArchiverLibraryLoader(ArchiverLibraryLoader* loader);

struct ArchiveOutcome {
    bool succeeded = false;
    std::u16string message;  // the archiver's own messages, or why it could not be called
};

// Adds the files of folder, with their sub-folders and relative to folder, to the archive
// (created, or updated when it exists), with encrypted contents and names, stored uncompressed.
ArchiveOutcome CreateEncryptedArchive(std::u16string_view folder, std::u16string_view archivePath,
                                      std::u16string_view password);

// Extracts the archive into outputFolder, which is created first (one level) when missing, even
// when the archiver cannot be loaded. Files are written without their folders unless two of them
// share a name; then the folders are kept so that neither overwrites the other. Files already in
// outputFolder with an archived name are overwritten.
ArchiveOutcome ExtractEncryptedArchive(std::u16string_view archivePath, std::u16string_view outputFolder,
                                       std::u16string_view password);

// The command lines the two operations hand to the archiver.
std::string CreateArchiveCommandLine(std::u16string_view folder, std::u16string_view archivePath,
                                     std::u16string_view password);
std::string ExtractArchiveCommandLine(std::u16string_view archivePath, std::u16string_view outputFolder,
                                      std::u16string_view password);

}  // namespace kelvora
