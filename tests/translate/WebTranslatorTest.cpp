/*
 * Tests the web translator by letting it post HTTP forms to a loopback server that plays the five
 * services. The fixture installs the form poster and the encoding service, routes the paths and
 * points each host at the server; a test may then replace routes or hosts. The single-service
 * tests run on the test's own thread and compare the requests the server saw with the translator's
 * result and outcome. The threading tests switch services on, so that workers deliver to views,
 * and use condition variables or delays to force the interleaving they check.
 */
#include "translate/WebTranslator.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>

#include "base/Utf.h"
#include "platform/curl/CurlFormPoster.h"
#include "platform/icu/IcuEncodingService.h"
#include "tests/translate/LoopbackServer.h"

namespace kelvora {
namespace {

using testing::LoopbackServer;
using Service = TranslationService;

// The pages' markers, as the services look for them.
constexpr std::string_view GoogleStart = "<div id=result_box dir=\"ltr\">";
constexpr std::string_view ExciteStart = "<textarea cols=36 rows=15 name=\"after\" id=\"after\">";
constexpr std::string_view YahooStart = "<textarea rows=12 cols=30 name=\"trn_text\" class=\"t\">";
constexpr std::string_view LivedoorStart = "<textarea name=\"tar_text\" rows=\"10\">";

// Puts the markers inside a larger page, so a service has to find both of them and drop the tags
// outside.
std::string Page(std::string_view start, std::string_view text, std::string_view end) {
    return "<html><body><form>" + std::string(start) + std::string(text) + std::string(end) + "</form></body></html>";
}

// A view that records what each service handed over, from whichever thread.
class RecordingView : public ResultView {
public:
    void ShowResult(TranslationService service, std::u16string_view text) override {
        std::lock_guard lock(mutex_);
        shown_.emplace_back(service, text);
    }
    // Returns a copy made under the lock, so the caller can sort or compare it without holding the
    // mutex.
    std::vector<std::pair<TranslationService, std::u16string>> Shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<TranslationService, std::u16string>> shown_;
};

// Imitates the four pages and an Apertium server on one loopback server: each page answers with
// its markers around a text naming the request, so a result shows which form was sent.
class WebTranslatorTest : public ::testing::Test {
protected:
    // Both installed services are members of the fixture, and TearDown takes them out again before
    // the members are destroyed. A translator local to a test body is gone before TearDown runs,
    // so its workers still find the poster and the encodings in place.
    void SetUp() override {
        InstallFormPoster(&poster_);
        InstallEncodingService(&encodings_);
        // The handlers outlive this function, so they capture the markers by value. The views
        // point at string literals and stay valid. request.path comes without the query, which is
        // why a form sent to "/translate_t?" is answered with "got /translate_t".
        auto answer = [](std::string_view start, std::string_view end) {
            return [start, end](const httplib::Request& request, httplib::Response& response) {
                response.set_content(Page(start, "got " + request.path, end), "text/html; charset=UTF-8");
            };
        };
        server_.Route("/translate_t", answer(GoogleStart, "</div>"));
        server_.Route("/world/.*", answer(ExciteStart, "</textarea>"));
        server_.Route("/transtext", answer(YahooStart, "</textarea>"));
        server_.Route("/|/(chinese|korean|german|french|italian|spanish|portuguese)/", answer(LivedoorStart, "</textarea>"));
        // The list decides which pairs Apertium can translate here: English to Spanish, Spanish to
        // English and Japanese to English. English to Japanese is left out although both languages
        // have codes, which gives the tests a known but unlisted pair.
        server_.Route("/listPairs", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"responseData": [{"sourceLanguage": "eng", "targetLanguage": "spa"},
                                    {"sourceLanguage": "spa", "targetLanguage": "eng"},
                                    {"sourceLanguage": "jpn", "targetLanguage": "eng"}], "responseStatus": 200})",
                                 "application/json");
        });
        server_.Route("/translate", [](const httplib::Request& request, httplib::Response& response) {
            const std::string text = request.get_param_value("q");
            // The text goes into the JSON unescaped, so a test must not send quotes or backslashes
            // through this route. The escapes after it check the JSON decoding, with a surrogate
            // pair for the second character: "x" comes back as "[x] é" followed by U+1F600.
            response.set_content(R"({"responseData": {"translatedText": "[)" + text + R"(] \u00e9\ud83d\ude00"}, "responseStatus": 200})",
                                 "application/json");
        });
        // One server plays every service, so the hosts are equal and the path alone tells the
        // services apart.
        for (const Service service : AllTranslationServices) settings_.Host(service) = server_.Host();
        settings_.limits.connectTimeout = std::chrono::milliseconds(2000);
        settings_.limits.timeout = std::chrono::milliseconds(5000);
    }
    void TearDown() override {
        InstallFormPoster(nullptr);
        InstallEncodingService(nullptr);
    }

    // Runs one service on the calling thread after setting the inputs with every switch off.
    static void RunDirectly(WebTranslator& translator, Service service, std::u16string_view text, std::u16string_view pair) {
        // Translate stores the codes and the encoded text that the service call below reads, so it
        // has to come first. With a switch on it would also start a worker, and the service would
        // run twice.
        translator.Translate(text, pair);
        switch (service) {
        case Service::Google: translator.TranslateWithGoogle(); break;
        case Service::Excite: translator.TranslateWithExcite(); break;
        case Service::Yahoo: translator.TranslateWithYahoo(); break;
        case Service::Livedoor: translator.TranslateWithLivedoor(); break;
        case Service::Apertium: translator.TranslateWithApertium(); break;
        }
    }

    // Counts what reached the server for any service, including Apertium's requests for its list
    // of pairs.
    std::size_t RequestCount() const { return server_.Requests().size(); }

    CurlFormPoster poster_;
    IcuEncodingService encodings_;
    LoopbackServer server_;
    TranslationSettings settings_;
};

