// kelvora-cli translate as a user meets it, with the services' hosts in a settings file that
// points at an imitation of the pages on the loopback interface.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>

#include "app/cli/CliSupport.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/translate/LoopbackServer.h"
#include "tests/util/UtilTestSupport.h"

namespace kelvora::cli {
namespace {

// Google's page and an Apertium server on one loopback server; livedoor's host refuses
// connections; the other services have no host. Each test runs in a process of its own, so the
// settings directory set here stays local.
class TranslateCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.Route("/translate_t", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("<div id=result_box dir=\"ltr\">G:" + request.get_param_value("text") + "</div>", "text/html");
        });
        server_.Route("/listPairs", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"responseData": [{"sourceLanguage": "eng", "targetLanguage": "spa"}]})", "application/json");
        });
        server_.Route("/translate", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(R"({"responseData": {"translatedText": "A:)" + request.get_param_value("q") + "\"}}",
                                 "application/json");
        });
        ::setenv("XDG_CONFIG_HOME", directory_.Path().c_str(), 1);
        directory_.Write("kelvora/kelvora.ini", "[translation]\n"
                                                "google_host = " + server_.Host() + "\n"
                                                "livedoor_host = " + refusing_.Host() + "\n"
                                                "apertium_host = " + server_.Host() + "\n"
                                                "timeout_seconds = 5\n");
    }

    kelvora::testing::LoopbackServer server_;
    kelvora::testing::LoopbackSocket refusing_ = kelvora::testing::RefusingPort();
    kelvora::testing::TemporaryDirectory directory_;
};

TEST_F(TranslateCommandTest, PrintsEachResultUnderItsServiceName) {
    const Outcome outcome = RunCli({"translate", "--pair", "English to Spanish", "The house"});
    EXPECT_EQ(outcome.status, ExitSuccess) << outcome.err;
    EXPECT_EQ(outcome.out, "[Google]\nG:The house\n\n[Apertium]\nA:The house\n");
    // The failed service is named; services without a host were not asked.
    EXPECT_TRUE(Contains(outcome.err, "livedoor: no answer from " + refusing_.Host())) << outcome.err;
    EXPECT_FALSE(Contains(outcome.err, "excite")) << outcome.err;
}

TEST_F(TranslateCommandTest, NamedServicesAndJson) {
    const Outcome outcome = RunCli({"translate", "-p", "English to Japanese", "-s", "apertium", "-s", "excite", "--json", "-"},
                                   "日本\n");
    EXPECT_EQ(outcome.status, ExitFailure);  // neither gave a result
    const auto json = nlohmann::json::parse(outcome.out);
    EXPECT_EQ(json["apertium"]["status"], "unsupported pair");
    EXPECT_EQ(json["excite"]["status"], "not configured");
    EXPECT_TRUE(Contains(outcome.err, "excite: not configured: set excite_host")) << outcome.err;

    const Outcome google = RunCli({"translate", "-p", "Japanese to English", "-s", "google", "--json", "-"}, "日本\n");
    EXPECT_EQ(google.status, ExitSuccess) << google.err;
    EXPECT_EQ(nlohmann::json::parse(google.out)["google"]["text"], "G:日本\n");
}

TEST_F(TranslateCommandTest, UsageErrorsAndThePairList) {
    EXPECT_EQ(RunCli({"translate", "--pair", "Klingon to English", "x"}).status, ExitUsage);
    EXPECT_EQ(RunCli({"translate", "--service", "bing", "x"}).status, ExitUsage);
    const Outcome list = RunCli({"translate", "--list-pairs"});
    EXPECT_EQ(list.status, ExitSuccess);
    EXPECT_TRUE(list.out.starts_with("Arabic to English\nChinese (Simplified) to Chinese (Traditional)\n"));
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 36);
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(TranslateCommandTest, NoServiceConfigured) {
    directory_.Write("kelvora/kelvora.ini", "[translation]\napertium_host =\n");
    const Outcome outcome = RunCli({"translate", "x"});
    EXPECT_EQ(outcome.status, ExitFailure);
    EXPECT_TRUE(Contains(outcome.err, "no service is configured")) << outcome.err;
}

// A server that never answers and one whose answer has no end: each service is named with what
// went wrong, within the time limit, and the services that did answer are printed.
TEST_F(TranslateCommandTest, SilentAndEndlessServers) {
    kelvora::testing::LoopbackServer endless;
    endless.Route("/translate_t", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/html", [](std::size_t, httplib::DataSink& sink) {
            const std::string chunk(64 * 1024, 'x');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    const auto silent = kelvora::testing::SilentPort();
    directory_.Write("kelvora/kelvora.ini", "[translation]\n"
                                            "google_host = " + endless.Host() + "\n"
                                            "livedoor_host = " + silent.Host() + "\n"
                                            "apertium_host = " + server_.Host() + "\n"
                                            "timeout_seconds = 2\n"
                                            "max_answer_bytes = 1000000\n");
    const Outcome outcome = RunCli({"translate", "--pair", "English to Japanese", "-s", "google", "-s", "livedoor", "x"});
    EXPECT_EQ(outcome.status, ExitFailure);
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(Contains(outcome.err, "google: no answer from " + endless.Host())) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, "livedoor: no answer from " + silent.Host())) << outcome.err;
}

}  // namespace
}  // namespace kelvora::cli
