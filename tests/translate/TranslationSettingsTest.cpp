/*
 * Checks how the translation settings are read from an ini file in a temporary configuration
 * directory, and how service keys and names map to services. The fixture redirects the
 * configuration directory before each test body; a test then writes the ini text, if it needs any,
 * and loads the settings after that. A value that cannot be used shows up twice: as the default in
 * the settings and as a message in the problems list.
 */
#include "translate/TranslationSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/util/UtilTestSupport.h"

namespace kelvora {
namespace {

// Each test runs in a process of its own, so pointing XDG_CONFIG_HOME elsewhere stays local.
class TranslationSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_CONFIG_HOME", directory_.Path().c_str(), 1); }
    void Write(const std::string& ini) { directory_.Write("kelvora/kelvora.ini", ini); }
    testing::TemporaryDirectory directory_;
};

TEST_F(TranslationSettingsTest, WithoutFileOnlyApertiumIsConfigured) {
    std::vector<std::string> problems;
    const TranslationSettings settings = LoadTranslationSettings(&problems);
    // A missing file is not a problem to report: the built-in values stand, and an empty host
    // marks a service as not configured.
    EXPECT_TRUE(problems.empty());
    for (const TranslationService service : AllTranslationServices) {
        EXPECT_EQ(settings.Host(service), service == TranslationService::Apertium ? "127.0.0.1:2737" : "")
            << ServiceKey(service);
    }
    EXPECT_EQ(settings.limits.connectTimeout, RequestLimits().connectTimeout);
    EXPECT_EQ(settings.ansiCodePage, 932u);
}

TEST_F(TranslationSettingsTest, ReadsHostsLimitsAndTheAnsiCodePage) {
    Write("[translation]\n"
          "google_host = translate.example.com\n"
          "livedoor_host = 192.0.2.7:8080\n"
          "apertium_host =\n"  // switched off
          "connect_timeout_seconds = 2.5\n"
          "timeout_seconds = soon\n"
          "max_answer_bytes = 1000\n"
          "[system]\n"
          "ansi_code_page = 1252\n");
    std::vector<std::string> problems;
    const TranslationSettings settings = LoadTranslationSettings(&problems);
    EXPECT_EQ(settings.Host(TranslationService::Google), "translate.example.com");
    EXPECT_EQ(settings.Host(TranslationService::Livedoor), "192.0.2.7:8080");
    EXPECT_EQ(settings.Host(TranslationService::Excite), "");
    EXPECT_EQ(settings.Host(TranslationService::Apertium), "");
    // Seconds may have a fraction: 2.5 is stored as 2500 milliseconds.
    EXPECT_EQ(settings.limits.connectTimeout, std::chrono::milliseconds(2500));
    EXPECT_EQ(settings.limits.timeout, RequestLimits().timeout);  // not a number: the default
    EXPECT_EQ(settings.limits.maxAnswerBytes, 1000u);
    EXPECT_EQ(settings.ansiCodePage, 1252u);
    // The unreadable timeout is the one problem. An empty apertium_host is a valid way to remove
    // the default host, and the absent Excite host is not reported either.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "translation.timeout_seconds: \"soon\" is not a positive number; using 120");
}

TEST(TranslationService, KeysAndNames) {
    for (const TranslationService service : AllTranslationServices) {
        EXPECT_EQ(ServiceFromKey(ServiceKey(service)), service);
    }
    EXPECT_EQ(ServiceFromKey("bing"), std::nullopt);
    EXPECT_EQ(ServiceDisplayName(TranslationService::Yahoo), u"Yahoo! JAPAN");
}

}  // namespace
}  // namespace kelvora