// Compares the exact form for each pair, with "a b&" encoded as "a+b%26". The rows also fix how
// the services treat the two kinds of Chinese. Google gets plain "zh" for either one as the
// source, but "zh-TW" for Traditional as the target. Excite uses the same wb_lp for both and tells
// them apart with big5, while Yahoo! JAPAN is sent the same eid for both.
TEST_F(WebTranslatorTest, EveryPairRowSendsItsForm) {
    const struct {
        Service service;
        std::u16string_view pair;
        std::string path;
        std::string body;
    } rows[] = {
        {Service::Google, u"Chinese (Simplified) to English", "/translate_t?", "ie=UTF8&oe=UTF8&hl=en&langpair=zh%7Cen&text=a+b%26"},
        {Service::Google, u"Chinese (Traditional) to Japanese", "/translate_t?", "ie=UTF8&oe=UTF8&hl=en&langpair=zh%7Cja&text=a+b%26"},
        {Service::Google, u"English to Chinese (Traditional)", "/translate_t?", "ie=UTF8&oe=UTF8&hl=en&langpair=en%7Czh-TW&text=a+b%26"},
        {Service::Google, u"Chinese (Simplified) to Chinese (Traditional)", "/translate_t?", "ie=UTF8&oe=UTF8&hl=en&langpair=zh%7Czh-TW&text=a+b%26"},
        {Service::Google, u"German to English", "/translate_t?", "ie=UTF8&oe=UTF8&hl=en&langpair=de%7Cen&text=a+b%26"},
        // Names that are not in the table give empty codes, which Google is sent as they are.
        {Service::Google, u"Klingon to Vulcan", "/translate_t?", "ie=UTF8&oe=UTF8&hl=en&langpair=%7C&text=a+b%26"},

        {Service::Excite, u"English to Japanese", "/world/english/", "before=a+b%26&wb_lp=ENJA&ie=UTF-8"},
        {Service::Excite, u"Japanese to English", "/world/english/", "before=a+b%26&wb_lp=JAEN&ie=UTF-8"},
        {Service::Excite, u"Chinese (Simplified) to Japanese", "/world/chinese/", "before=a+b%26&wb_lp=CHJA&big5=no"},
        {Service::Excite, u"Japanese to Chinese (Simplified)", "/world/chinese/", "before=a+b%26&wb_lp=JACH&big5=no"},
        {Service::Excite, u"Chinese (Traditional) to Japanese", "/world/chinese/", "before=a+b%26&wb_lp=CHJA&big5=yes"},
        {Service::Excite, u"Japanese to Chinese (Traditional)", "/world/chinese/", "before=a+b%26&wb_lp=JACH&big5=yes"},
        {Service::Excite, u"Korean to Japanese", "/world/korean/", "before=a+b%26&wb_lp=KOJA"},
        {Service::Excite, u"Japanese to Korean", "/world/korean/", "before=a+b%26&wb_lp=JAKO"},

        {Service::Yahoo, u"English to Japanese", "/transtext", "both=TH&text=a+b%26&clearFlg=1&eid=CR-EJ"},
        {Service::Yahoo, u"Japanese to English", "/transtext", "both=TH&text=a+b%26&clearFlg=1&eid=CR-JE"},
        {Service::Yahoo, u"Chinese (Simplified) to Japanese", "/transtext", "both=TH&text=a+b%26&clearFlg=1&eid=CR-CJ"},
        {Service::Yahoo, u"Japanese to Chinese (Simplified)", "/transtext", "both=TH&text=a+b%26&clearFlg=1&eid=CR-JC-CN"},
        {Service::Yahoo, u"Chinese (Traditional) to Japanese", "/transtext", "both=TH&text=a+b%26&clearFlg=1&eid=CR-CJ"},
        {Service::Yahoo, u"Japanese to Chinese (Traditional)", "/transtext", "both=TH&text=a+b%26&clearFlg=1&eid=CR-JC-CN"},
        {Service::Yahoo, u"Korean to Japanese", "/transtext", "both=TH&text=a+b%26&clearFlg=1&eid=CR-KJ"},
        {Service::Yahoo, u"Japanese to Korean", "/transtext", "both=TH&text=a+b%26&clearFlg=1&eid=CR-JK"},
    };
    WebTranslator translator(settings_);
    std::size_t requestsBefore = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf16ToUtf8(ServiceDisplayName(row.service)) + ": " + Utf16ToUtf8(row.pair));
        RunDirectly(translator, row.service, u"a b&", row.pair);
        const auto requests = server_.Requests();
        // Exactly one more request per row: a service that sends nothing, or sends twice, stops
        // the test here. The check also guarantees that back() below has an element and that it
        // belongs to this row.
        ASSERT_EQ(requests.size(), requestsBefore + 1);
        requestsBefore = requests.size();
        EXPECT_EQ(requests.back().target, row.path);
        EXPECT_EQ(requests.back().body, row.body);
        EXPECT_EQ(translator.Outcome(row.service), ServiceOutcome::Translated);
        // The expected target keeps the "?" that Google's form address ends with, but the server's
        // answer names the path without it. For the other services find returns npos and substr
        // keeps the whole string.
        const std::string path = row.path.substr(0, row.path.find('?'));
        EXPECT_EQ(translator.Result(row.service), Utf8ToUtf16("got " + path));
    }
}

