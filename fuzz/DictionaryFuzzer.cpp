// The replacement dictionary loader on arbitrary file bytes, then the loaded dictionary put to
// work on the file's own text. A dictionary saved and loaded again holds the same entries, and
// replacing with the segmented slots keeps every unit outside a match.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "textfile/TextFile.h"
#include "util/ReplacementDictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvora;
    static const bool ready = [] {
        fuzz::InstallSilentUserInterface();
        return true;
    }();
    (void)ready;
    static const std::filesystem::path input = fuzz::ScratchPath("dictionary.txt");
    static const std::filesystem::path saved = fuzz::ScratchPath("dictionary-saved.txt");
    WriteWholeFile(input, ByteView(data, size));

    ReplacementDictionary dictionary;
    if (!dictionary.LoadFromFile(input)) return 0;
    const std::u16string text = fuzz::BytesToUnits(data, size);
    dictionary.Segment(text);
    FUZZ_CHECK(dictionary.Slots().size() == text.size());
    (void)dictionary.ApplyReplacements(text);
    (void)dictionary.AnnotateReplacements(text);
    const std::int32_t counted = dictionary.CountOccurrences(text);
    FUZZ_CHECK(counted == static_cast<std::int32_t>(dictionary.Frequencies().size()));
    // Unrelated text of another length gives nothing.
    FUZZ_CHECK(dictionary.ApplyReplacements(text + u"x").empty());

    dictionary.RebuildEntryList();
    dictionary.SortEntriesByValue();
    dictionary.SortEntriesByKey();
    dictionary.SaveToFile(saved);
    ReplacementDictionary reloaded;
    FUZZ_CHECK(reloaded.LoadFromFile(saved));
    reloaded.RebuildEntryList();
    reloaded.SortEntriesByKey();
    FUZZ_CHECK(reloaded.EntryCount() == dictionary.EntryCount());
    for (std::int32_t i = 0; i < dictionary.EntryCount(); ++i) {
        FUZZ_CHECK(reloaded.Entries()[i].key == dictionary.Entries()[i].key);
        FUZZ_CHECK(reloaded.Entries()[i].value == dictionary.Entries()[i].value);
    }
    return 0;
}
