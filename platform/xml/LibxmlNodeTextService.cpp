#include "platform/xml/LibxmlNodeTextService.h"

#include <libxml/encoding.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>

#include <climits>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "textfile/Bytes.h"
#include "textfile/CodePages.h"
#include "textfile/FileError.h"
#include "textfile/TextFile.h"

namespace kelvora {
namespace {

// Node texts of one call may total this much plus TextBudgetPerFileByte times the file's size.
constexpr std::size_t TextBudgetBase = std::size_t{64} << 20;
constexpr std::size_t TextBudgetPerFileByte = 8;
// Elements nest at most 256 deep in a document libxml2 accepts; entity references add to that.
constexpr std::size_t MaxWalkDepth = 4096;

void InitialiseLibxml() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // Files declared Shift_JIS are nearly always written by Windows, whose Shift_JIS is code
        // page 932: its NEC and IBM characters (①, 髙) are missing from the strict Shift_JIS table.
        for (const char* name : {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "X-SJIS", "MS_KANJI", "CSSHIFTJIS"}) {
            xmlAddEncodingAlias("CP932", name);
        }
    });
}

void IgnoreStructuredError(void*, xmlErrorPtr) {}
void IgnoreGenericError(void*, const char*, ...) {}

// libxml2 reports errors on standard error unless told otherwise; for the life of one call on this
// thread its reports go nowhere (failures reach the caller through the result).
class QuietErrors {
public:
    QuietErrors()
        : structured_(xmlStructuredError),
          structuredContext_(xmlStructuredErrorContext),
          generic_(xmlGenericError),
          genericContext_(xmlGenericErrorContext) {
        xmlSetStructuredErrorFunc(nullptr, IgnoreStructuredError);
        xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
    }
    ~QuietErrors() {
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
        xmlSetGenericErrorFunc(genericContext_, generic_);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
    xmlGenericErrorFunc generic_;
    void* genericContext_;
};

struct FreeDocument {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct FreeParser {
    void operator()(xmlParserCtxt* parser) const { xmlFreeParserCtxt(parser); }
};
struct FreeXPathContext {
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct FreeXPathObject {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};
using DocumentPtr = std::unique_ptr<xmlDoc, FreeDocument>;

// How the file's bytes are laid out, so that the rewritten file keeps it.
enum class ByteForm { AsciiCompatible, Utf16Le, Utf16Be, Other };

struct LoadedDocument {
    ByteBlock bytes;                 // the file as read
    DocumentPtr document;
    std::string encoding;            // the encoding the parser decoded with; empty for UTF-8
    std::size_t markLength = 0;      // length of the byte order mark
    ByteForm form = ByteForm::Other;
};

ByteForm FormOf(ByteView bytes, const ByteOrderMark& mark) {
    if (mark.codePage == CodePageUtf16Le) return ByteForm::Utf16Le;
    if (mark.codePage == CodePageUtf16Be) return ByteForm::Utf16Be;
    const ByteView rest = bytes.subspan(static_cast<std::size_t>(mark.length));
    if (rest.size() >= 2 && rest[0] == '<' && rest[1] == 0) return ByteForm::Utf16Le;
    if (rest.size() >= 2 && rest[0] == 0 && rest[1] == '<') return ByteForm::Utf16Be;
    if (!rest.empty() && (rest[0] == '<' || rest[0] == ' ' || rest[0] == '\t' || rest[0] == '\r' || rest[0] == '\n')) {
        return ByteForm::AsciiCompatible;
    }
    return ByteForm::Other;
}

// The file parsed with no access to anything outside it: without XML_PARSE_NOENT, DTDLOAD or
// DTDVALID no external entity or DTD is read, NONET forbids the network, and without HUGE the
// parser keeps its limits on entity expansion, depth and text size.
std::optional<LoadedDocument> LoadDocument(const std::filesystem::path& path) {
    LoadedDocument loaded;
    std::string error;
    loaded.bytes = ReadWholeFile(path, &error);
    if (!error.empty() || loaded.bytes.empty() || loaded.bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    std::unique_ptr<xmlParserCtxt, FreeParser> parser(xmlNewParserCtxt());
    if (!parser) return std::nullopt;
    loaded.document.reset(xmlCtxtReadMemory(parser.get(), reinterpret_cast<const char*>(loaded.bytes.data()),
                                            static_cast<int>(loaded.bytes.size()), nullptr, nullptr,
                                            XML_PARSE_NONET));
    if (!loaded.document || !parser->wellFormed) return std::nullopt;
    if (parser->input && parser->input->buf && parser->input->buf->encoder && parser->input->buf->encoder->name) {
        loaded.encoding = parser->input->buf->encoder->name;
    }
    const ByteOrderMark mark = SniffByteOrderMark(loaded.bytes);
    loaded.markLength = static_cast<std::size_t>(mark.length);
    loaded.form = FormOf(loaded.bytes, mark);
    return loaded;
}

// The elements and attributes the query selects, in document order (no other node can count);
// nullopt when the query is not a valid XPath or does not give a node set. Namespace nodes in the
// set are copies that die with it: they are passed over here, while it lives.
std::optional<std::vector<xmlNode*>> SelectNodes(xmlDoc* document, std::u16string_view nodeQuery) {
    std::unique_ptr<xmlXPathContext, FreeXPathContext> context(xmlXPathNewContext(document));
    if (!context) return std::nullopt;
    context->error = IgnoreStructuredError;
    const std::string query = Utf16ToUtf8(nodeQuery);
    if (query.find('\0') != std::string::npos) return std::nullopt;
    std::unique_ptr<xmlXPathObject, FreeXPathObject> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(query.c_str()), context.get()));
    if (!result || result->type != XPATH_NODESET) return std::nullopt;
    std::vector<xmlNode*> nodes;
    if (result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlNode* node = result->nodesetval->nodeTab[i];
            if (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) nodes.push_back(node);
        }
    }
    return nodes;
}

bool IsWhiteSpaceText(const xmlNode* node) {
    if (node->type != XML_TEXT_NODE || !node->content) return false;
    for (const xmlChar* c = node->content; *c; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') return false;
    }
    return true;
}

// A node whose first child is a text node; white-space-only text with more children after it is
// passed over (indentation before a first element).
bool Qualifies(const xmlNode* node) {
    const xmlNode* child = node->children;
    while (child && IsWhiteSpaceText(child) && child->next) child = child->next;
    return child && child->type == XML_TEXT_NODE && (child == node->children || !IsWhiteSpaceText(child));
}

class TextBudget {
public:
    explicit TextBudget(std::size_t fileSize) : left_(TextBudgetBase + TextBudgetPerFileByte * fileSize) {}
    bool Take(std::size_t bytes) {
        if (bytes > left_) return false;
        left_ -= bytes;
        return true;
    }

private:
    std::size_t left_;
};

// The node's text: its text and CDATA descendants in document order, entity references replaced by
// their content (comments and processing instructions add nothing). False when the budget runs out.
bool AppendNodeText(xmlDoc* document, const xmlNode* node, TextBudget& budget, std::string& out) {
    std::vector<const xmlNode*> resume;  // where to go on after a subtree or an entity's content
    const xmlNode* current = node->children;
    for (;;) {
        if (!current) {
            if (resume.empty()) return true;
            current = resume.back();
            resume.pop_back();
            continue;
        }
        switch (current->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                if (current->content) {
                    const std::string_view content(reinterpret_cast<const char*>(current->content));
                    if (!budget.Take(content.size())) return false;
                    out += content;
                }
                current = current->next;
                break;
            case XML_ELEMENT_NODE:
            case XML_ENTITY_REF_NODE: {
                const xmlNode* inner = current->children;
                if (current->type == XML_ENTITY_REF_NODE) {
                    const xmlEntity* entity = xmlGetDocEntity(document, current->name);
                    inner = entity ? entity->children : nullptr;
                }
                if (resume.size() >= MaxWalkDepth) return false;
                resume.push_back(current->next);
                current = inner;
                break;
            }
            default:
                current = current->next;
        }
    }
}

// libxml2 writes a DTD back without its parameter entity references (%name;). Those of internal
// entities leave their declarations behind, but a reference to an external one, never read here,
// would vanish with what it pulls in.
bool DeclaresExternalParameterEntity(const xmlDoc* document) {
    if (!document->intSubset) return false;
    for (const xmlNode* node = document->intSubset->children; node; node = node->next) {
        if (node->type == XML_ENTITY_DECL &&
            reinterpret_cast<const xmlEntity*>(node)->etype == XML_EXTERNAL_PARAMETER_ENTITY) {
            return true;
        }
    }
    return false;
}

// Characters a document can carry: XML 1.0's Char production, surrogates in pairs.
bool IsXmlText(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') return false;
        if (c == 0xFFFE || c == 0xFFFF) return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// Setting a node's text replaces all its children; that loses nothing only when they are text.
bool HoldsOnlyText(const xmlNode* node) {
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE &&
            child->type != XML_ENTITY_REF_NODE) {
            return false;
        }
    }
    return true;
}