// The trns_type value holds a number for the source and one for the target, joined by an encoded
// comma: English to Japanese is "1%2C2" and the reverse "2%2C1". Both kinds of Chinese share the
// number 6, so their rows send equal forms. The path depends on the language other than English or
// Japanese, and is "/" when the pair has no other.
TEST_F(WebTranslatorTest, EveryLivedoorRowSendsItsForm) {
    const struct {
        std::u16string_view pair;
        std::string path;
        std::string parameter;
    } rows[] = {
        {u"English to Japanese", "/", "1%2C2"},           {u"Japanese to English", "/", "2%2C1"},
        {u"Chinese (Simplified) to Japanese", "/chinese/", "6%2C2"},
        {u"Japanese to Chinese (Simplified)", "/chinese/", "2%2C6"},
        {u"Chinese (Traditional) to Japanese", "/chinese/", "6%2C2"},
        {u"Japanese to Chinese (Traditional)", "/chinese/", "2%2C6"},
        {u"Korean to Japanese", "/korean/", "9%2C2"},     {u"Japanese to Korean", "/korean/", "2%2C9"},
        {u"German to English", "/german/", "4%2C1"},      {u"English to German", "/german/", "1%2C4"},
        {u"French to English", "/french/", "5%2C1"},      {u"English to French", "/french/", "1%2C5"},
        {u"Italian to English", "/italian/", "8%2C1"},    {u"English to Italian", "/italian/", "1%2C8"},
        {u"Spanish to English", "/spanish/", "3%2C1"},    {u"English to Spanish", "/spanish/", "1%2C3"},
        {u"Portuguese to English", "/portuguese/", "10%2C1"}, {u"English to Portuguese", "/portuguese/", "1%2C10"},
    };
    WebTranslator translator(settings_);
    for (const auto& row : rows) {
        SCOPED_TRACE(Utf16ToUtf8(row.pair));
        RunDirectly(translator, Service::Livedoor, u"日", row.pair);
        // Without this check, a first row that sent nothing would call back() on an empty list.
        ASSERT_FALSE(server_.Requests().empty());
        const auto request = server_.Requests().back();
        EXPECT_EQ(request.target, row.path);
        EXPECT_EQ(request.body, "clear_flg=1&src_text=%E6%97%A5&trns_type=" + row.parameter +
                                    "&submit=%E7%BF%BB%E8%A8%B3&tar_text=");
        EXPECT_EQ(translator.Result(Service::Livedoor), Utf8ToUtf16("got " + row.path));
    }
    // The loop looks at the last request of each row, so an extra one in between would go
    // unnoticed there; the total reveals it.
    EXPECT_EQ(RequestCount(), std::size(rows));
}

