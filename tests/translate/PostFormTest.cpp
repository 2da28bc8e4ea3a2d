/*
 * Checks PostForm over real loopback connections: what is sent, and what comes back for answers,
 * error pages and failures. The fixture installs a curl poster, which PostForm uses without being
 * passed it, and starts a server that records each request before a handler answers it. Tests add
 * routes, post, and then compare the returned bytes or the recorded requests. A plain table test
 * for IsPlainHost needs neither server nor poster.
 */
#include "translate/PostForm.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/curl/CurlFormPoster.h"
#include "tests/translate/LoopbackServer.h"

namespace kelvora {
namespace {

using testing::AsBlock;
using testing::LoopbackServer;

class PostFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFormPoster(&poster_);
        // The fallback for every path: routes that tests add later are placed in front of it and
        // win.
        server_.Route(".*", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<p>answer</p>", "text/html");
        });
    }
    void TearDown() override { InstallFormPoster(nullptr); }

    // Gives host, port and path without a scheme. Widening char by char is enough because the host
    // is only ASCII digits, dots and a colon.
    std::u16string Address(std::u16string_view path) const {
        const std::string host = server_.Host();
        return std::u16string(host.begin(), host.end()) + std::u16string(path);
    }

    // The silent port accepts the connection, so only the overall timeout ends that case; half a
    // second keeps it short.
    static RequestLimits ShortLimits() {
        RequestLimits limits;
        limits.connectTimeout = std::chrono::milliseconds(2000);
        limits.timeout = std::chrono::milliseconds(500);
        return limits;
    }

    CurlFormPoster poster_;
    LoopbackServer server_;
};

TEST_F(PostFormTest, SendsTheHeaderLinesReferrerAndUtf8Body) {
    // With and without the scheme the request is the same.
    for (const std::u16string& prefix : {std::u16string(), std::u16string(u"http://")}) {
        // The Japanese text must go out as UTF-8, while the escape %E3 and the plus sign pass
        // through unchanged.
        EXPECT_EQ(PostForm(prefix + Address(u"/translate_t?"), u"text=日本&x=%E3+y"), AsBlock("<p>answer</p>"));
    }
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/translate_t?");
        EXPECT_EQ(request.body, "text=\xE6\x97\xA5\xE6\x9C\xAC&x=%E3+y");
        // The whole map is compared, so an additional header fails the test just as a missing one
        // does. The length is 5 bytes for text=, 6 for the two characters, 3 for &x= and 5 for
        // %E3+y, 19 in all.
        const httplib::Headers expected = {
            {"Content-Type", "application/x-www-form-urlencoded"},
            {"User-Agent", "Mozilla/5.0 (Windows; U; Windows NT 5.1; ja; rv:1.8.0.3) Gecko/20060426 Firefox/1.5.0.3"},
            {"Referer", "http://" + server_.Host()},
            {"Host", server_.Host()},
            {"Content-Length", "19"},  // bytes, not characters
        };
        EXPECT_EQ(request.headers, expected);
    }
}

// A request line needs a target, so an empty path becomes a slash.
TEST_F(PostFormTest, AnAddressWithoutPathPostsToTheRoot) {
    EXPECT_EQ(PostForm(Address(u""), u"a=1"), AsBlock("<p>answer</p>"));
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].target, "/");
}

TEST_F(PostFormTest, ErrorPagesAreAnswersLikeAnyOther) {
    for (const int status : {404, 500}) {
        SCOPED_TRACE(status);
        // The second pass adds another route for the same path; being in front, the 500 handler
        // wins over the 404 one. The status is captured by value because the handler outlives the
        // loop pass.
        server_.Route("/status", [status](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_content("<h1>" + std::to_string(status) + "</h1>", "text/html");
        });
        EXPECT_EQ(PostForm(Address(u"/status"), u""), AsBlock("<h1>" + std::to_string(status) + "</h1>"));
    }
}

