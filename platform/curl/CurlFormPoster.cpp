#include "platform/curl/CurlFormPoster.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <string>

namespace kelvora {
namespace {

struct EasyCloser {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListFreer {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, ListFreer>;

struct Answer {
    ByteBlock bytes;
    std::size_t limit = 0;
};

std::size_t AppendToAnswer(char* data, std::size_t size, std::size_t count, void* userData) {
    auto& answer = *static_cast<Answer*>(userData);
    const std::size_t length = size * count;
    // Returning less than was handed over makes libcurl abort the transfer with an error.
    if (length > answer.limit - answer.bytes.size()) return 0;
    answer.bytes.insert(answer.bytes.end(), data, data + length);
    return length;
}

// The header lines as libcurl wants them, plus two removals: libcurl's own "Accept: */*" (the
// form is sent without accept types) and "Expect: 100-continue" (a large body is sent at once).
HeaderList MakeHeaderList(std::string_view headers) {
    curl_slist* list = nullptr;
    auto add = [&list](const std::string& line) {
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (!grown) {
            curl_slist_free_all(list);
            list = nullptr;
            return false;
        }
        list = grown;
        return true;
    };
    while (!headers.empty()) {
        const auto end = headers.find("\r\n");
        const std::string line(headers.substr(0, end));
        headers = end == std::string_view::npos ? std::string_view() : headers.substr(end + 2);
        if (!line.empty() && !add(line)) return nullptr;
    }
    if (!add("Accept:") || !add("Expect:")) return nullptr;
    return HeaderList(list);
}

long Milliseconds(std::chrono::milliseconds duration) {
    // libcurl reads 0 as "no limit"; a limit of zero or less is the shortest one instead.
    return duration.count() > 0 ? static_cast<long>(duration.count()) : 1L;
}

}  // namespace

bool IsPlainHost(std::string_view host) {
    if (host.empty()) return false;
    std::string_view name = host;
    if (name.front() == '[') {
        // An IPv6 address in brackets.
        const auto close = name.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        for (const char c : name.substr(1, close - 1)) {
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
        }
        name.remove_prefix(close + 1);
        if (name.empty()) return true;
        if (name.front() != ':') return false;
    } else {
        const auto colon = name.find(':');
        const std::string_view hostName = name.substr(0, colon);
        if (hostName.empty()) return false;
        for (const char c : hostName) {
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return false;
        }
        if (colon == std::string_view::npos) return true;
        name.remove_prefix(colon);
    }
    const std::string_view port = name.substr(1);
    if (port.empty() || port.size() > 5) return false;
    for (const char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

CurlFormPoster::CurlFormPoster() {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ByteBlock CurlFormPoster::Post(const FormRequest& request) try {
    if (!IsPlainHost(request.host) || request.path.empty() || request.path.front() != '/') return {};
    std::unique_ptr<CURL, EasyCloser> easy(curl_easy_init());
    HeaderList headers = MakeHeaderList(request.headers);
    if (!easy || !headers) return {};

    const std::string url = "http://" + request.host + request.path;
    Answer answer;
    answer.limit = request.limits.maxAnswerBytes;
    CURL* handle = easy.get();
    bool configured =
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_POST, 1L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size())) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data())) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_REFERER, request.referrer.c_str()) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(request.limits.connectTimeout)) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, Milliseconds(request.limits.timeout)) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.limits.maxAnswerBytes)) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendToAnswer) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer) == CURLE_OK;
    if (!configured || curl_easy_perform(handle) != CURLE_OK) return {};
    long status = 0;
    // Any status is accepted, but there must be one.
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status == 0) return {};
    return std::move(answer.bytes);
} catch (...) {
    return {};
}

void InstallCurlFormPoster() {
    static CurlFormPoster poster;
    InstallFormPoster(&poster);
}

}  // namespace kelvora