// Google is not among the refusing services, since it sends even names without codes. The
// supported pair is run first because a result that was empty from the start would not show that
// the refusal cleared it.
TEST_F(WebTranslatorTest, AnUnsupportedPairEmptiesTheResultWithoutSending) {
    WebTranslator translator(settings_);
    for (const Service service : {Service::Excite, Service::Yahoo, Service::Livedoor, Service::Apertium}) {
        RunDirectly(translator, service, u"x", u"Japanese to English");  // fills the result first
    }
    // Five requests by now: one each for Excite, Yahoo! JAPAN and livedoor, and two for Apertium,
    // which asks for the list of pairs before it translates.
    const std::size_t before = RequestCount();
    // Excite and Yahoo! JAPAN do not offer German to English; livedoor does not offer Arabic to
    // English; no three-letter code stands for an unknown name.
    const std::pair<Service, std::u16string_view> unsupported[] = {
        {Service::Excite, u"German to English"}, {Service::Yahoo, u"German to English"},
        {Service::Livedoor, u"Arabic to English"}, {Service::Apertium, u"Klingon to English"},
    };
    for (const auto& [service, pair] : unsupported) {
        SCOPED_TRACE(Utf16ToUtf8(ServiceDisplayName(service)));
        RunDirectly(translator, service, u"x", pair);
        EXPECT_EQ(translator.Result(service), u"");
        EXPECT_EQ(translator.Outcome(service), ServiceOutcome::UnsupportedPair);
    }
    // Not even Apertium's list was asked for: a name without a code is refused before the server
    // is contacted, unlike a pair that has codes but is missing from the list.
    EXPECT_EQ(RequestCount(), before);
    // Google and livedoor do send German to English.
    RunDirectly(translator, Service::Google, u"x", u"German to English");
    RunDirectly(translator, Service::Livedoor, u"x", u"German to English");
    EXPECT_EQ(RequestCount(), before + 2);
}

TEST_F(WebTranslatorTest, ExciteReadsEnglishToJapaneseInTheAnsiCodePage) {
    // "翻訳" in Shift_JIS, and the same word in UTF-8 for the other direction.
    server_.Route("/world/english/", [](const httplib::Request& request, httplib::Response& response) {
        // The form's wb_lp field tells the directions apart, as both use the same path. The
        // fixture's own answer would not do here: it is plain ASCII, which reads the same in
        // Shift_JIS and UTF-8, so a wrong choice of decoder would not show.
        const bool toJapanese = request.get_param_value("wb_lp") == "ENJA";
        response.set_content(Page(ExciteStart, toJapanese ? "\x96\x7C\x96\xF3" : "\xE7\xBF\xBB\xE8\xA8\xB3", "</textarea>"),
                             "text/html");
    });
    WebTranslator translator(settings_);
    RunDirectly(translator, Service::Excite, u"translation", u"English to Japanese");
    // The bytes are read in the code page of the settings, through the encoding service installed
    // in SetUp. Read as UTF-8, the bytes 96 and F3 would turn into replacement characters.
    EXPECT_EQ(translator.Result(Service::Excite), u"翻訳");
    RunDirectly(translator, Service::Excite, u"翻訳", u"Japanese to English");
    EXPECT_EQ(translator.Result(Service::Excite), u"翻訳");
}

TEST_F(WebTranslatorTest, OnlyYahooKeepsTheEntitiesOfItsPage) {
    // Holds each entity the decoder knows except "&apos;", plus "&nbsp;", which it leaves alone
    // and which therefore stays in the decoded text as well.
    const std::string text = "R&amp;D &quot;lab&quot; &lt;b&gt; &#39;s&#039; &nbsp;";
    server_.Route("/translate_t", [&](const httplib::Request&, httplib::Response& r) { r.set_content(Page(GoogleStart, text, "</div>"), "text/html"); });
    server_.Route("/world/.*", [&](const httplib::Request&, httplib::Response& r) { r.set_content(Page(ExciteStart, text, "</textarea>"), "text/html"); });
    server_.Route("/transtext", [&](const httplib::Request&, httplib::Response& r) { r.set_content(Page(YahooStart, text, "</textarea>"), "text/html"); });
    // The plain "/" is enough for livedoor, because Japanese to English goes there and not to a
    // path with a language name.
    server_.Route("/", [&](const httplib::Request&, httplib::Response& r) { r.set_content(Page(LivedoorStart, text, "</textarea>"), "text/html"); });
    WebTranslator translator(settings_);
    for (const Service service : {Service::Google, Service::Excite, Service::Yahoo, Service::Livedoor}) {
        RunDirectly(translator, service, u"x", u"Japanese to English");
    }
    const std::u16string decoded = u"R&D \"lab\" <b> 's' &nbsp;";
    EXPECT_EQ(translator.Result(Service::Google), decoded);
    EXPECT_EQ(translator.Result(Service::Excite), decoded);
    EXPECT_EQ(translator.Result(Service::Livedoor), decoded);
    // Yahoo! JAPAN's text comes through with its entities untouched, so whoever displays it gets
    // "R&amp;D" where the other pages give "R&D".
    EXPECT_EQ(translator.Result(Service::Yahoo), Utf8ToUtf16(text));
}

