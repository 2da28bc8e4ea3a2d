/*
 * Sends one text to several translation services side by side and keeps a result and an outcome
 * for each. Translate waits for the previous workers, sets the encoded text and language codes the
 * new ones read, and starts a worker per enabled service. The page services build a PageRequest
 * for RunPageService, which posts it and cuts the translation out of the page; Apertium is asked
 * for its pairs first and answers in JSON. Results and outcomes are guarded by a mutex, while the
 * inputs have no lock and rely on that wait.
 */
#include "translate/WebTranslator.h"

#include <algorithm>
#include <system_error>

#include <nlohmann/json.hpp>

#include "translate/WebEncoding.h"
#include "base/Utf.h"

namespace kelvora {
namespace {

// Translate splits a pair name at " to " and looks up both halves, so each half must equal a name
// in LanguageCodeList exactly, the script in parentheses included.
constexpr std::u16string_view PairNameList[] = {
    u"Arabic to English",
    u"Chinese (Simplified) to Chinese (Traditional)",
    u"Chinese (Simplified) to English",
    u"Chinese (Simplified) to Japanese",
    u"Chinese (Traditional) to Chinese (Simplified)",
    u"Chinese (Traditional) to English",
    u"Chinese (Traditional) to Japanese",
    u"Dutch to English",
    u"English to Arabic",
    u"English to Chinese (Simplified)",
    u"English to Chinese (Traditional)",
    u"English to Dutch",
    u"English to French",
    u"English to German",
    u"English to Greek",
    u"English to Italian",
    u"English to Japanese",
    u"English to Korean",
    u"English to Portuguese",
    u"English to Russian",
    u"English to Spanish",
    u"French to English",
    u"French to German",
    u"German to English",
    u"German to French",
    u"Greek to English",
    u"Italian to English",
    u"Japanese to Chinese (Simplified)",
    u"Japanese to Chinese (Traditional)",
    u"Japanese to English",
    u"Japanese to Korean",
    u"Korean to English",
    u"Korean to Japanese",
    u"Portuguese to English",
    u"Russian to English",
    u"Spanish to English",
};

// The name is what Translate looks up, the code is what the pair tables and Google's request use,
// and apertiumCode goes to the Apertium server alone.
struct LanguageCode {
    std::u16string_view name;
    std::u16string_view code;
    std::string_view apertiumCode;  // the three-letter code an Apertium server names it by
};

constexpr LanguageCode LanguageCodeList[] = {
    {u"Arabic", u"ar", "ara"},
    {u"Chinese", u"zh", "zho"},
    {u"Chinese (Simplified)", u"zh-CN", "zho_CN"},
    {u"Chinese (Traditional)", u"zh-TW", "zho_TW"},
    {u"Dutch", u"nl", "nld"},
    {u"English", u"en", "eng"},
    {u"French", u"fr", "fra"},
    {u"German", u"de", "deu"},
    {u"Greek", u"el", "ell"},
    {u"Italian", u"it", "ita"},
    {u"Japanese", u"ja", "jpn"},
    {u"Korean", u"ko", "kor"},
    {u"Portuguese", u"pt", "por"},
    {u"Russian", u"ru", "rus"},
    {u"Spanish", u"es", "spa"},
};

// Turns "zh-CN" into "zho_CN", for example. An empty code, left when Translate did not know the
// language, matches no row; the empty view returned then makes TranslateWithApertium report an
// unsupported pair.
std::string_view ApertiumCode(std::u16string_view code) {
    for (const auto& language : LanguageCodeList) {
        if (language.code == code) return language.apertiumCode;
    }
    return {};
}

// One row of a page's pair table: the pair, the path it is posted to and what the pair adds to
// the form. Rows are searched in order; the first whose codes both match exactly is used.
struct PairRow {
    std::u16string_view source;
    std::u16string_view target;
    std::u16string_view path;
    std::u16string_view parameter;
};

// The parameter begins with "&" because it is appended directly to the encoded text. The two
// Chinese scripts share path and wb_lp value and differ in big5 alone.
constexpr PairRow ExcitePairs[] = {
    {u"en", u"ja", u"/world/english/", u"&wb_lp=ENJA&ie=UTF-8"},
    {u"ja", u"en", u"/world/english/", u"&wb_lp=JAEN&ie=UTF-8"},
    {u"zh-CN", u"ja", u"/world/chinese/", u"&wb_lp=CHJA&big5=no"},
    {u"ja", u"zh-CN", u"/world/chinese/", u"&wb_lp=JACH&big5=no"},
    {u"zh-TW", u"ja", u"/world/chinese/", u"&wb_lp=CHJA&big5=yes"},
    {u"ja", u"zh-TW", u"/world/chinese/", u"&wb_lp=JACH&big5=yes"},
    {u"ko", u"ja", u"/world/korean/", u"&wb_lp=KOJA"},
    {u"ja", u"ko", u"/world/korean/", u"&wb_lp=JAKO"},
};

// Yahoo! JAPAN posts every pair to one path; the parameter is the engine identifier.
constexpr PairRow YahooPairs[] = {
    {u"en", u"ja", u"/transtext", u"CR-EJ"},
    {u"ja", u"en", u"/transtext", u"CR-JE"},
    {u"zh-CN", u"ja", u"/transtext", u"CR-CJ"},
    {u"ja", u"zh-CN", u"/transtext", u"CR-JC-CN"},
    {u"zh-TW", u"ja", u"/transtext", u"CR-CJ"},
    {u"ja", u"zh-TW", u"/transtext", u"CR-JC-CN"},
    {u"ko", u"ja", u"/transtext", u"CR-KJ"},
    {u"ja", u"ko", u"/transtext", u"CR-JK"},
};

// livedoor numbers its languages: 1 English, 2 Japanese, 3 Spanish, 4 German, 5 French,
// 6 Chinese (both scripts), 8 Italian, 9 Korean, 10 Portuguese.
constexpr PairRow LivedoorPairs[] = {
    {u"en", u"ja", u"/", u"&trns_type=1%2C2"},
    {u"ja", u"en", u"/", u"&trns_type=2%2C1"},
    {u"zh-CN", u"ja", u"/chinese/", u"&trns_type=6%2C2"},
    {u"ja", u"zh-CN", u"/chinese/", u"&trns_type=2%2C6"},
    {u"zh-TW", u"ja", u"/chinese/", u"&trns_type=6%2C2"},
    {u"ja", u"zh-TW", u"/chinese/", u"&trns_type=2%2C6"},
    {u"ko", u"ja", u"/korean/", u"&trns_type=9%2C2"},
    {u"ja", u"ko", u"/korean/", u"&trns_type=2%2C9"},
    {u"de", u"en", u"/german/", u"&trns_type=4%2C1"},
    {u"en", u"de", u"/german/", u"&trns_type=1%2C4"},
    {u"fr", u"en", u"/french/", u"&trns_type=5%2C1"},
    {u"en", u"fr", u"/french/", u"&trns_type=1%2C5"},
    {u"it", u"en", u"/italian/", u"&trns_type=8%2C1"},
    {u"en", u"it", u"/italian/", u"&trns_type=1%2C8"},
    {u"es", u"en", u"/spanish/", u"&trns_type=3%2C1"},
    {u"en", u"es", u"/spanish/", u"&trns_type=1%2C3"},
    {u"pt", u"en", u"/portuguese/", u"&trns_type=10%2C1"},
    {u"en", u"pt", u"/portuguese/", u"&trns_type=1%2C10"},
};

// The pointer leads into a constant table and stays valid for the whole run. Codes must match
// exactly, so plain "zh" or an empty code finds nothing; the caller then passes on an empty
// request, which RunPageService takes as an unsupported pair.
template <std::size_t N>
const PairRow* FindPair(const PairRow (&rows)[N], std::u16string_view source, std::u16string_view target) {
    for (const auto& row : rows) {
        if (row.source == source && row.target == target) return &row;
    }
    return nullptr;
}

// The parts are views, copied before the call returns. Temporary strings in the braced list live
// until the end of the calling expression, so they may be passed directly.
std::u16string Concat(std::initializer_list<std::u16string_view> parts) {
    std::u16string text;
    for (const auto part : parts) text += part;
    return text;
}

ByteView AsBytes(const ByteBlock& bytes) { return ByteView(bytes.data(), bytes.size()); }

// The pairs an Apertium server lists as "source|target", or nullopt when the answer is not
// such a list.
std::optional<std::vector<std::string>> ApertiumPairs(const ByteBlock& answer) {
    // The last argument turns exceptions off: malformed JSON comes back as a discarded value,
    // tested next, instead of throwing inside a worker thread.
    const auto json = nlohmann::json::parse(answer.begin(), answer.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    const auto data = json.find("responseData");
    if (data == json.end() || !data->is_array()) return std::nullopt;
    std::vector<std::string> pairs;
    for (const auto& pair : *data) {
        // An entry of the wrong shape is skipped without spoiling the rest. The list may end up
        // empty, which is still a list: the caller then reports an unsupported pair, not an
        // unreadable answer.
        if (!pair.is_object()) continue;
        const auto source = pair.find("sourceLanguage");
        const auto target = pair.find("targetLanguage");
        if (source == pair.end() || target == pair.end() || !source->is_string() || !target->is_string()) continue;
        pairs.push_back(source->get<std::string>() + "|" + target->get<std::string>());
    }
    return pairs;
}

// Here responseData must be an object, whereas the pair list has an array under the same key. A
// missing level or a wrong type gives nullopt, but an empty translatedText counts as a
// translation.
std::optional<std::u16string> ApertiumTranslation(const ByteBlock& answer) {
    const auto json = nlohmann::json::parse(answer.begin(), answer.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    const auto data = json.find("responseData");
    if (data == json.end() || !data->is_object()) return std::nullopt;
    const auto text = data->find("translatedText");
    if (text == data->end() || !text->is_string()) return std::nullopt;
    return Utf8ToUtf16(text->get_ref<const std::string&>());
}

}  // namespace

// What a page service posts for the current pair, and how it reads the answer.
struct WebTranslator::PageRequest {
    // Joined straight to the host, so it must begin with "/", where MakeFormRequest splits the two
    // apart again.
    std::u16string path;
    std::u16string body;
    // True when the page is read in settings_.ansiCodePage instead of UTF-8.
    bool ansiAnswer = false;
    // Both markers are views that own nothing. String literals suit them; a marker built at run
    // time would have to outlive RunPageService.
    std::u16string_view startMarker;
    std::u16string_view endMarker;
    bool decodeEntities = true;
};

// The start marker is the beginning of an opening tag: everything up to the next ">" after it,
// such as further attributes, is skipped. With markers "A" and "B", the page "xA 1>hiB" gives
// "hi". A missing start marker gives nullopt, a missing end marker takes the rest of the page, and
// with no ">" nothing is skipped and the start marker stays in the text.
std::optional<std::u16string> ExtractBetween(std::u16string_view page, std::u16string_view startMarker,
                                             std::u16string_view endMarker) {
    const auto start = page.find(startMarker);
    if (start == std::u16string_view::npos) return std::nullopt;
    std::u16string_view rest = page.substr(start);
    if (const auto tagEnd = rest.find(u'>', startMarker.size()); tagEnd != std::u16string_view::npos) {
        rest.remove_prefix(tagEnd + 1);
    }
    return std::u16string(rest.substr(0, rest.find(endMarker)));
}

WebTranslator::WebTranslator() : WebTranslator(TranslationSettings()) {}

WebTranslator::WebTranslator(TranslationSettings settings) : settings_(std::move(settings)) {
    pairNames_.assign(std::begin(PairNameList), std::end(PairNameList));
    for (const auto& language : LanguageCodeList) languageCodes_.emplace(language.name, language.code);
}

// The workers use this object's members, and destroying a joinable std::thread ends the program,
// so they must be done before the members go. Destruction can therefore last as long as the
// slowest request.
WebTranslator::~WebTranslator() { WaitForWorkers(); }

// Joined threads stop being joinable, so calling this again does nothing. ShowResult runs on the
// workers joined here and must not wait for the thread that called this, or neither would go on.
void WebTranslator::WaitForWorkers() {
    for (auto& worker : workers_) {
        if (worker.joinable()) worker.join();
    }
}

// Blocks until the previous translation's workers are done, since they read encodedText_ and the
// two codes without a lock. "Japanese to English" gives "ja" and "en"; an unknown language leaves
// its code empty, and a name without " to " leaves both empty. Outcomes are reset here, but result
// texts stay until a worker stores new ones.
void WebTranslator::Translate(std::u16string_view text, std::u16string_view pairName) {
    WaitForWorkers();
    encodedText_ = UrlEncodeUtf8(text);
    sourceCode_.clear();
    targetCode_.clear();
    constexpr std::u16string_view Separator = u" to ";
    if (const auto at = pairName.find(Separator); at != std::u16string_view::npos) {
        auto codeOf = [this](std::u16string_view name) {
            const auto found = languageCodes_.find(std::u16string(name));
            return found == languageCodes_.end() ? std::u16string() : found->second;
        };
        sourceCode_ = codeOf(pairName.substr(0, at));
        targetCode_ = codeOf(pairName.substr(at + Separator.size()));
    }
    {
        // All outcomes are set before the first worker starts; set later, Running could overwrite
        // the final outcome of a quick worker. The lock ends with this block, before the loop
        // below may run a worker on this thread, whose Store takes the same mutex.
        std::lock_guard lock(resultMutex_);
        for (const TranslationService service : AllTranslationServices) {
            outcomes_[ServiceIndex(service)] = IsEnabled(service) ? ServiceOutcome::Running : ServiceOutcome::NotRun;
        }
    }
    for (const TranslationService service : AllTranslationServices) {
        if (!IsEnabled(service)) continue;
        // The pointer is fixed here and handed to the worker, so a later change in views_ does not
        // reach a running one. The view must stay alive until that worker has finished.
        ResultView* view = views_[ServiceIndex(service)];
        try {
            // WaitForWorkers has left this slot without a running thread. Assigning to a
            // std::thread that is still joinable would end the program.
            workers_[ServiceIndex(service)] = std::thread(&WebTranslator::TranslationWorker, this, service, view);
        } catch (const std::system_error&) {
            // No thread to be had: the translation still happens, on this thread.
            TranslationWorker(service, view);
        }
    }
}

// The service stores its result before the view hears of it. Result returns a copy and has
// released the lock by the time ShowResult runs, so a view may call Result or Outcome from there.
// The view is told after a failure too, and then gets whatever text was kept from before.
void WebTranslator::TranslationWorker(TranslationService service, ResultView* view) {
    RunService(service);
    if (view) view->ShowResult(service, Result(service));
}

void WebTranslator::RunService(TranslationService service) {
    switch (service) {
    case TranslationService::Google: TranslateWithGoogle(); break;
    case TranslationService::Excite: TranslateWithExcite(); break;
    case TranslationService::Yahoo: TranslateWithYahoo(); break;
    case TranslationService::Livedoor: TranslateWithLivedoor(); break;
    case TranslationService::Apertium: TranslateWithApertium(); break;
    }
}

std::u16string WebTranslator::Result(TranslationService service) const {
    std::lock_guard lock(resultMutex_);
    return results_[ServiceIndex(service)];
}

// Takes the lock separately from Result, so while a worker runs, a Store may fall between the two
// calls and the pair may not belong together.
ServiceOutcome WebTranslator::Outcome(TranslationService service) const {
    std::lock_guard lock(resultMutex_);
    return outcomes_[ServiceIndex(service)];
}

// nullopt changes the outcome alone and keeps the earlier text, as after a failed request. An
// empty string clears the text, as for an unsupported pair. Both members change under one lock.
void WebTranslator::Store(TranslationService service, std::optional<std::u16string> result, ServiceOutcome outcome) {
    std::lock_guard lock(resultMutex_);
    if (result) results_[ServiceIndex(service)] = std::move(*result);
    outcomes_[ServiceIndex(service)] = outcome;
}

// Each way through stores one outcome. The host is checked first, so a service without one reports
// NotConfigured even for a pair it does not offer. An absent request means no table row for the
// pair.
void WebTranslator::RunPageService(TranslationService service, const std::optional<PageRequest>& request) {
    if (!IsConfigured(service)) return Store(service, std::nullopt, ServiceOutcome::NotConfigured);
    if (!request) return Store(service, std::u16string(), ServiceOutcome::UnsupportedPair);
    const ByteBlock answer =
        PostForm(Utf8ToUtf16(settings_.Host(service)) + request->path, request->body, settings_.limits);
    if (answer.empty()) return Store(service, std::nullopt, ServiceOutcome::NoAnswer);
    // With no encoding service installed the ANSI reading is empty, so the start marker is not
    // found and the outcome is NoTranslation.
    const std::u16string page =
        request->ansiAnswer ? AnsiBytesToWide(AsBytes(answer), settings_.ansiCodePage) : Utf8BytesToWide(AsBytes(answer));
    auto text = ExtractBetween(page, request->startMarker, request->endMarker);
    if (!text) return Store(service, std::nullopt, ServiceOutcome::NoTranslation);
    // Entities are decoded only after the cut, so an escaped end tag inside the translation cannot
    // end it early.
    Store(service, request->decodeEntities ? DecodeHtmlEntities(*text) : std::move(*text), ServiceOutcome::Translated);
}

void WebTranslator::TranslateWithGoogle() {
    // The page names both Chinese scripts "zh" as a source; as a target they stay distinct.
    const std::u16string_view source =
        sourceCode_ == u"zh-CN" || sourceCode_ == u"zh-TW" ? std::u16string_view(u"zh") : std::u16string_view(sourceCode_);
    // "%7C" is the percent-encoded "|" between the codes: Chinese (Simplified) to English is sent
    // as "langpair=zh%7Cen". No pair table is consulted, so a request is always passed on.
    RunPageService(TranslationService::Google,
                   PageRequest{u"/translate_t?",
                               Concat({u"ie=UTF8&oe=UTF8&hl=en&langpair=", source, u"%7C", targetCode_, u"&text=", encodedText_}),
                               false, u"<div id=result_box dir=", u"</div>", true});
}

void WebTranslator::TranslateWithExcite() {
    std::optional<PageRequest> request;
    if (const PairRow* row = FindPair(ExcitePairs, sourceCode_, targetCode_)) {
        // Of the pairs in the table, only English to Japanese has its answer read in the ANSI code
        // page; the others are read as UTF-8.
        const bool englishToJapanese = row->source == u"en" && row->target == u"ja";
        request = PageRequest{std::u16string(row->path), Concat({u"before=", encodedText_, row->parameter}),
                              englishToJapanese, u"<textarea cols=36 rows=15 name=\"after\"", u"</textarea>", true};
    }
    RunPageService(TranslationService::Excite, request);
}

void WebTranslator::TranslateWithYahoo() {
    std::optional<PageRequest> request;
    if (const PairRow* row = FindPair(YahooPairs, sourceCode_, targetCode_)) {
        // The row holds a bare value here, so the body itself supplies "&eid=": English to
        // Japanese ends in "&clearFlg=1&eid=CR-EJ". The final false stores the text without
        // decoding entities.
        request = PageRequest{std::u16string(row->path),
                              Concat({u"both=TH&text=", encodedText_, u"&clearFlg=1&eid=", row->parameter}), false,
                              u"<textarea rows=12 cols=30 name=\"trn_text\"", u"</textarea>", false};
    }
    RunPageService(TranslationService::Yahoo, request);
}

void WebTranslator::TranslateWithLivedoor() {
    std::optional<PageRequest> request;
    if (const PairRow* row = FindPair(LivedoorPairs, sourceCode_, targetCode_)) {
        // The commas in trns_type stand in the table as "%2C" because nothing encodes the finished
        // body; only the text has been through UrlEncodeUtf8. Japanese to English sends "2%2C1",
        // that is "2,1".
        request = PageRequest{std::u16string(row->path),
                              Concat({u"clear_flg=1&src_text=", encodedText_, row->parameter,
                                      u"&submit=%E7%BF%BB%E8%A8%B3&tar_text="}),
                              false, u"<textarea name=\"tar_text\"", u"</textarea>", true};
    }
    RunPageService(TranslationService::Livedoor, request);
}

// Makes up to two requests in turn, the pair list and then the translation, each with the full
// limits, so a run may take twice the configured timeout. The list is fetched anew each time, and
// the text is sent only once the pair is found in it.
void WebTranslator::TranslateWithApertium() {
    constexpr TranslationService Service = TranslationService::Apertium;
    if (!IsConfigured(Service)) return Store(Service, std::nullopt, ServiceOutcome::NotConfigured);
    const std::string_view source = ApertiumCode(sourceCode_);
    const std::string_view target = ApertiumCode(targetCode_);
    if (source.empty() || target.empty()) return Store(Service, std::u16string(), ServiceOutcome::UnsupportedPair);

    // The server serves the pairs of the language data installed with it; it lists them.
    const std::u16string host = Utf8ToUtf16(settings_.Host(Service));
    const ByteBlock list = PostForm(host + u"/listPairs", u"", settings_.limits);
    if (list.empty()) return Store(Service, std::nullopt, ServiceOutcome::NoAnswer);
    // An answer that is no pair list keeps the earlier text and counts as NoTranslation; a
    // readable list without the pair clears it as UnsupportedPair.
    const auto pairs = ApertiumPairs(list);
    if (!pairs) return Store(Service, std::nullopt, ServiceOutcome::NoTranslation);
    // Compared as a whole string, such as "jpn|eng". A script suffix counts: "zho_CN|eng" is not
    // found when the server lists only "zho|eng".
    const std::string pair = std::string(source) + "|" + std::string(target);
    if (std::find(pairs->begin(), pairs->end(), pair) == pairs->end()) {
        return Store(Service, std::u16string(), ServiceOutcome::UnsupportedPair);
    }

    const std::u16string body =
        Concat({u"q=", encodedText_, u"&langpair=", Utf8ToUtf16(source), u"%7C", Utf8ToUtf16(target)});
    const ByteBlock answer = PostForm(host + u"/translate", body, settings_.limits);
    if (answer.empty()) return Store(Service, std::nullopt, ServiceOutcome::NoAnswer);
    auto text = ApertiumTranslation(answer);
    if (!text) return Store(Service, std::nullopt, ServiceOutcome::NoTranslation);
    // The JSON parser has already resolved the string's escapes; HTML entities in it are left as
    // they are.
    Store(Service, std::move(*text), ServiceOutcome::Translated);
}

}  // namespace kelvora
