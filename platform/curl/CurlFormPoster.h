// FormPoster over libcurl: one easy handle per request, HTTP only, the proxy taken from the
// environment as libcurl reads it (http_proxy, no_proxy), no signals so that timeouts are safe
// on worker threads, and the request's limits enforced as failures.
#pragma once

#include "translate/PostForm.h"

namespace kelvora {

class CurlFormPoster : public FormPoster {
public:
    // libcurl itself is loaded and initialised by the first post, once per process.
    CurlFormPoster();
    ByteBlock Post(const FormRequest& request) override;
};

// Whether a host setting is a plain host name or address with an optional ":port"; anything
// else (a user name, a path, spaces) could change what the request reaches and is refused.
bool IsPlainHost(std::string_view host);

// Installs one process-wide CurlFormPoster; front ends call this once at start-up.
void InstallCurlFormPoster();

}  // namespace kelvora