bool SetNodeText(xmlDoc* document, xmlNode* node, std::u16string_view text) {
    const std::string utf8 = Utf16ToUtf8(text);
    // xmlNodeSetContent reads entity and character references in its argument: escape them first.
    xmlChar* escaped = xmlEncodeSpecialChars(document, reinterpret_cast<const xmlChar*>(utf8.c_str()));
    if (!escaped) return false;
    xmlNodeSetContent(node, escaped);
    xmlFree(escaped);
    return true;
}

// The code unit or byte width of one character of the ASCII range in a byte form.
std::size_t UnitWidth(ByteForm form) { return form == ByteForm::AsciiCompatible ? 1 : 2; }

// The ASCII character at unit index i of bytes in a form, or -1 when the unit is not ASCII.
int AsciiAt(ByteView bytes, ByteForm form, std::size_t i) {
    switch (form) {
        case ByteForm::AsciiCompatible:
            return bytes[i] < 0x80 ? bytes[i] : -1;
        case ByteForm::Utf16Le:
            return bytes[2 * i + 1] == 0 && bytes[2 * i] < 0x80 ? bytes[2 * i] : -1;
        case ByteForm::Utf16Be:
            return bytes[2 * i] == 0 && bytes[2 * i + 1] < 0x80 ? bytes[2 * i + 1] : -1;
        case ByteForm::Other:
            break;
    }
    return -1;
}