// Separates the two kinds of failure. NoTranslation means that an answer came but no text was
// found in it; NoAnswer means that no usable answer arrived. Neither touches the earlier result,
// whereas an unsupported pair empties it.
TEST_F(WebTranslatorTest, APageWithoutTranslationLeavesTheEarlierResult) {
    WebTranslator translator(settings_);
    RunDirectly(translator, Service::Google, u"x", u"English to Japanese");
    ASSERT_EQ(translator.Result(Service::Google), u"got /translate_t");

    // The page has no result marker. Although the status is 500, the server did answer, so the
    // outcome is NoTranslation.
    server_.Route("/translate_t", [](const httplib::Request&, httplib::Response& r) {
        r.status = 500;
        r.set_content("<html>Server error</html>", "text/html");
    });
    RunDirectly(translator, Service::Google, u"x", u"English to Japanese");
    EXPECT_EQ(translator.Outcome(Service::Google), ServiceOutcome::NoTranslation);
    EXPECT_EQ(translator.Result(Service::Google), u"got /translate_t");

    // No answer at all: the page has grown past the answer limit, or the server is not there.
    server_.Route("/translate_t", [](const httplib::Request&, httplib::Response& r) {
        // The text alone is as long as the default limit, which SetUp leaves unchanged, so the
        // tags around it take the page over. The start marker is present, yet the outcome is
        // NoAnswer: an answer that is too long is dropped, not cut off and searched.
        r.set_content(Page(GoogleStart, std::string(RequestLimits().maxAnswerBytes, 'x'), "</div>"), "text/html");
    });
    RunDirectly(translator, Service::Google, u"x", u"English to Japanese");
    EXPECT_EQ(translator.Outcome(Service::Google), ServiceOutcome::NoAnswer);
    EXPECT_EQ(translator.Result(Service::Google), u"got /translate_t");

    const auto refusing = testing::RefusingPort();
    // A second translator gets its own copy of the settings, so the host changes for this last
    // case alone. It has no earlier result, so the outcome is what counts.
    TranslationSettings gone = settings_;
    gone.Host(Service::Google) = refusing.Host();
    WebTranslator unreachable(gone);
    RunDirectly(unreachable, Service::Google, u"x", u"English to Japanese");
    EXPECT_EQ(unreachable.Outcome(Service::Google), ServiceOutcome::NoAnswer);
}

// The hosts are cleared before the translator is built from the settings. For Apertium the pair is
// one the server lists, so the missing host is what stops it.
TEST_F(WebTranslatorTest, AServiceWithoutHostSendsNothing) {
    settings_.Host(Service::Yahoo).clear();
    settings_.Host(Service::Apertium).clear();
    WebTranslator translator(settings_);
    EXPECT_FALSE(translator.IsConfigured(Service::Yahoo));
    EXPECT_TRUE(translator.IsConfigured(Service::Google));
    RunDirectly(translator, Service::Yahoo, u"x", u"English to Japanese");
    EXPECT_EQ(translator.Outcome(Service::Yahoo), ServiceOutcome::NotConfigured);
    RunDirectly(translator, Service::Apertium, u"x", u"English to Spanish");
    EXPECT_EQ(translator.Outcome(Service::Apertium), ServiceOutcome::NotConfigured);
    // Zero also covers the request for Apertium's list, which would otherwise come before a
    // translation.
    EXPECT_EQ(RequestCount(), 0u);
}

TEST_F(WebTranslatorTest, ApertiumTranslatesPairsItsServerLists) {
    WebTranslator translator(settings_);
    RunDirectly(translator, Service::Apertium, u"The house & the cat", u"English to Spanish");
    EXPECT_EQ(translator.Outcome(Service::Apertium), ServiceOutcome::Translated);
    EXPECT_EQ(translator.Result(Service::Apertium), u"[The house & the cat] é\U0001F600");
    // A translation takes two requests in a fixed order: the list of pairs first, then the text
    // with the three-letter codes joined by an encoded "|". The "&" travels as "%26" and comes
    // back as a plain "&".
    auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/listPairs");
    EXPECT_EQ(requests[1].target, "/translate");
    EXPECT_EQ(requests[1].body, "q=The+house+%26+the+cat&langpair=eng%7Cspa");

    // A pair the server does not list empties the result; only the list is asked for.
    RunDirectly(translator, Service::Apertium, u"x", u"English to Japanese");
    EXPECT_EQ(translator.Outcome(Service::Apertium), ServiceOutcome::UnsupportedPair);
    EXPECT_EQ(translator.Result(Service::Apertium), u"");
    requests = server_.Requests();
    // Three requests in total: the second run fetched the list again instead of reusing the first
    // one, then stopped before "/translate".
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].target, "/listPairs");
}

