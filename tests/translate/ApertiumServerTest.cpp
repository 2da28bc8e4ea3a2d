// The Apertium service against a real Apertium server (APy with the English-Spanish data),
// started by each test on a free loopback port and stopped when the test ends, also when it
// fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "app/cli/CliSupport.h"
#include "base/Utf.h"
#include "platform/curl/CurlFormPoster.h"
#include "tests/translate/ApertiumServer.h"
#include "tests/util/UtilTestSupport.h"
#include "translate/WebTranslator.h"

namespace kelvora {
namespace {

// Members are built in declaration order and destroyed in reverse: directory_ has to come before
// server_, whose log file lies in it, and the server is stopped before directory_ goes.
class ApertiumServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFormPoster(&poster_);
        // An empty string means the server answers; otherwise the text, log included, appears in
        // the failure message. A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_EQ(server_.WaitUntilServing(), "");
        // The port differs from run to run, so the address is filled in here, before a test builds
        // its translator from settings_.
        settings_.Host(TranslationService::Apertium) = server_.Host();
    }
    // Runs before the members are destroyed, so the installed pointer does not outlive poster_.
    void TearDown() override { InstallFormPoster(nullptr); }

    testing::TemporaryDirectory directory_;
    testing::ApertiumServer server_{KELVORA_APERTIUM_SCRIPT, directory_.Path() / "apertium-apy.log"};
    CurlFormPoster poster_;
    TranslationSettings settings_;
};

TEST_F(ApertiumServerTest, TranslatesEnglishToSpanishAndBack) {
    WebTranslator translator(settings_);
    translator.SetEnabled(TranslationService::Apertium, true);
    translator.Translate(u"The house is red.", u"English to Spanish");
    translator.WaitForWorkers();
    ASSERT_EQ(translator.Outcome(TranslationService::Apertium), ServiceOutcome::Translated);
    const std::u16string spanish = translator.Result(TranslationService::Apertium);
    EXPECT_EQ(spanish, u"La casa es roja.");

    // The Spanish just received is the input for the way back.
    translator.Translate(spanish, u"Spanish to English");
    translator.WaitForWorkers();
    EXPECT_EQ(translator.Result(TranslationService::Apertium), u"The house is red.");

    // Characters beyond ASCII survive the form and the answer.
    translator.Translate(u"El niño come una manzana.", u"Spanish to English");
    translator.WaitForWorkers();
    EXPECT_EQ(translator.Result(TranslationService::Apertium), u"The boy eats an apple.");
}

TEST_F(ApertiumServerTest, APairWithoutLanguageDataIsEmptiedWithoutTranslating) {
    WebTranslator translator(settings_);
    translator.SetEnabled(TranslationService::Apertium, true);
    translator.Translate(u"The house is red.", u"English to Spanish");
    translator.WaitForWorkers();
    // The result must hold text first; otherwise the empty result below would not show that the
    // second call cleared it.
    ASSERT_FALSE(translator.Result(TranslationService::Apertium).empty());
    translator.Translate(u"The house is red.", u"English to French");
    translator.WaitForWorkers();
    EXPECT_EQ(translator.Outcome(TranslationService::Apertium), ServiceOutcome::UnsupportedPair);
    EXPECT_EQ(translator.Result(TranslationService::Apertium), u"");
}

TEST_F(ApertiumServerTest, TheCommandLinePrintsTheSpanish) {
    ::setenv("XDG_CONFIG_HOME", directory_.Path().c_str(), 1);
    // The command line is not handed settings_; it learns the server's address from this file
    // under the directory set above.
    directory_.Write("kelvora/kelvora.ini", "[translation]\napertium_host = " + server_.Host() + "\n");
    std::ostringstream out, err;
    cli::CommandContext context{out, err};
    std::vector<std::string> arguments = {"kelvora-cli", "translate", "--pair", "English to Spanish", "The house is red."};
    std::vector<char*> argv;
    // The pointers refer into the strings of arguments, which must stay unchanged until the call
    // returns.
    for (auto& argument : arguments) argv.push_back(argument.data());
    EXPECT_EQ(cli::RunCommandLine(static_cast<int>(argv.size()), argv.data(), context), cli::ExitSuccess) << err.str();
    EXPECT_EQ(out.str(), "[Apertium]\nLa casa es roja.\n");
}

}  // namespace
}  // namespace kelvora
