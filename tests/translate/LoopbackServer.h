// Test servers on 127.0.0.1 with an ephemeral port: an HTTP server (cpp-httplib) running on its
// own thread that records every request it receives, a port that answers the handshake but never
// a request, and a port that refuses connections. Each stops and releases its port when it goes
// out of scope.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <functional>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "textfile/Bytes.h"

namespace kelvora::testing {

struct RecordedRequest {
    std::string method;
    std::string target;  // as sent on the request line
    httplib::Headers headers;  // without the addresses cpp-httplib adds
    std::string body;
};

class LoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LoopbackServer() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("no loopback port");
        auto dispatch = [this](const httplib::Request& request, httplib::Response& response) { Dispatch(request, response); };
        server_.Post(".*", dispatch);
        server_.Get(".*", dispatch);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Answers requests whose path matches the pattern; a later route takes precedence over an
    // earlier one that matches too. Unmatched requests get a 404 with an empty page.
    void Route(const std::string& pathPattern, Handler handler) {
        std::lock_guard lock(mutex_);
        routes_.insert(routes_.begin(), {std::regex(pathPattern), std::move(handler)});
    }

    int Port() const { return port_; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::vector<RecordedRequest> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Dispatch(const httplib::Request& request, httplib::Response& response) {
        RecordedRequest recorded{request.method, request.target, {}, request.body};
        for (const auto& [name, value] : request.headers) {
            if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT") {
                recorded.headers.emplace(name, value);
            }
        }
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(recorded));
            for (const auto& [pattern, candidate] : routes_) {
                if (std::regex_match(request.path, pattern)) {
                    handler = candidate;
                    break;
                }
            }
        }
        // Handlers run unlocked, so that slow ones answer concurrent requests at once.
        if (handler) {
            handler(request, response);
        } else {
            response.status = 404;
        }
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::regex, Handler>> routes_;
    std::vector<RecordedRequest> requests_;
};

// A loopback socket, bound to an ephemeral port; listening or not.
class LoopbackSocket {
public:
    explicit LoopbackSocket(bool listening) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            (listening && ::listen(fd_, 16) != 0)) {
            throw std::runtime_error("no loopback socket");
        }
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackSocket() { ::close(fd_); }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A port that completes the handshake (the kernel queues the connection) but never answers.
inline LoopbackSocket SilentPort() { return LoopbackSocket(true); }
// A port that is bound but not listening: connecting to it is refused.
inline LoopbackSocket RefusingPort() { return LoopbackSocket(false); }

inline ByteBlock AsBlock(std::string_view text) { return ByteBlock(text.begin(), text.end()); }

}  // namespace kelvora::testing