// The list of pairs keeps working throughout, so each failure comes from the translation request.
// All three cases count as NoTranslation, since the server answers each time, and the result stays
// "[x] é" with U+1F600 from the first run.
TEST_F(WebTranslatorTest, ApertiumErrorsLeaveTheEarlierResult) {
    WebTranslator translator(settings_);
    RunDirectly(translator, Service::Apertium, u"x", u"Spanish to English");
    ASSERT_EQ(translator.Outcome(Service::Apertium), ServiceOutcome::Translated);
    const std::u16string earlier = translator.Result(Service::Apertium);
    const struct {
        const char* what;
        int status;
        std::string answer;
    } cases[] = {
        {"an error answer", 400, R"({"status": "error", "code": 400, "explanation": "That pair is not installed"})"},
        {"not JSON", 200, "<html>busy</html>"},
        {"no text", 200, R"({"responseData": {"translatedText": null}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The handler refers to the current case, which stays valid because the array outlives the
        // loop. Each turn installs a new route for the same path before it runs the service.
        server_.Route("/translate", [&c](const httplib::Request&, httplib::Response& r) {
            r.status = c.status;
            r.set_content(c.answer, "application/json");
        });
        RunDirectly(translator, Service::Apertium, u"x", u"Spanish to English");
        EXPECT_EQ(translator.Outcome(Service::Apertium), ServiceOutcome::NoTranslation);
        EXPECT_EQ(translator.Result(Service::Apertium), earlier);
    }
}

// The start marker may be the mere beginning of a tag: the text starts after the next ">" and runs
// to the end marker. In the first row "<x" is found at 1 and ">" at 11, so the text begins at 12
// and ends before the "</x>" at 16. A missing start marker gives no value, which differs from the
// empty text of "<x></x>".
TEST(ExtractBetween, Table) {
    const struct {
        std::u16string page;
        std::optional<std::u16string> expected;
    } cases[] = {
        {u"a<x class=1>text</x>b", u"text"},
        {u"<x>one</x><x>two</x>", u"one"},              // the first start marker
        {u"<x>no end", u"no end"},                      // no end marker: to the end of the page
        {u"before <x", u"<x"},                          // no ">" after the marker: the marker stays
        {u"<x then </x>", u""},                           // the first ">" may be the end marker's
        {u"nothing here", std::nullopt},
        {u"", std::nullopt},
        {u"<x></x>", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.page));
        EXPECT_EQ(ExtractBetween(c.page, u"<x", u"</x>"), c.expected);
    }
}

// The names shown to the user double as keys: Translate splits a pair name at " to " and looks
// both halves up in the code table. A pair added without codes for both names would compile and
// then fail here.
TEST(WebTranslator, OffersThePairNamesAndLanguageCodes) {
    const WebTranslator translator;
    ASSERT_EQ(translator.PairNames().size(), 36u);
    EXPECT_EQ(translator.PairNames().front(), u"Arabic to English");
    EXPECT_EQ(translator.PairNames()[16], u"English to Japanese");
    EXPECT_EQ(translator.PairNames().back(), u"Spanish to English");
    EXPECT_TRUE(std::is_sorted(translator.PairNames().begin(), translator.PairNames().end()));
    EXPECT_EQ(translator.LanguageCodes().size(), 15u);
    EXPECT_EQ(translator.LanguageCodes().at(u"Chinese"), u"zh");
    // Every name of every pair has a code.
    for (const auto& pair : translator.PairNames()) {
        const auto at = pair.find(u" to ");
        // Must hold before the substr calls: with npos, at + 4 would wrap around to a small offset
        // and the wrong text would be looked up.
        ASSERT_NE(at, std::u16string::npos);
        EXPECT_TRUE(translator.LanguageCodes().contains(pair.substr(0, at))) << Utf16ToUtf8(pair);
        // The 4 is the length of " to ", so "Arabic to English" splits at 6 and the target starts
        // at 10.
        EXPECT_TRUE(translator.LanguageCodes().contains(pair.substr(at + 4))) << Utf16ToUtf8(pair);
    }
}

