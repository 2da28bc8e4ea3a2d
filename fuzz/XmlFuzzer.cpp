// The XML node texts on arbitrary documents written to a file: collected, then rewritten with an
// identity transformation, which must leave the file byte for byte as it was, then rewritten with
// a transformation that changes every text: when that rewrite fails, the file is untouched. The
// first byte picks the node query.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/xml/LibxmlNodeTextService.h"
#include "textfile/TextFile.h"
#include "util/XmlNodeTexts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvora;
    static const bool ready = [] {
        fuzz::InstallSilentUserInterface();
        InstallLibxmlNodeTextService();
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    static constexpr const char16_t* queries[] = {u"//*", u"/*", u"//p", u"//*[@id]", u"//text()/..", u"//@*", u"/"};
    const std::u16string_view query = queries[data[0] % std::size(queries)];
    static const std::filesystem::path path = fuzz::ScratchPath("document.xml");
    const ByteView document(data + 1, size - 1);
    WriteWholeFile(path, document);

    std::u16string collected;
    const bool collectFailed = CollectXmlNodeTexts(path, query, collected);

    (void)ReplaceXmlNodeTexts(path, query, [](std::u16string&) {});
    const ByteBlock afterIdentity = ReadWholeFile(path);
    FUZZ_CHECK(afterIdentity.size() == document.size());
    FUZZ_CHECK(std::equal(afterIdentity.begin(), afterIdentity.end(), document.begin()));

    if (collectFailed) return 0;
    const bool replaceFailed = ReplaceXmlNodeTexts(path, query, [](std::u16string& text) { text += u"Z"; });
    if (replaceFailed) {
        const ByteBlock afterFailure = ReadWholeFile(path);
        FUZZ_CHECK(afterFailure.size() == document.size());
        FUZZ_CHECK(std::equal(afterFailure.begin(), afterFailure.end(), document.begin()));
    }
    return 0;
}
