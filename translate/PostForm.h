// PostForm: one HTML form sent as an HTTP POST with a form-encoded body, the answer returned as
// the raw bytes of the page. It is the only network operation of the translation services and
// is called from their worker threads.
//
// The request itself is made by a FormPoster that the front end installs at start-up (libcurl in
// platform/curl/); tests install loopback-backed or fake ones. With none installed every request
// fails, which callers see as an empty answer.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "textfile/Bytes.h"

namespace kelvora {

// The two header lines sent with every request, separated by CR LF, none after the second.
inline constexpr std::string_view FormHeaders =
    "Content-Type: application/x-www-form-urlencoded\r\n"
    "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; ja; rv:1.8.0.3) Gecko/20060426 Firefox/1.5.0.3";

// How long a request may take and how large its answer may be. A server that never answers
// cannot hold a worker forever, and an endless answer cannot exhaust memory: either counts as a
// failed request.
struct RequestLimits {
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds timeout{120'000};  // the whole request, connecting included
    std::size_t maxAnswerBytes = 8 * 1024 * 1024;
};

struct FormRequest {
    std::string host;      // a name or address, optionally followed by ":port"
    std::string path;      // from its "/" on, sent as it stands
    std::string referrer;  // the Referer header's value
    std::string headers;   // header lines separated by CR LF
    ByteBlock body;        // sent as it stands; its size is the Content-Length
    RequestLimits limits;
};

class FormPoster {
public:
    virtual ~FormPoster() = default;
    // The answer's body read to its end, whatever the status (an error page is an answer like
    // any other); empty when no answer arrived or a limit was passed. Never throws. Called from
    // several threads at once.
    virtual ByteBlock Post(const FormRequest& request) = 0;
};

// The poster PostForm uses; nullptr when none is installed.
FormPoster* CurrentFormPoster();
// Installs a poster (not owned; it must outlive its use). Install before any worker starts.
void InstallFormPoster(FormPoster* poster);

// Splits the address into host and path (a leading "http://" is dropped; the host runs to the
// first "/", the path from it on, "/" when there is none), sends FormHeaders, the referrer
// "http://" + host and the body as UTF-8 bytes, and returns the answer's bytes; empty on any
// failure. The caller cannot tell a failed request from an empty page.
ByteBlock PostForm(std::u16string_view address, std::u16string_view body, const RequestLimits& limits = {});

// The request PostForm sends for an address and a body.
FormRequest MakeFormRequest(std::u16string_view address, std::u16string_view body, const RequestLimits& limits = {});

}  // namespace kelvora