TEST_F(PostFormTest, AnAnswerUpToTheLimitIsWhole) {
    const std::string page(100'000, 'x');
    server_.Route("/page", [&page](const httplib::Request&, httplib::Response& response) {
        response.set_content(page, "text/plain");
    });
    RequestLimits limits;
    // The limit is inclusive: 100,000 bytes pass here, and 100,001 fail under the same limit in
    // the next test.
    limits.maxAnswerBytes = page.size();
    EXPECT_EQ(PostForm(Address(u"/page"), u"", limits), AsBlock(page));
}

TEST_F(PostFormTest, FailuresGiveAnEmptyAnswer) {
    const std::string large(100'001, 'x');
    server_.Route("/large", [&large](const httplib::Request&, httplib::Response& response) {
        response.set_content(large, "text/plain");
    });
    // Without a length announced: the limit is found while reading.
    server_.Route("/endless", [](const httplib::Request&, httplib::Response& response) {
        // The provider is called again as long as it returns true. The first chunk of 65,536 bytes
        // is under the limit of 100,000, the second brings the total to 131,072. Once the client
        // hangs up, the write fails and the stream ends.
        response.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
            const std::string chunk(64 * 1024, 'y');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    // Both sockets stay open until the loop is done, so that no other process can take their
    // ports.
    const auto silent = testing::SilentPort();
    const auto refusing = testing::RefusingPort();
    auto toUtf16 = [](const std::string& text) { return std::u16string(text.begin(), text.end()); };

    RequestLimits limits = ShortLimits();
    limits.maxAnswerBytes = 100'000;
    const struct {
        const char* what;
        std::u16string address;
    } cases[] = {
        {"connection refused", toUtf16(refusing.Host()) + u"/x"},
        {"server that never answers", toUtf16(silent.Host()) + u"/x"},
        {"answer over the limit", Address(u"/large")},
        {"endless answer", Address(u"/endless")},
        {"host with a user name", u"me@" + Address(u"/x")},
        {"host with a space", u"127.0.0.1 /x"},
        {"empty host", u"/x"},
    };
    // The address with a user name points at the running server, whose fallback route would answer
    // it; an empty result therefore means the address itself was refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(PostForm(c.address, u"a=1", limits).empty());
    }
}

TEST_F(PostFormTest, NoPosterNoRequest) {
    InstallFormPoster(nullptr);
    // The server is up and would answer, so an empty result together with no recorded request
    // shows that nothing was sent.
    EXPECT_TRUE(PostForm(Address(u"/x"), u"a=1").empty());
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(PostFormTest, TakesTheProxyFromTheEnvironment) {
    // Each test runs in a process of its own, so the variable does not leak into others.
    ASSERT_EQ(::setenv("http_proxy", ("http://" + server_.Host()).c_str(), 1), 0);
    // Names under .invalid do not resolve, so the answer can only have come through the proxy,
    // which is the loopback server itself.
    EXPECT_EQ(PostForm(u"http://translate.kelvora.invalid/translate_t?", u"a=1"), AsBlock("<p>answer</p>"));
    ::unsetenv("http_proxy");
    ASSERT_EQ(server_.Requests().size(), 1u);
    // The whole address goes to the proxy (libcurl drops the empty query there).
    EXPECT_EQ(server_.Requests()[0].target, "http://translate.kelvora.invalid/translate_t");
}

TEST(IsPlainHost, Table) {
    // A port may be left out but not left empty, and 123456 is above 65535, the highest port.
    // Brackets must be closed, hold something and be followed by nothing but a port. A line break
    // would end the header line that carries the host.
    const struct {
        const char* host;
        bool plain;
    } cases[] = {
        {"translate.example.com", true}, {"127.0.0.1:2737", true}, {"[::1]:8080", true}, {"[::1]", true},
        {"my_host-1.local", true},       {"", false},              {":80", false},       {"host:", false},
        {"host:123456", false},          {"host:8a", false},       {"me@host", false},   {"host/path", false},
        {"host?x", false},               {"host name", false},     {"[::1", false},      {"[::1]x", false},
        {"ho\r\nst", false},             {"[]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(IsPlainHost(c.host), c.plain);
    }
}

}  // namespace
}  // namespace kelvora
