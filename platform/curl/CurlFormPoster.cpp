#include "platform/curl/CurlFormPoster.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cctype>
#include <memory>
#include <string>
#include <type_traits>

namespace kelvora {
namespace {

// libcurl is opened when the first form is posted, not when the program starts: loading it with
// the TLS, Kerberos and LDAP libraries it depends on took some 6 ms of every start, and most runs
// (an analysis, a search) never post anything.
struct CurlLibrary {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
};

// The library, loaded and initialised on the first call (by whichever thread comes first; the
// others wait); null when it cannot be loaded, which fails every post.
const CurlLibrary* Curl() {
    static const CurlLibrary* const library = []() -> const CurlLibrary* {
        void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return nullptr;
        static CurlLibrary loaded;
        bool complete = true;
        const auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
            complete = complete && function != nullptr;
        };
        bind(loaded.globalInit, "curl_global_init");
        bind(loaded.easyInit, "curl_easy_init");
        bind(loaded.easySetopt, "curl_easy_setopt");
        bind(loaded.easyPerform, "curl_easy_perform");
        bind(loaded.easyGetinfo, "curl_easy_getinfo");
        bind(loaded.easyCleanup, "curl_easy_cleanup");
        bind(loaded.slistAppend, "curl_slist_append");
        bind(loaded.slistFreeAll, "curl_slist_free_all");
        if (!complete || loaded.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
        return &loaded;
    }();
    return library;
}

// Handles and lists exist only once the library is loaded.
struct EasyCloser {
    void operator()(CURL* easy) const { Curl()->easyCleanup(easy); }
};
struct ListFreer {
    void operator()(curl_slist* list) const { Curl()->slistFreeAll(list); }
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
        curl_slist* grown = Curl()->slistAppend(list, line.c_str());
        if (!grown) {
            Curl()->slistFreeAll(list);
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

CurlFormPoster::CurlFormPoster() = default;

ByteBlock CurlFormPoster::Post(const FormRequest& request) try {
    if (!IsPlainHost(request.host) || request.path.empty() || request.path.front() != '/') return {};
    const CurlLibrary* curl = Curl();
    if (curl == nullptr) return {};
    std::unique_ptr<CURL, EasyCloser> easy(curl->easyInit());
    HeaderList headers = MakeHeaderList(request.headers);
    if (!easy || !headers) return {};

    const std::string url = "http://" + request.host + request.path;
    Answer answer;
    answer.limit = request.limits.maxAnswerBytes;
    CURL* handle = easy.get();
    bool configured =
        curl->easySetopt(handle, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_POST, 1L) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size())) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_POSTFIELDS, request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data())) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_REFERER, request.referrer.c_str()) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(request.limits.connectTimeout)) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_TIMEOUT_MS, Milliseconds(request.limits.timeout)) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.limits.maxAnswerBytes)) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_WRITEFUNCTION, AppendToAnswer) == CURLE_OK &&
        curl->easySetopt(handle, CURLOPT_WRITEDATA, &answer) == CURLE_OK;
    if (!configured || curl->easyPerform(handle) != CURLE_OK) return {};
    long status = 0;
    // Any status is accepted, but there must be one.
    if (curl->easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status == 0) return {};
    return std::move(answer.bytes);
} catch (...) {
    return {};
}

void InstallCurlFormPoster() {
    static CurlFormPoster poster;
    InstallFormPoster(&poster);
}

}  // namespace kelvora
