// WebTranslator: the object through which a window asks for a translation. It offers the
// language pair names, maps language names to codes, and translates one text through up to five
// services at once: the pages of Google, Excite, Yahoo! JAPAN and livedoor, whose HTML forms it
// posts and whose answers it cuts the translation out of, and an Apertium server (APy), which
// works offline. Each switched-on service runs on a worker thread of its own and hands its result
// to the service's result view.
//
// Threads: Translate, WaitForWorkers, the switches and the views belong to the owner's thread.
// Workers read the inputs that Translate wrote before starting them and write only their own
// service's result and outcome, under a lock, so the owner may read those at any time. Translate
// and the destructor first wait for the workers of the previous translation, so a translator is
// never changed under, or destroyed beneath, a running worker.
#pragma once

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "translate/TranslationSettings.h"

namespace kelvora {

// Where a service's result is shown; the desktop window implements it over its text controls.
class ResultView {
public:
    virtual ~ResultView() = default;
    // Called on the service's worker thread with the service's whole result, which replaces
    // what the view shows. It must hand the text over without waiting for the owner's thread
    // (a copy in a queued call): that thread may itself be waiting for this worker in Translate
    // or in ~WebTranslator, and waiting on each other would never end.
    virtual void ShowResult(TranslationService service, std::u16string_view text) = 0;
};

enum class ServiceOutcome {
    NotRun,           // switched off in the last translation (or none made yet)
    Running,
    NotConfigured,    // no host set: nothing sent, result left as it was
    UnsupportedPair,  // the service does not offer the pair: nothing sent, result emptied
    NoAnswer,         // no answer (no connection, a limit passed) or an empty one: result left as it was
    NoTranslation,    // an answer without a translation in it: result left as it was
    Translated,       // the result holds this translation
};

// The text of the page from the start marker's tag on: everything before the start marker is
// dropped, then everything up to and including the first ">" after it (when there is none, the
// marker stays), and the text runs to the end marker (to the end of the page when there is none).
// nullopt when the page holds no start marker.
std::optional<std::u16string> ExtractBetween(std::u16string_view page, std::u16string_view startMarker,
                                             std::u16string_view endMarker);

class WebTranslator {
public:
    // Default settings: only the Apertium server on its loopback address is configured.
    WebTranslator();
    explicit WebTranslator(TranslationSettings settings);
    // Waits for running workers.
    ~WebTranslator();
    WebTranslator(const WebTranslator&) = delete;
    WebTranslator& operator=(const WebTranslator&) = delete;

    // The 36 pair names offered to the user, in the order a list shows them.
    const std::vector<std::u16string>& PairNames() const { return pairNames_; }
    // Language name to language code: 15 names, "Chinese" alone among them.
    const std::map<std::u16string, std::u16string>& LanguageCodes() const { return languageCodes_; }

    void SetEnabled(TranslationService service, bool enabled) { enabled_[ServiceIndex(service)] = enabled; }
    bool IsEnabled(TranslationService service) const { return enabled_[ServiceIndex(service)]; }
    // nullptr: the service still runs and keeps its result; nothing is shown. Not owned.
    void SetResultView(TranslationService service, ResultView* view) { views_[ServiceIndex(service)] = view; }
    bool IsConfigured(TranslationService service) const { return !settings_.Host(service).empty(); }
    const TranslationSettings& Settings() const { return settings_; }

    // Waits for the previous translation's workers, then sets the inputs from the text and the
    // pair name ("SOURCE to TARGET"; a name that is not in LanguageCodes, or a pair name without
    // " to ", gives empty codes) and starts one worker per switched-on service, in the order
    // Google, Excite, Yahoo! JAPAN, livedoor, Apertium. Returns without waiting for them.
    void Translate(std::u16string_view text, std::u16string_view pairName);
    // Returns when every worker has handed over its result.
    void WaitForWorkers();

    const std::u16string& SourceCode() const { return sourceCode_; }
    const std::u16string& TargetCode() const { return targetCode_; }
    const std::u16string& EncodedText() const { return encodedText_; }

    // A service's result: empty at first; kept, not cleared, when a later run finds nothing.
    std::u16string Result(TranslationService service) const;
    ServiceOutcome Outcome(TranslationService service) const;

    // The service operations a worker runs; each reads the inputs and writes its own result and
    // outcome only.
    void TranslateWithGoogle();
    void TranslateWithExcite();
    void TranslateWithYahoo();
    void TranslateWithLivedoor();
    void TranslateWithApertium();

private:
    struct PageRequest;
    void RunService(TranslationService service);
    void RunPageService(TranslationService service, const std::optional<PageRequest>& request);
    void TranslationWorker(TranslationService service, ResultView* view);
    void Store(TranslationService service, std::optional<std::u16string> result, ServiceOutcome outcome);

    TranslationSettings settings_;
    std::vector<std::u16string> pairNames_;
    std::map<std::u16string, std::u16string> languageCodes_;
    std::u16string sourceCode_;
    std::u16string targetCode_;
    std::u16string encodedText_;
    std::array<bool, TranslationServiceCount> enabled_{};
    std::array<ResultView*, TranslationServiceCount> views_{};

    mutable std::mutex resultMutex_;
    std::array<std::u16string, TranslationServiceCount> results_;
    std::array<ServiceOutcome, TranslationServiceCount> outcomes_{};

    std::array<std::thread, TranslationServiceCount> workers_;
};

}  // namespace kelvora
