/*
 * Forwards both node operations to the service held in one shared pointer, which must be set
 * before either can succeed.
 */
#include "util/XmlNodeTexts.h"

namespace kelvora {
namespace {

XmlNodeTextService* installedService = nullptr;

}  // namespace

XmlNodeTextService* CurrentXmlNodeTextService() { return installedService; }

void InstallXmlNodeTextService(XmlNodeTextService* service) { installedService = service; }

bool CollectXmlNodeTexts(const std::filesystem::path& path, std::u16string_view nodeQuery, std::u16string& out) {
    // Emptied before the service check, so a failure without a service leaves no earlier text
    // behind.
    out.clear();
    XmlNodeTextService* service = installedService;
    return !service || service->CollectNodeTexts(path, nodeQuery, out);
}

bool ReplaceXmlNodeTexts(const std::filesystem::path& path, std::u16string_view nodeQuery,
                         const NodeTextTransform& transform) {
    XmlNodeTextService* service = installedService;
    // A null service short-circuits to true, meaning failure, and transform is never called.
    return !service || service->ReplaceNodeTexts(path, nodeQuery, transform);
}

}  // namespace kelvora
