/*
 * Checks the natural splitter in three ways: against the case tables, against random input where
 * only blanks and line feeds may change, and through the in-place English entry point that also
 * writes a dump file. A last test covers the setting that picks the split mode, reading real
 * settings files from a temporary directory. The dump path and the environment variable are
 * process-wide, so the tests that change them set them before the call and put them back
 * afterwards.
 */
#include "segment/NaturalSplitter.h"

#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "segment/SegmentationSettings.h"
#include "segment/SplitMode.h"
#include "tests/segment/NaturalSplitterCases.h"
#include "tests/util/UtilTestSupport.h"
#include "base/Utf.h"

namespace kelvora {
namespace {

using testing::NaturalSplitCase;

std::string Visible(std::u16string_view text) {
    std::string out;
    // Goes unit by unit, so the halves of a surrogate pair reach the conversion separately.
    for (const char16_t unit : text) {
        if (unit == u'\n') {
            out += "<LF>";
        } else if (unit == u'\r') {
            out += "<CR>";
        } else {
            out += Utf16ToUtf8(std::u16string_view(&unit, 1));
        }
    }
    return out;
}

// Taking the table by reference to its deduced array type keeps its length, so a new row is run
// without touching a count.
void ExpectCases(const auto& cases, NaturalLanguage language) {
    for (const NaturalSplitCase& c : cases) {
        SCOPED_TRACE(c.category);
        const std::u16string actual = InsertNaturalSentenceBreaks(c.input, language);
        EXPECT_EQ(actual, c.expected) << "got " << Visible(actual);
    }
}

TEST(NaturalSplitter, EnglishCategories) { ExpectCases(testing::EnglishNaturalCases, NaturalLanguage::English); }

TEST(NaturalSplitter, JapaneseCategories) { ExpectCases(testing::JapaneseNaturalCases, NaturalLanguage::Japanese); }

// Only the gaps between sentences are replaced; every other unit stays, in order, whatever the
// input: lone surrogates, unbalanced brackets, marks at either end.
TEST(NaturalSplitter, KeepsEveryOtherUnitOnAnyInput) {
    const std::u16string alphabet =
        u"aZ9. !?…。！？．「」『』（）()\"'”\n\r　\t•@/1\xD800\xDC00"
        u"とU.S";
    // A fixed seed, with plain remainders instead of a distribution, gives the same inputs on
    // every standard library, so a failing round can be repeated.
    std::mt19937 random(18);
    const auto stripped = [](std::u16string_view text) {
        std::u16string kept;
        for (const char16_t unit : text) {
            // The carriage return isn't dropped here, so losing one fails the test.
            if (unit != u'\n' && unit != u' ' && unit != u'\t' && unit != u'\u3000' && unit != u'\u00A0') kept += unit;
        }
        return kept;
    };
    for (int round = 0; round < 3000; ++round) {
        std::u16string input;
        const std::size_t length = random() % 40;
        for (std::size_t k = 0; k < length; ++k) input += alphabet[random() % alphabet.size()];
        for (const auto language : {NaturalLanguage::English, NaturalLanguage::Japanese}) {
            const std::u16string output = InsertNaturalSentenceBreaks(input, language);
            ASSERT_EQ(stripped(output), stripped(input)) << Visible(input);
        }
    }
}

TEST(NaturalSplitter, EnglishWritesTheDiagnosticCopy) {
    testing::TemporaryDirectory directory;
    const auto dump = directory.Path() / "dump.txt";
    OverrideSegmentationDumpPath(dump);
    std::u16string text = u"Really? Yes.";
    SplitEnglishSentencesNaturally(text);
    // Resetting drops the override before the directory it points into goes away.
    OverrideSegmentationDumpPath(std::nullopt);
    EXPECT_EQ(text, u"Really?\nYes.");
    // The explicit length is needed because the text holds zero bytes: a 2-byte mark plus 12 units
    // of 2 bytes makes 26.
    EXPECT_EQ(testing::ReadFileBytes(dump), std::string("\xFF\xFE"
                                                        "R\0e\0a\0l\0l\0y\0?\0\n\0Y\0e\0s\0.\0",
                                                        26));
}

// Each test runs in a process of its own, so pointing XDG_CONFIG_HOME elsewhere stays local.
TEST(SplitMode, SettingChoosesTheMode) {
    testing::TemporaryDirectory directory;
    ::setenv("XDG_CONFIG_HOME", directory.Path().c_str(), 1);
    struct SettingCase {
        const char* file;  // nullptr: no settings file
        SplitMode mode;
        // nullptr means no complaint is expected, as for the empty value; "Natural" is reported
        // because case matters.
        const char* invalid;
    };
    const SettingCase cases[] = {
        {nullptr, SplitMode::Classic, nullptr},
        {"[analysis]\nsplit=natural\n", SplitMode::Natural, nullptr},
        {"[analysis]\nsplit=classic\n", SplitMode::Classic, nullptr},
        {"[analysis]\nsplit=\n", SplitMode::Classic, nullptr},
        {"[analysis]\nsplit=Natural\n", SplitMode::Classic, "Natural"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        // Clears the previous case's file, which would otherwise still be found by a case without
        // one.
        std::filesystem::remove_all(directory.Path() / "kelvora");
        if (c.file) directory.Write("kelvora/kelvora.ini", c.file);
        const SplitModeChoice choice = SplitModeSetting();
        EXPECT_EQ(choice.mode, c.mode);
        EXPECT_EQ(choice.invalidValue.has_value(), c.invalid != nullptr);
        if (c.invalid) {
            EXPECT_EQ(*choice.invalidValue, c.invalid);
        }
    }
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace kelvora
