/*
 * Exercises collecting and replacing the texts of XML nodes chosen by an XPath query, on files
 * written for each case. The tests call CollectXmlNodeTexts and ReplaceXmlNodeTexts, which reach
 * the libxml service that the fixture installs; both answer true for a failure. A replacement
 * hands a node's text to a transformation and writes the file only if something changed. Most of
 * the checks concern what must not happen: a failed call altering the file, a parser message on
 * stderr, data read from elsewhere, or text lost in the file's encoding.
 */
#include "platform/xml/LibxmlNodeTextService.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/Utf.h"
#include "tests/support/TestFiles.h"
#include "util/StringHelpers.h"

namespace kelvora {
namespace {

using testing::ReadBytes;
using testing::TemporaryDirectory;
using testing::Utf16LeBytes;
using testing::WriteBytes;

// Puts the mark FE FF in front every time and writes the high byte of each unit first.
std::string Utf16BeBytes(std::u16string_view text) {
    std::string bytes("\xFE\xFF", 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    return bytes;
}

// The strings are captured by value, so the transformation stays valid after the arguments are
// gone. The search is literal, and a text without the string comes back unchanged, which the
// service takes as nothing to write.
NodeTextTransform Replacing(std::u16string find, std::u16string replacement) {
    return [find, replacement](std::u16string& text) { ReplaceAll(text, find, replacement); };
}

// Installs its own service for the duration of a test. TearDown takes it out before the member is
// destroyed, so the global pointer does not outlive the object.
class XmlNodeTextsTest : public ::testing::Test {
protected:
    void SetUp() override { InstallXmlNodeTextService(&service_); }
    void TearDown() override { InstallXmlNodeTextService(nullptr); }

    // The default name is reused, so a second call in the same test overwrites the first document.
    std::filesystem::path Write(const std::string& bytes, const std::string& name = "doc.xml") {
        const auto path = directory_ / name;
        WriteBytes(path, bytes);
        return path;
    }
    // Checks the result code and returns the texts. The output starts as "stale", so a successful
    // call that appended to it or left it alone would show up in the caller's comparison.
    std::u16string Collect(const std::filesystem::path& path, std::u16string_view query, bool expectFailure = false) {
        std::u16string out = u"stale";
        EXPECT_EQ(CollectXmlNodeTexts(path, query, out), expectFailure);
        return out;
    }

    LibxmlNodeTextService service_;
    TemporaryDirectory directory_;
};

TEST_F(XmlNodeTextsTest, CollectsTextsOfNodesThatStartWithText) {
    // Each collected text is followed by a line feed, including the last one.
    const auto path = Write("<r><a>x</a><a>y<b/></a><a><b/>z</a></r>");
    EXPECT_EQ(Collect(path, u"//a"), u"x\ny\n");  // the third starts with an element
}

TEST_F(XmlNodeTextsTest, DecidesWhichNodesCount) {
    struct QualifyCase {
        const char* what;
        const char* document;
        std::u16string query;
        std::u16string texts;
    };
    // A node counts if its first child is text, but the line feed and indentation in front of a
    // child element do not make a container count, while an element holding nothing but spaces
    // does. Once a node counts, its text includes CDATA, entities and the text of descendants, but
    // not comments: "x &co; y" followed by z in an element gives "x ACME Ltd yz".
    const QualifyCase cases[] = {
        {"attributes count", "<r k=\"v&amp;w\"><a k=\"u\"/></r>", u"//@k", u"v&w\nu\n"},
        {"CDATA first does not", "<r><a><![CDATA[c]]>t</a><a>t<![CDATA[c]]></a></r>", u"//a", u"tc\n"},
        {"a comment first does not", "<r><a><!--c-->t</a></r>", u"//a", u""},
        {"an empty element does not", "<r><a/><a></a></r>", u"//a", u""},
        {"text nodes have no children", "<r><a>t</a></r>", u"//text()", u""},
        {"namespace nodes are passed over", "<r xmlns:p=\"urn:x\"><a>t</a></r>", u"//namespace::*", u""},
        {"the document node is passed over", "<r>t</r>", u"/", u""},
        {"an indented container does not", "<r>\n  <a>x</a>\n  <a> y </a>\n</r>", u"//*", u"x\n y \n"},
        {"white space alone is text", "<r><a>  </a></r>", u"//a", u"  \n"},
        {"descendants and entities are part of the text",
         "<!DOCTYPE r [<!ENTITY co \"ACME <i>Ltd</i>\">]><r><a>x &co; y<b>z</b><!--no--></a></r>", u"//a",
         u"x ACME Ltd yz\n"},
        {"the selection is in document order", "<r><b>2</b><a>1</a></r>", u"//a | //b", u"2\n1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Collect(Write(c.document), c.query), c.texts);
    }
}

TEST_F(XmlNodeTextsTest, QuerySelectingNothingIsNoFailure) {
    const std::string original = "<?xml version=\"1.0\"?>\n<r>\n<a>x</a>\n</r>\n";
    const auto path = Write(original);
    EXPECT_EQ(Collect(path, u"//missing"), u"");
    EXPECT_FALSE(ReplaceXmlNodeTexts(path, u"//missing", Replacing(u"x", u"y")));
    // With nothing selected the file is not even written out again, so its bytes are identical.
    EXPECT_EQ(ReadBytes(path), original);
}

TEST_F(XmlNodeTextsTest, FailuresLeaveTheFileUntouchedAndStayQuiet) {
    struct FailureCase {
        const char* what;
        const char* document;  // nullptr: no file at all
        std::u16string query;
    };
    // The first four cases fail while loading the document, the others in the query. "count(//a)"
    // is a valid expression, but its result is a number and offers no nodes to read.
    const FailureCase cases[] = {
        {"a missing file", nullptr, u"//a"},
        {"an empty file", "", u"//a"},
        {"malformed XML", "<r><a>x</r>", u"//a"},
        {"plain text", "just a line of text\n", u"//a"},
        {"an unclosed predicate", "<r><a>x</a></r>", u"//a["},
        {"an empty query", "<r><a>x</a></r>", u""},
        {"an unknown function", "<r><a>x</a></r>", u"//a[nothing()]"},
        {"an undeclared prefix", "<r><a>x</a></r>", u"//p:a"},
        {"a number is no node list", "<r><a>x</a></r>", u"count(//a)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = directory_ / "failing.xml";
        // The loop reuses one name, so the file of the previous case has to go, or the case
        // without a document would find it.
        std::filesystem::remove(path);
        if (c.document) WriteBytes(path, c.document);
        ::testing::internal::CaptureStderr();
        // libxml2 prints its errors to stderr by default. Both calls run while stderr is captured,
        // so a message from either one fails the test.
        Collect(path, c.query, true);
        EXPECT_TRUE(ReplaceXmlNodeTexts(path, c.query, Replacing(u"x", u"y")));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        if (c.document) {
            EXPECT_EQ(ReadBytes(path), c.document);
        } else {
            // A replacement that fails on a missing file must not create it.
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
    // A directory in place of the file.
    std::filesystem::create_directory(directory_ / "folder.xml");
    // A path that exists but cannot be read as a file is reported as a failure, like a missing
    // one.
    Collect(directory_ / "folder.xml", u"//a", true);
}

// A listening loopback socket that no one should ever connect to.
class Trap {
public:
    Trap() {
        // Non-blocking, so that Visited can ask for a connection without waiting for one.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        // The port is left at zero, which lets the system pick a free one.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The order matters: the port exists only after bind, and getsockname then writes it into
        // the same address structure, from which it is read below.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 4) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            // Without a listening socket, "not visited" would prove nothing, so the test is
            // stopped.
            throw std::runtime_error("cannot listen on loopback");
        }
        port_ = ntohs(address.sin_port);
    }
    ~Trap() { ::close(fd_); }
    int Port() const { return port_; }
    bool Visited() const {
        // The system completes a connection on its own and queues it until accept, so a visit made
        // during the parser's run is still found afterwards. Each call takes one connection off
        // the queue.
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) return false;
        ::close(client);
        return true;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Nothing outside the file is ever read: not an external entity, not an external DTD, not a
// parameter entity, neither from a file nor from the network.
TEST_F(XmlNodeTextsTest, NeverReadsAnythingOutsideTheFile) {
    // The same marker text is in a plain file and in a DTD. If it turns up in a document, one of
    // the two has been read.
    const auto secret = directory_ / "secret.txt";
    WriteBytes(secret, "TOPSECRET");
    WriteBytes(directory_ / "secret.dtd", "<!ENTITY leak \"TOPSECRET\">");
    Trap trap;
    const std::string url = "http://127.0.0.1:" + std::to_string(trap.Port()) + "/x";
    struct OutsideCase {
        std::string document;
        bool loads;  // false: the parser refuses the document without the part it did not read
    };
    // The cases reach for the outside by absolute path, file URL, relative name and network
    // address. An entity or DTD that was not read leaves the reference empty and the document
    // usable, whereas a reference to an unread parameter entity followed by an undeclared entity
    // makes the document fail.
    const OutsideCase cases[] = {
        {"<!DOCTYPE r [<!ENTITY e SYSTEM \"" + secret.string() + "\">]><r><a>x&e;y</a></r>", true},
        {"<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + secret.string() + "\">]><r><a>x&e;y</a></r>", true},
        {"<!DOCTYPE r [<!ENTITY e SYSTEM \"secret.txt\">]><r><a>x&e;y</a></r>", true},
        {"<!DOCTYPE r [<!ENTITY e SYSTEM \"" + url + "\">]><r><a>x&e;y</a></r>", true},
        {"<!DOCTYPE r SYSTEM \"secret.dtd\"><r><a>x&leak;y</a></r>", true},
        {"<!DOCTYPE r SYSTEM \"" + url + "\"><r><a>x&leak;y</a></r>", true},
        {"<!DOCTYPE r [<!ENTITY % p SYSTEM \"secret.dtd\"> %p;]><r><a>x&leak;y</a></r>", false},
        {"<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]><r><a>x&leak;y</a></r>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        const auto path = Write(c.document);
        std::u16string out;
        EXPECT_EQ(CollectXmlNodeTexts(path, u"//a", out), !c.loads);
        // Runs on the document that was just collected: "xy" becomes "xz", which shows that the
        // file can be rewritten with the reference still in it.
        EXPECT_EQ(ReplaceXmlNodeTexts(path, u"//a", Replacing(u"y", u"z")), !c.loads);
        if (c.loads) {
            // The references stay in the document, standing for nothing.
            EXPECT_EQ(out, u"xy\n");
            EXPECT_EQ(Collect(path, u"//a"), u"xz\n");
        } else {
            EXPECT_EQ(ReadBytes(path), c.document);
        }
        // Looks at the file after the rewrite, so that outside text pulled in while saving would
        // be noticed too.
        EXPECT_EQ(ReadBytes(path).find("TOPSECRET"), std::string::npos);
        EXPECT_FALSE(trap.Visited());
    }
}

TEST_F(XmlNodeTextsTest, EntityExpansionBombsFailWithoutExhaustingMemory) {
    // Exponential: ten references to ten references... a billion times "lol".
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY l0 \"lol\">\n";
    // Each level holds ten references to the one below, so l9 stands for 10^9 copies of "lol",
    // about 3 GB of text from a document of under a kilobyte.
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<r><a>x&l9;</a></r>\n";
    // Quadratic: a 100 kB entity referenced 50,000 times, 5 GB of text; the parser lets it through.
    std::string quadratic = "<!DOCTYPE r [<!ENTITY big \"" + std::string(100000, 'A') + "\">]><r><a>x";
    for (int i = 0; i < 50000; ++i) quadratic += "&big;";
    quadratic += "</a></r>";
    for (const auto& document : {laughs, quadratic}) {
        const auto path = Write(document);
        std::u16string out;
        // Because the parser accepts the second document, the failure has to come from a limit on
        // the collected text.
        EXPECT_TRUE(CollectXmlNodeTexts(path, u"//a", out));
        // A failed call may leave something in out, but less than 200 * 2^20 = 209,715,200 units,
        // far below the 5 * 10^9 characters the second document stands for.
        EXPECT_LT(out.size(), std::size_t{200} << 20);
        EXPECT_TRUE(ReplaceXmlNodeTexts(path, u"//a", Replacing(u"x", u"y")));
        EXPECT_EQ(ReadBytes(path), document);
    }
}

// Each file is rewritten in its own encoding with its own declaration, byte order mark and line
// ends; only the changed text differs.
TEST_F(XmlNodeTextsTest, RewritesInTheFilesOwnEncoding) {
    // One text serves both byte orders: the declaration says just UTF-16, and the mark in front
    // tells them apart.
    const std::u16string utf16Document =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<list>\r\n<item>会議室</item>\r\n<item>①髙</item>\r\n</list>\r\n";
    const std::u16string utf16Changed =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<list>\r\n<item>応接室</item>\r\n<item>①髙</item>\r\n</list>\r\n";
    const std::u16string utf8Document = u"<list>\n<item>会議室</item>\n<item>①髙</item>\n</list>\n";
    const std::u16string utf8Changed = u"<list>\n<item>応接室</item>\n<item>①髙</item>\n</list>\n";
    struct EncodingCase {
        const char* what;
        std::string original;
        std::string changed;
        std::u16string texts;
    };
    // Only the item with 会議室 differs between original and changed; quotes, indentation and line
    // ends in the rest must come back byte for byte. In the Shift_JIS bytes the literal is split
    // before the letter c, because c is also a hex digit and would be taken into the escape
    // "\x8B".
    const EncodingCase cases[] = {
        // 髙 (FB FC) and ① (87 40) exist only in Windows' Shift_JIS; the declaration is kept as written.
        {"Shift_JIS, CR LF",
         "<?xml version='1.0' encoding='shift_jis'?>\r\n<list>\r\n  <item>\x94\xD4\x8D\x86\x87@\x82\xCC\xFB\xFC\x8B\xB4"
         "\x82\xB3\x82\xF1</item>\r\n  <item>\x89\xEF\x8B" "c\x8E\xBA</item>\r\n</list>\r\n",
         "<?xml version='1.0' encoding='shift_jis'?>\r\n<list>\r\n  <item>\x94\xD4\x8D\x86\x87@\x82\xCC\xFB\xFC\x8B\xB4"
         "\x82\xB3\x82\xF1</item>\r\n  <item>\x89\x9E\x90\xDA\x8E\xBA</item>\r\n</list>\r\n",
         u"番号①の髙橋さん\n会議室\n"},
        {"EUC-JP",
         "<?xml version=\"1.0\" encoding=\"EUC-JP\"?>\n<list><item>\xB2\xF1\xB5\xC4\xBC\xBC\xA4\xCE\xCD\xBD\xCC\xF3"
         "</item></list>\n",
         "<?xml version=\"1.0\" encoding=\"EUC-JP\"?>\n<list><item>\xB1\xFE\xC0\xDC\xBC\xBC\xA4\xCE\xCD\xBD\xCC\xF3"
         "</item></list>\n",
         u"会議室の予約\n"},
        {"UTF-16LE with mark, CR LF", Utf16LeBytes(utf16Document, true), Utf16LeBytes(utf16Changed, true),
         u"会議室\n①髙\n"},
        {"UTF-16BE with mark, CR LF", Utf16BeBytes(utf16Document), Utf16BeBytes(utf16Changed), u"会議室\n①髙\n"},
        {"UTF-8 with mark, no declaration", "\xEF\xBB\xBF" + Utf16ToUtf8(utf8Document),
         "\xEF\xBB\xBF" + Utf16ToUtf8(utf8Changed), u"会議室\n①髙\n"},
        {"UTF-8, no mark, no declaration", Utf16ToUtf8(utf8Document), Utf16ToUtf8(utf8Changed), u"会議室\n①髙\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = Write(c.original);
        // Collected before the replacement, so that a wrong decoding shows as wrong text and not
        // just as different bytes later.
        EXPECT_EQ(Collect(path, u"//item"), c.texts);
        EXPECT_FALSE(ReplaceXmlNodeTexts(path, u"//item", Replacing(u"会議室", u"応接室")));
        EXPECT_EQ(ReadBytes(path), c.changed);
    }
}

// A character the file's encoding cannot hold is written as a character reference: nothing is lost.
TEST_F(XmlNodeTextsTest, CharactersOutsideTheEncodingBecomeReferences) {
    const auto path = Write("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<r><a>\x89\xEF\x8B" "c\x8E\xBA</a></r>\n");
    EXPECT_FALSE(ReplaceXmlNodeTexts(path, u"//a", Replacing(u"会議室", u"€ 5")));
    // The euro sign is U+20AC, which is 8364 in decimal. The " 5" behind it fits the encoding and
    // is written as it is.
    EXPECT_EQ(ReadBytes(path), "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<r><a>&#8364; 5</a></r>\n");
    EXPECT_EQ(Collect(path, u"//a"), u"€ 5\n");
}

TEST_F(XmlNodeTextsTest, ReplacementsAreTakenLiterally) {
    // Most of these pieces would change if written raw: the tag would become an element, "&amp;" a
    // bare ampersand, "&#65;" the letter A and CR a line feed, and "]]>" is not allowed in text.
    const std::u16string special = u"<b>&amp; \"q\" 'a' \r\t &#65; ]]>";
    const auto path = Write("<r k=\"v\"><a>x</a></r>");
    // The transformation ignores the old text, so the element and the attribute both receive the
    // same string.
    EXPECT_FALSE(ReplaceXmlNodeTexts(path, u"//a | //@k", [&](std::u16string& text) { text = special; }));
    EXPECT_EQ(Collect(path, u"//a"), special + u"\n");
    // An attribute value keeps its text too (the parser would turn a raw tab or CR into a space).
    EXPECT_EQ(Collect(path, u"//@k"), special + u"\n");
}

TEST_F(XmlNodeTextsTest, RefusesChangesThatWouldLoseSomething) {
    struct RefusalCase {
        const char* what;
        const char* document;
        std::u16string replacement;
    };
    // The first four replacements hold characters that XML 1.0 cannot represent, not even as a
    // reference. With an element or comment behind the text, putting a new text in place of the
    // whole content would drop it. The NUL is built with an explicit length, since a literal would
    // arrive as an empty string.
    const RefusalCase cases[] = {
        {"a control character", "<r><a>x</a></r>", u"\x01"},
        {"a lone surrogate", "<r><a>x</a></r>", u"\xD800"},
        {"U+FFFF", "<r><a>x</a></r>", u"\xFFFF"},
        {"a NUL", "<r><a>x</a></r>", std::u16string(1, u'\0')},
        {"an element after the text", "<r><a>x<b/></a></r>", u"y"},
        {"a comment after the text", "<r><a>x<!--c--></a></r>", u"y"},
        {"a DTD with an external parameter entity",
         "<!DOCTYPE r [<!ENTITY % p SYSTEM \"more.dtd\"> %p;]><r><a>x</a></r>", u"y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = Write(c.document);
        // The x is present in each document, so the refusal comes from the change itself and not
        // from a text that stayed the same.
        EXPECT_TRUE(ReplaceXmlNodeTexts(path, u"//a", Replacing(u"x", c.replacement)));
        EXPECT_EQ(ReadBytes(path), c.document);
    }
    // The document with the external parameter entity is read all the same.
    EXPECT_EQ(Collect(Write("<!DOCTYPE r [<!ENTITY % p SYSTEM \"more.dtd\"> %p;]><r><a>x</a></r>"), u"//a"), u"x\n");
    // An internal parameter entity leaves its declarations behind: no obstacle.
    const auto internal = Write("<!DOCTYPE r [<!ENTITY % p \"<!ENTITY co 'ACME'>\"> %p;]><r><a>x&co;</a></r>");
    EXPECT_FALSE(ReplaceXmlNodeTexts(internal, u"//a", Replacing(u"x", u"y")));
    // The entity is declared through the parameter entity and still resolves after the rewrite:
    // "xACME" has become "yACME".
    EXPECT_EQ(Collect(internal, u"//a"), u"yACME\n");
    // An unchanged node is left as it is, whatever it holds.
    const auto path = Write("<r><a>q<b/></a><c>x</c></r>");
    // The first node has an element behind its text and would be refused if it changed. It
    // contains no x, so it does not stop the change in the other node.
    EXPECT_FALSE(ReplaceXmlNodeTexts(path, u"//a | //c", Replacing(u"x", u"y")));
    // Writing the document out ends it with a line feed that the original did not have.
    EXPECT_EQ(ReadBytes(path), "<r><a>q<b/></a><c>y</c></r>\n");
}

TEST_F(XmlNodeTextsTest, ReadOnlyFilesAndThrowingTransformationsLeaveTheFileWhole) {
    const std::string original = "<r><a>x</a></r>";
    // The document is short and holds one x, so whether a call has to write depends only on the
    // string it looks for.
    const auto path = Write(original);
    ::chmod(path.c_str(), 0444);
    // The text would change, so the file has to be written, and its mode forbids that.
    EXPECT_TRUE(ReplaceXmlNodeTexts(path, u"//a", Replacing(u"x", u"y")));
    EXPECT_FALSE(ReplaceXmlNodeTexts(path, u"//a", Replacing(u"q", u"y")));  // nothing to write
    ::chmod(path.c_str(), 0644);
    // The file is writable again, so the exception is the only cause of failure. It must come back
    // as a result code and not escape to the caller.
    EXPECT_TRUE(ReplaceXmlNodeTexts(path, u"//a", [](std::u16string&) { throw std::runtime_error("too complex"); }));
    EXPECT_EQ(ReadBytes(path), original);
}

TEST_F(XmlNodeTextsTest, FullDiskLeavesTheOldFileWhole) {
    const auto mountPoint = directory_ / "tiny";
    // A file system of 64 kB, so that running out of space can be provoked. Mounting needs rights
    // that not every environment grants; without them the test is skipped, not failed.
    testing::TinyFileSystem tiny(mountPoint, "size=64k");
    if (!tiny.Mounted()) GTEST_SKIP() << "no right to mount a file system here";
    const std::string original = "<r><a>x</a></r>";
    const auto path = mountPoint / "doc.xml";
    WriteBytes(path, original);
    // The new text alone takes 100,000 bytes against the 65,536 available, so the write has to
    // fail partway.
    EXPECT_TRUE(ReplaceXmlNodeTexts(path, u"//a", Replacing(u"x", std::u16string(100000, u'y'))));
    EXPECT_EQ(ReadBytes(path), original);
    // Just doc.xml may be left: a partly written temporary file would count as a second entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mountPoint), {}), 1);
}

}  // namespace
}  // namespace kelvora