// The XML declaration at the start of the text (after the byte order mark) with the white space
// behind it, as bytes; empty when there is none.
ByteView DeclarationOf(ByteView text, ByteForm form) {
    if (form == ByteForm::Other) return {};
    const std::size_t width = UnitWidth(form);
    const std::size_t units = text.size() / width;
    const std::string_view opening = "<?xml";
    if (units < opening.size() + 1) return {};
    for (std::size_t i = 0; i < opening.size(); ++i) {
        if (AsciiAt(text, form, i) != opening[i]) return {};
    }
    const int after = AsciiAt(text, form, opening.size());
    if (after != ' ' && after != '\t' && after != '\r' && after != '\n') return {};
    std::size_t end = opening.size();
    while (end + 1 < units && !(AsciiAt(text, form, end) == '?' && AsciiAt(text, form, end + 1) == '>')) ++end;
    if (end + 1 >= units) return {};
    end += 2;
    while (end < units) {
        const int c = AsciiAt(text, form, end);
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
        ++end;
    }
    return text.first(end * width);
}

// True when the first line break of the text is CR LF.
bool UsesCrLf(ByteView text, ByteForm form) {
    if (form == ByteForm::Other) return false;
    const std::size_t units = text.size() / UnitWidth(form);
    for (std::size_t i = 0; i < units; ++i) {
        if (AsciiAt(text, form, i) == '\n') return i > 0 && AsciiAt(text, form, i - 1) == '\r';
    }
    return false;
}

// Every LF of the serialized text as CR LF. The serializer writes a CR of a text as a character
// reference, so the only raw line breaks are the LFs the parser made of the file's CR LFs.
ByteBlock WithCrLf(const ByteBlock& body, ByteForm form) {
    ByteBlock result;
    result.reserve(body.size() + body.size() / 16);
    const std::size_t width = UnitWidth(form);
    for (std::size_t i = 0; i + width <= body.size(); i += width) {
        if (AsciiAt(body, form, i / width) == '\n') {
            if (form == ByteForm::AsciiCompatible) result.push_back('\r');
            if (form == ByteForm::Utf16Le) result.insert(result.end(), {'\r', 0});
            if (form == ByteForm::Utf16Be) result.insert(result.end(), {0, '\r'});
        }
        result.insert(result.end(), body.begin() + static_cast<std::ptrdiff_t>(i),
                      body.begin() + static_cast<std::ptrdiff_t>(i + width));
    }
    return result;
}

