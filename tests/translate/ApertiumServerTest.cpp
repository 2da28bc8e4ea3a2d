// The Apertium service against a real Apertium server (APy with the English-Spanish data),
// started by each test on a free loopback port and stopped when the test ends, also when it
// fails; if the test process dies, the kernel stops the server with it.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/cli/CliSupport.h"
#include "platform/curl/CurlFormPoster.h"
#include "tests/translate/LoopbackServer.h"
#include "tests/util/UtilTestSupport.h"
#include "translate/WebTranslator.h"
#include "util/Utf.h"

namespace kelvora {
namespace {

// A free port on the loopback address, as the kernel hands one out.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class ApertiumServer {
public:
    explicit ApertiumServer(const std::filesystem::path& log) : port_(FreeLoopbackPort()), log_(log) {
        const std::string portText = std::to_string(port_);
        const std::string logPath = log.string();
        const char* argv[] = {"/usr/bin/python3", KELVORA_APERTIUM_SCRIPT, "-p", portText.c_str(),
                              "/usr/share/apertium/modes", nullptr};
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls between fork and exec.
            ::setpgid(0, 0);  // its own group, so that stopping it reaches the pipelines it starts
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(1);
            const int out = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int in = ::open("/dev/null", O_RDONLY);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            if (in >= 0) ::dup2(in, 0);
            ::execv(argv[0], const_cast<char* const*>(argv));
            ::_exit(127);
        }
    }
    ~ApertiumServer() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ApertiumServer(const ApertiumServer&) = delete;
    ApertiumServer& operator=(const ApertiumServer&) = delete;

    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

    // Polls /listPairs until the server serves; false (with its log in the failure message)
    // when it exits or does not answer within a minute.
    ::testing::AssertionResult WaitUntilServing() {
        if (pid_ <= 0) return ::testing::AssertionFailure() << "fork failed";
        CurlFormPoster poster;
        FormRequest request = MakeFormRequest(Utf8ToUtf16(Host()) + u"/listPairs", u"");
        request.limits.timeout = std::chrono::seconds(2);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < deadline) {
            const ByteBlock answer = poster.Post(request);
            if (std::string(answer.begin(), answer.end()).find("responseData") != std::string::npos) {
                return ::testing::AssertionSuccess();
            }
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = 0;
                return ::testing::AssertionFailure() << "the server exited:\n" << Log();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return ::testing::AssertionFailure() << "no answer within a minute:\n" << Log();
    }

private:
    std::string Log() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    int port_;
    std::filesystem::path log_;
    pid_t pid_ = -1;
};

class ApertiumServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFormPoster(&poster_);
        ASSERT_TRUE(server_.WaitUntilServing());
        settings_.Host(TranslationService::Apertium) = server_.Host();
    }
    void TearDown() override { InstallFormPoster(nullptr); }

    testing::TemporaryDirectory directory_;
    ApertiumServer server_{directory_.Path() / "apertium-apy.log"};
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
    ASSERT_FALSE(translator.Result(TranslationService::Apertium).empty());
    translator.Translate(u"The house is red.", u"English to French");
    translator.WaitForWorkers();
    EXPECT_EQ(translator.Outcome(TranslationService::Apertium), ServiceOutcome::UnsupportedPair);
    EXPECT_EQ(translator.Result(TranslationService::Apertium), u"");
}

TEST_F(ApertiumServerTest, TheCommandLinePrintsTheSpanish) {
    ::setenv("XDG_CONFIG_HOME", directory_.Path().c_str(), 1);
    directory_.Write("kelvora/kelvora.ini", "[translation]\napertium_host = " + server_.Host() + "\n");
    std::ostringstream out, err;
    cli::CommandContext context{out, err};
    std::vector<std::string> arguments = {"kelvora-cli", "translate", "--pair", "English to Spanish", "The house is red."};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    EXPECT_EQ(cli::RunCommandLine(static_cast<int>(argv.size()), argv.data(), context), cli::ExitSuccess) << err.str();
    EXPECT_EQ(out.str(), "[Apertium]\nLa casa es roja.\n");
}

}  // namespace
}  // namespace kelvora