// An unknown name gives an empty code and no error, and the other half is still looked up. In the
// last row the target is "French to German", which is no language name, so its code is empty.
// Simplified Chinese is stored as "zh-CN" even though Google's form is sent "zh" for it as a
// source.
TEST(WebTranslator, TranslateSetsTheInputsFromThePairName) {
    const struct {
        std::u16string_view pair;
        std::u16string_view source;
        std::u16string_view target;
    } cases[] = {
        {u"Japanese to Chinese (Traditional)", u"ja", u"zh-TW"},
        {u"Chinese (Simplified) to English", u"zh-CN", u"en"},
        {u"Klingon to English", u"", u"en"},
        {u"English to Klingon", u"en", u""},
        {u"English", u"", u""},              // no " to " at all
        {u"English to French to German", u"en", u""},  // the first " to " splits
    };
    WebTranslator translator;  // every switch off: nothing is started
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.pair));
        translator.Translate(u"日 本", c.pair);
        EXPECT_EQ(translator.SourceCode(), c.source);
        EXPECT_EQ(translator.TargetCode(), c.target);
        EXPECT_EQ(translator.EncodedText(), u"%E6%97%A5+%E6%9C%AC");
    }
    // Setting the inputs alone leaves the outcomes and the results as they were after
    // construction.
    for (const Service service : AllTranslationServices) {
        EXPECT_EQ(translator.Outcome(service), ServiceOutcome::NotRun);
        EXPECT_EQ(translator.Result(service), u"");
    }
}

// Every switched-on service runs on its own thread at the same time: each page answers only
// once all requests have arrived, so services run one after another would find no translation.
TEST_F(WebTranslatorTest, WorkersRunAtOnceAndHandTheirResultsToTheirViews) {
    std::mutex mutex;
    std::condition_variable arrived;
    int waiting = 0;
    // Has to match the number of services that are switched on. Apertium's request for the list
    // keeps the fixture's handler and is not counted.
    constexpr int Services = 5;
    // True when every service's request arrived within a few seconds of this one.
    auto allArrived = [&] {
        // Waiting releases the lock, so the other handlers can get in and raise the count. Each
        // arrival wakes all of them, because any of them may be the one whose condition has now
        // come true. The four seconds stay below the translator's five-second timeout, so services
        // run in turn would receive "alone", which has no marker and is not JSON, instead of
        // timing out.
        std::unique_lock lock(mutex);
        ++waiting;
        arrived.notify_all();
        return arrived.wait_for(lock, std::chrono::seconds(4), [&] { return waiting >= Services; });
    };
    auto together = [&](std::string_view start, std::string_view end) {
        return [&, start, end](const httplib::Request& request, httplib::Response& response) {
            response.set_content(allArrived() ? Page(start, "together " + request.path, end) : "alone", "text/html");
        };
    };
    server_.Route("/translate_t", together(GoogleStart, "</div>"));
    server_.Route("/world/.*", together(ExciteStart, "</textarea>"));
    server_.Route("/transtext", together(YahooStart, "</textarea>"));
    server_.Route("/", together(LivedoorStart, "</textarea>"));
    server_.Route("/translate", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(allArrived() ? R"({"responseData": {"translatedText": "juntos"}})" : "alone", "application/json");
    });

    // Declared outside the block so that it outlives the translator, whose workers call it.
    RecordingView view;
    {
        WebTranslator translator(settings_);
        for (const Service service : AllTranslationServices) {
            translator.SetEnabled(service, true);
            // Yahoo! JAPAN without a view still runs and keeps its result.
            if (service != Service::Yahoo) translator.SetResultView(service, &view);
        }
        translator.Translate(u"x", u"Japanese to English");
        // The results are read after the workers have finished; before that, a service might not
        // have stored its text yet.
        translator.WaitForWorkers();
        EXPECT_EQ(translator.Result(Service::Google), u"together /translate_t");
        EXPECT_EQ(translator.Result(Service::Excite), u"together /world/english/");
        EXPECT_EQ(translator.Result(Service::Yahoo), u"together /transtext");
        EXPECT_EQ(translator.Result(Service::Livedoor), u"together /");
        EXPECT_EQ(translator.Result(Service::Apertium), u"juntos");
    }
    auto shown = view.Shown();
    // Workers finish in any order, so the pairs are sorted by service before the comparison.
    // Yahoo! JAPAN is missing from the expected list because it was given no view.
    std::sort(shown.begin(), shown.end());
    const std::vector<std::pair<Service, std::u16string>> expected = {
        {Service::Google, u"together /translate_t"},
        {Service::Excite, u"together /world/english/"},
        {Service::Livedoor, u"together /"},
        {Service::Apertium, u"juntos"},
    };
    EXPECT_EQ(shown, expected);
}

