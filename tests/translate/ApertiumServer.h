// A real Apertium server (APy, packages apertium-apy and apertium-eng-spa) for tests and
// benchmarks: started on a free loopback port through scripts/apertium-loopback.py in a process
// group of its own, stopped with the whole group when the object goes out of scope. Should the
// starting process die first, the kernel stops the server with it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/Utf.h"
#include "platform/curl/CurlFormPoster.h"

namespace kelvora::testing {

// A free port on the loopback address, as the kernel hands one out.
inline int FreeLoopbackPort() {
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
    // script: scripts/apertium-loopback.py; log: where the server's output goes.
    ApertiumServer(const std::filesystem::path& script, const std::filesystem::path& log)
        : port_(FreeLoopbackPort()), log_(log) {
        const std::string scriptPath = script.string();
        const std::string portText = std::to_string(port_);
        const std::string logPath = log.string();
        const char* argv[] = {"/usr/bin/python3", scriptPath.c_str(), "-p", portText.c_str(),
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

    // Polls /listPairs until the server serves. Empty when it does; otherwise what went wrong,
    // with the server's log, when it exits or does not answer within a minute.
    std::string WaitUntilServing() {
        if (pid_ <= 0) return "fork failed";
        CurlFormPoster poster;
        FormRequest request = MakeFormRequest(Utf8ToUtf16(Host()) + u"/listPairs", u"");
        request.limits.timeout = std::chrono::seconds(2);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < deadline) {
            const ByteBlock answer = poster.Post(request);
            if (std::string(answer.begin(), answer.end()).find("responseData") != std::string::npos) {
                return {};
            }
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = 0;
                return "the server exited:\n" + Log();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return "no answer within a minute:\n" + Log();
    }

    std::string Log() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    int port_;
    std::filesystem::path log_;
    pid_t pid_ = -1;
};

}  // namespace kelvora::testing
