/*
 * Builds 7z command lines and runs them through the entry point that the installed loader finds.
 * Each operation rejects empty names, builds its line and hands it to RunArchiver, which turns the
 * result code and message buffer into an ArchiveOutcome. A loader has to be installed first;
 * without one, a run fails with a message.
 */
#include "desktop/EncryptedArchive.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <vector>

#include "base/Utf.h"

namespace kelvora {
namespace {

std::atomic<ArchiverLibraryLoader*> installedLoader{nullptr};

// Room for the archiver's messages; a longer report keeps its end, where the outcome is.
constexpr std::uint32_t OutputSize = 64 * 1024;

// The folder as a command-line word that names a folder: it ends in "/".
std::string FolderWord(std::u16string_view folder) {
    std::string bytes = Utf16ToPathBytes(folder);
    // The slash is added before quoting so that it belongs to the word: /a b becomes "/a b/". An
    // empty folder would become "/", the root, so both operations reject empty names beforehand.
    if (bytes.empty() || bytes.back() != '/') bytes += '/';
    return QuoteArchiverWord(bytes);
}

std::string PasswordSwitch(std::u16string_view password) {
    // The -p stays outside the quotes, because a word that starts quoted is not a switch: password
    // a b gives -p"a b".
    return "-p" + QuoteArchiverSwitchValue(Utf16ToUtf8(password));
}

void Wipe(std::string& secret) {
    // clear alone would reset the length and could leave the characters in memory.
    std::fill(secret.begin(), secret.end(), '\0');
    // The fill above must not be dropped as a dead store.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    secret.clear();
}

ArchiveOutcome RunArchiver(std::string commandLine) {
    ArchiveOutcome outcome;
    // Read once, so the null check and the call use the same loader.
    ArchiverLibraryLoader* loader = installedLoader.load();
    SevenZipEntry* sevenZip = nullptr;
    if (!loader) {
        outcome.message = u"No archiver library is set up.";
    } else {
        // When this returns null, the loader's reason stays as the outcome's message.
        sevenZip = loader->FindSevenZip(outcome.message);
    }
    if (sevenZip) {
        std::vector<char> output(OutputSize, '\0');
        const int result = sevenZip(nullptr, commandLine.c_str(), output.data(), OutputSize);
        // Ends the text inside the buffer whatever the library wrote, so the conversion below
        // can't read past it.
        output.back() = '\0';
        outcome.succeeded = result == 0;
        outcome.message = Utf8ToUtf16(output.data());
    }
    // Comes after the call, which reads this string through c_str, and also runs when no entry
    // point was found.
    Wipe(commandLine);
    return outcome;
}

}  // namespace

void InstallArchiverLibraryLoader(ArchiverLibraryLoader* loader) { installedLoader.store(loader); }

std::string CreateArchiveCommandLine(std::u16string_view folder, std::u16string_view archivePath,
                                     std::u16string_view password) {
    // The folder word has to follow the archive; the * after it is then matched inside that
    // folder.
    return "u -t7z -mx=0 -mhe=on -mmt=on " + PasswordSwitch(password) + " -hide " +
           QuoteArchiverWord(Utf16ToPathBytes(archivePath)) + " " + FolderWord(folder) + " *";
}

std::string ExtractArchiveCommandLine(std::u16string_view archivePath, std::u16string_view outputFolder,
                                      std::u16string_view password) {
    return "e -t7z " + PasswordSwitch(password) + " -hide " + QuoteArchiverWord(Utf16ToPathBytes(archivePath)) + " " +
           FolderWord(outputFolder);
}

ArchiveOutcome CreateEncryptedArchive(std::u16string_view folder, std::u16string_view archivePath,
                                      std::u16string_view password) {
    if (folder.empty() || archivePath.empty()) return {false, u"Both a folder and an archive must be named."};
    return RunArchiver(CreateArchiveCommandLine(folder, archivePath, password));
}

ArchiveOutcome ExtractEncryptedArchive(std::u16string_view archivePath, std::u16string_view outputFolder,
                                       std::u16string_view password) {
    if (outputFolder.empty() || archivePath.empty()) return {false, u"Both an archive and a folder must be named."};
    std::error_code ignored;  // an existing folder, or one that cannot be made: the archiver says
    std::filesystem::create_directory(Utf16ToPath(outputFolder), ignored);
    return RunArchiver(ExtractArchiveCommandLine(archivePath, outputFolder, password));
}

}  // namespace kelvora
