// XmlNodeTextService on libxml2: documents are parsed without reading anything outside the file
// (no external entity, no external DTD, no network), node queries are XPath 1.0, and a rewritten
// document is saved in the encoding it was read in, with its own XML declaration, byte order mark
// and line ends, through a temporary file renamed over the old one.
//
// Differences from a plain DOM walk, each to lose nothing:
// - A first child that is white space only and has siblings after it is passed over (a DOM that
//   drops ignorable white space never shows it), so a pretty-printed container whose first
//   element is indented does not count as a text node.
// - Node texts are read with a budget (entity expansions included) of 64 MiB plus 8 times the
//   file's size; a document beyond it counts as an entity-expansion bomb and fails.
// - A node whose text the transformation leaves as it was is not touched, and a document in which
//   no text changed is not rewritten at all.
// - A changed text is refused (failure, file untouched) when it holds characters XML cannot carry,
//   or when the node holds elements, comments or processing instructions besides text: setting its
//   text would drop them. A document whose DTD declares an external parameter entity is not
//   rewritten either: libxml2 would write the DTD back without the references to it (%name;).
#pragma once

#include "util/XmlNodeTexts.h"

namespace kelvora {

class LibxmlNodeTextService : public XmlNodeTextService {
public:
    LibxmlNodeTextService();
    bool CollectNodeTexts(const std::filesystem::path& path, std::u16string_view nodeQuery,
                          std::u16string& out) override;
    bool ReplaceNodeTexts(const std::filesystem::path& path, std::u16string_view nodeQuery,
                          const NodeTextTransform& transform) override;
    bool IsValidNodeQuery(std::u16string_view nodeQuery) override;
};

// Installs one process-wide LibxmlNodeTextService; front ends call this once at start-up.
void InstallLibxmlNodeTextService();

}  // namespace kelvora
