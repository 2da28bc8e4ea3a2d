// The texts of the XML nodes that a node query (XPath 1.0) selects, read and rewritten through an
// installed service: the core stays free of any XML library (platform/xml implements the service
// on libxml2, tests may install their own). A selected node counts when its first child is a text
// node; other selected nodes are passed over. Both operations report failure by their result
// (true on failure) and never throw; without a service installed they fail.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kelvora {

// Changes one node text in place.
using NodeTextTransform = std::function<void(std::u16string& text)>;

class XmlNodeTextService {
public:
    virtual ~XmlNodeTextService() = default;
    // As CollectXmlNodeTexts below.
    virtual bool CollectNodeTexts(const std::filesystem::path& path, std::u16string_view nodeQuery,
                                  std::u16string& out) = 0;
    // As ReplaceXmlNodeTexts below.
    virtual bool ReplaceNodeTexts(const std::filesystem::path& path, std::u16string_view nodeQuery,
                                  const NodeTextTransform& transform) = 0;
};

XmlNodeTextService* CurrentXmlNodeTextService();
// Installs a service (not owned; it must outlive its use). Pass nullptr to remove it.
void InstallXmlNodeTextService(XmlNodeTextService* service);

// Empties out, then appends the text of every counted node followed by a line feed, in document
// order. False when the whole node list was read; true when the file cannot be loaded as XML, the
// query is invalid, or a node cannot be read (out then keeps the texts collected before).
bool CollectXmlNodeTexts(const std::filesystem::path& path, std::u16string_view nodeQuery, std::u16string& out);

// Applies transform to the text of every counted node and saves the document to the same path,
// in its own encoding, whole or not at all. False when the document was saved (also when the
// query selected nothing); true on any failure, which leaves the file untouched.
bool ReplaceXmlNodeTexts(const std::filesystem::path& path, std::u16string_view nodeQuery,
                         const NodeTextTransform& transform);

}  // namespace kelvora