// A user-interface thread: runs posted tasks in order until told to stop.
class TaskQueueThread {
public:
    // May be called from any thread, also from inside a running task, because Run does not hold
    // the mutex while it executes one.
    void Post(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        ready_.notify_one();
    }
    // Runs tasks on the calling thread until a task calls Stop.
    void Run() {
        while (true) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !tasks_.empty() || stopped_; });
                // An empty queue after the wait means that Stop was called. While tasks remain
                // they are still run, so whatever was posted before the stop is not lost.
                if (tasks_.empty()) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Runs outside the lock. The mutex is not recursive, so a task that calls Post or Stop
            // would otherwise lock up its own thread.
            task();
        }
    }
    void Stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        ready_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    bool stopped_ = false;
};

// A view that, as a window does, hands the text to its user-interface thread.
class QueuedView : public ResultView {
public:
    explicit QueuedView(TaskQueueThread& ui) : ui_(ui) {}
    void ShowResult(TranslationService, std::u16string_view text) override {
        // The text is copied because the view passed in may no longer be valid when the task runs.
        // Posting returns at once, so a worker is not held up by a busy user-interface thread. The
        // task keeps a pointer to this object, which must therefore outlive the queued tasks.
        ui_.Post([this, copy = std::u16string(text)] { shown.push_back(copy); });
    }
    std::vector<std::u16string> shown;  // touched on the user-interface thread only

private:
    TaskQueueThread& ui_;
};

// Destroying the translator on the user-interface thread while a worker is still waiting for
// its answer: the destructor waits for the worker, and the worker does not wait for that thread.
TEST_F(WebTranslatorTest, DestructionWaitsForWorkersWithoutBlockingTheirViews) {
    std::mutex mutex;
    std::condition_variable release;
    bool released = false;
    // Holds the answer back until released is set. The limit of four seconds keeps a failing test
    // from hanging and ends before the translator's own timeout.
    server_.Route("/translate_t", [&](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(mutex);
        release.wait_for(lock, std::chrono::seconds(4), [&] { return released; });
        response.set_content(Page(GoogleStart, "late", "</div>"), "text/html");
    });

    TaskQueueThread ui;
    QueuedView view(ui);
    bool destroyed = false;
    // The test's thread plays the user interface and is inside this task while the translator is
    // destroyed, so it cannot run other tasks meanwhile. A worker that waited for its view's task
    // to run would deadlock with the destructor.
    ui.Post([&] {
        auto translator = std::make_unique<WebTranslator>(settings_);
        translator->SetEnabled(Service::Google, true);
        translator->SetResultView(Service::Google, &view);
        translator->Translate(u"x", u"English to Japanese");
        // The answer is held back until the destructor has begun to wait.
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::lock_guard lock(mutex);
            released = true;
            release.notify_all();
        });
        // Blocks until the worker has received "late" and handed it to the view, which puts the
        // text in the queue before this call returns.
        translator.reset();
        destroyed = true;
        // The releaser uses the mutex and the flag of this test, and destroying a std::thread that
        // was not joined would end the program.
        releaser.join();
        // Queued behind the view's text, so the text reaches shown before Run returns.
        ui.Post([&] { ui.Stop(); });
    });
    ui.Run();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(view.shown, std::vector<std::u16string>{u"late"});
}

// A second translation waits for the first one's workers before changing the inputs.
TEST_F(WebTranslatorTest, ASecondTranslationWaitsForTheFirst) {
    server_.Route("/translate_t", [](const httplib::Request& request, httplib::Response& response) {
        // The delay gives a second call that does not wait the time to overtake the first or to
        // change its inputs. The page echoes the text it was sent, so the results show which
        // inputs each request used.
        if (request.get_param_value("text") == "first") std::this_thread::sleep_for(std::chrono::milliseconds(200));
        response.set_content(Page(GoogleStart, request.get_param_value("text"), "</div>"), "text/html");
    });
    RecordingView view;
    WebTranslator translator(settings_);
    translator.SetEnabled(Service::Google, true);
    translator.SetResultView(Service::Google, &view);
    translator.Translate(u"first", u"English to Japanese");
    // Returns only after the first worker is done, so "first" is with the view before the request
    // for "second" goes out.
    translator.Translate(u"second", u"English to Japanese");
    translator.WaitForWorkers();
    const std::vector<std::pair<Service, std::u16string>> expected = {{Service::Google, u"first"}, {Service::Google, u"second"}};
    // No sorting here: the order of the two entries is what the test checks.
    EXPECT_EQ(view.Shown(), expected);
    EXPECT_EQ(translator.Result(Service::Google), u"second");
}

}  // namespace
}  // namespace kelvora