int AppendToBlock(void* context, const char* buffer, int length) {
    auto* block = static_cast<ByteBlock*>(context);
    try {
        block->insert(block->end(), buffer, buffer + length);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return length;
}

// The document as the bytes of its file: the old byte order mark, the old XML declaration as it
// stood, the nodes in the encoding the file was read in, and the old line ends.
std::optional<ByteBlock> SerializeDocument(const LoadedDocument& loaded) {
    const ByteView whole(loaded.bytes);
    const ByteView text = whole.subspan(loaded.markLength);
    const ByteView declaration = DeclarationOf(text, loaded.form);

    const char* encoding = loaded.encoding.empty() ? "UTF-8" : loaded.encoding.c_str();
    if (loaded.form == ByteForm::Utf16Le) encoding = "UTF-16LE";  // named by byte order: no mark written
    if (loaded.form == ByteForm::Utf16Be) encoding = "UTF-16BE";
    // The declaration is copied from the old file where it can be found; otherwise a file that had
    // one (only in a byte form not searched here) gets libxml2's.
    const bool ownDeclaration = declaration.empty() && loaded.form == ByteForm::Other && !loaded.encoding.empty();
    ByteBlock body;
    xmlSaveCtxtPtr save = xmlSaveToIO(AppendToBlock, nullptr, &body, encoding, ownDeclaration ? 0 : XML_SAVE_NO_DECL);
    if (!save) return std::nullopt;
    const long saved = xmlSaveDoc(save, loaded.document.get());
    // Write and conversion errors show only when the output is flushed on closing.
    const int closed = xmlSaveClose(save);
    if (saved < 0 || closed < 0 || body.empty()) return std::nullopt;
    if (UsesCrLf(text, loaded.form)) body = WithCrLf(body, loaded.form);

    ByteBlock bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(loaded.markLength));
    bytes.insert(bytes.end(), declaration.begin(), declaration.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

bool Collect(const std::filesystem::path& path, std::u16string_view nodeQuery, std::u16string& out) {
    QuietErrors quiet;
    auto loaded = LoadDocument(path);
    if (!loaded) return true;
    const auto nodes = SelectNodes(loaded->document.get(), nodeQuery);
    if (!nodes) return true;
    TextBudget budget(loaded->bytes.size());
    std::string text;
    for (const xmlNode* node : *nodes) {
        if (!Qualifies(node)) continue;
        text.clear();
        if (!AppendNodeText(loaded->document.get(), node, budget, text)) return true;
        out += Utf8ToUtf16(text);
        out += u'\n';
    }
    return false;
}

bool Replace(const std::filesystem::path& path, std::u16string_view nodeQuery, const NodeTextTransform& transform) {
    QuietErrors quiet;
    auto loaded = LoadDocument(path);
    if (!loaded) return true;
    xmlDoc* document = loaded->document.get();
    const auto nodes = SelectNodes(document, nodeQuery);
    if (!nodes) return true;
    TextBudget budget(loaded->bytes.size());
    bool changed = false;
    std::string utf8;
    for (xmlNode* node : *nodes) {
        if (!Qualifies(node)) continue;
        utf8.clear();
        if (!AppendNodeText(document, node, budget, utf8)) return true;
        const std::u16string original = Utf8ToUtf16(utf8);
        std::u16string text = original;
        transform(text);
        if (text == original) continue;
        if (!IsXmlText(text) || !HoldsOnlyText(node)) return true;
        if (!SetNodeText(document, node, text)) return true;
        changed = true;
    }
    // Nothing changed: the file stays as it is, byte for byte.
    if (!changed) return false;
    if (DeclaresExternalParameterEntity(document)) return true;
    const auto bytes = SerializeDocument(*loaded);
    if (!bytes) return true;
    try {
        WriteWholeFile(path, *bytes);
    } catch (const FileError&) {
        return true;
    }
    return false;
}

}  // namespace

LibxmlNodeTextService::LibxmlNodeTextService() { InitialiseLibxml(); }

bool LibxmlNodeTextService::IsValidNodeQuery(std::u16string_view nodeQuery) {
    QuietErrors quiet;
    const std::string query = Utf16ToUtf8(nodeQuery);
    xmlXPathCompExpr* compiled = xmlXPathCompile(reinterpret_cast<const xmlChar*>(query.c_str()));
    if (!compiled) return false;
    xmlXPathFreeCompExpr(compiled);
    return true;
}

bool LibxmlNodeTextService::CollectNodeTexts(const std::filesystem::path& path, std::u16string_view nodeQuery,
                                             std::u16string& out) {
    try {
        return Collect(path, nodeQuery, out);
    } catch (const std::exception&) {
        return true;
    }
}

bool LibxmlNodeTextService::ReplaceNodeTexts(const std::filesystem::path& path, std::u16string_view nodeQuery,
                                             const NodeTextTransform& transform) {
    // The transformation is the caller's code (a regular expression may give up on a text): any
    // exception is a failure that leaves the file untouched.
    try {
        return Replace(path, nodeQuery, transform);
    } catch (const std::exception&) {
        return true;
    }
}

void InstallLibxmlNodeTextService() {
    static LibxmlNodeTextService service;
    InstallXmlNodeTextService(&service);
}

}  // namespace kelvora
