/*
 * Turns an address and a form body into a complete request and hands it to the poster held in one
 * process-wide atomic pointer. PostForm reads that pointer once per call, so a request goes to the
 * poster found at its start even when another is installed meanwhile. A missing poster and an
 * exception both come out as an empty block.
 */
#include "translate/PostForm.h"

#include <atomic>

#include "util/StringHelpers.h"

namespace kelvora {
namespace {

std::atomic<FormPoster*> installedPoster{nullptr};

}  // namespace

FormPoster* CurrentFormPoster() { return installedPoster.load(); }

void InstallFormPoster(FormPoster* poster) { installedPoster.store(poster); }

FormRequest MakeFormRequest(std::u16string_view address, std::u16string_view body, const RequestLimits& limits) {
    constexpr std::u16string_view Scheme = u"http://";
    if (address.starts_with(Scheme)) address.remove_prefix(Scheme.size());
    const auto slash = address.find(u'/');
    const std::u16string_view host = address.substr(0, slash);
    const std::u16string_view path = slash == std::u16string_view::npos ? u"/" : address.substr(slash);

    FormRequest request;
    request.host = WideToUtf8(host);
    request.path = WideToUtf8(path);
    request.referrer = "http://" + request.host;
    request.headers = FormHeaders;
    const std::string utf8Body = WideToUtf8(body);
    request.body.assign(utf8Body.begin(), utf8Body.end());
    request.limits = limits;
    return request;
}

ByteBlock PostForm(std::u16string_view address, std::u16string_view body, const RequestLimits& limits) {
    FormPoster* poster = CurrentFormPoster();
    if (!poster) return {};
    try {
        return poster->Post(MakeFormRequest(address, body, limits));
    } catch (...) {
        // Posters report failure by an empty answer; this keeps the promise even for one that
        // does not (or when memory runs out building the request).
        return {};
    }
}

}  // namespace kelvora
