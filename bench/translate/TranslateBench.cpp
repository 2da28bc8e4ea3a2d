// Wall-clock figures of the web translator, printed as a table:
//  1. four page services on a loopback server that answers each request after 1 s: how long
//     Translate takes to return, when each result reaches its view, and the same four requests
//     made one after another for contrast;
//  2. a 200-sentence English text translated to Spanish by a real Apertium server started on a
//     free loopback port, with the time split between Kelvora, the HTTP exchange and the server.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/Utf.h"
#include "platform/curl/CurlFormPoster.h"
#include "tests/translate/ApertiumServer.h"
#include "tests/translate/LoopbackServer.h"
#include "translate/WebTranslator.h"

namespace kelvora {
namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// Takes the values by copy, so sorting leaves the caller's list in run order. With an even count
// it gives the upper of the two middle values: {1, 2, 3, 4} has index 4 / 2 = 2 and yields 3. The
// list must not be empty; main keeps runs at 1 or more, which ensures that.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Records when each service's result arrived.
class TimingView : public ResultView {
public:
    void ShowResult(TranslationService service, std::u16string_view) override {
        // The time is taken before the lock, so waiting for another worker's result to be recorded
        // does not add to this one's arrival time.
        const auto now = Clock::now();
        std::lock_guard lock(mutex_);
        arrivals_.emplace_back(service, now);
    }
    // Hands out a copy made under the lock, so the caller can walk through it without holding the
    // mutex.
    std::vector<std::pair<TranslationService, Clock::time_point>> Arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<TranslationService, Clock::time_point>> arrivals_;
};

// A poster that adds up the time spent in the HTTP exchanges it passes on.
class TimingPoster : public FormPoster {
public:
    ByteBlock Post(const FormRequest& request) override {
        const auto start = Clock::now();
        ByteBlock answer = inner_.Post(request);
        // Added as raw clock ticks, because the atomic holds a plain integer. Posts that overlap
        // on several threads are summed, so the total can exceed the wall time; it compares with
        // an end-to-end time only when the requests follow one another.
        spent_ += (Clock::now() - start).count();
        return answer;
    }
    Clock::duration Spent() const { return Clock::duration(spent_.load()); }
    // Called between translations, while no worker is posting; otherwise an exchange in progress
    // would add its time to the next measurement.
    void Reset() { spent_ = 0; }

private:
    CurlFormPoster inner_;
    std::atomic<Clock::rep> spent_{0};
};

constexpr TranslationService PageServices[] = {TranslationService::Google, TranslationService::Excite,
                                               TranslationService::Yahoo, TranslationService::Livedoor};

void BenchmarkFourSlowPages(int runs) {
    testing::LoopbackServer server;
    // Builds a handler for one page: it wraps the word "translated" in the markup given. The
    // strings are captured by value because the handler runs long after slowPage has returned.
    // With 1 s of sleep in each answer, overlapping requests finish after little more than 1 s,
    // while four in sequence need at least 4 s.
    auto slowPage = [](std::string start, std::string end) {
        return [start, end](const httplib::Request&, httplib::Response& response) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            response.set_content(start + "translated" + end, "text/html");
        };
    };
    server.Route("/translate_t", slowPage("<div id=result_box dir=\"ltr\">", "</div>"));
    server.Route("/world/.*", slowPage("<textarea cols=36 rows=15 name=\"after\">", "</textarea>"));
    server.Route("/transtext", slowPage("<textarea rows=12 cols=30 name=\"trn_text\">", "</textarea>"));
    server.Route("/", slowPage("<textarea name=\"tar_text\">", "</textarea>"));
    TranslationSettings settings;
    // All four services are pointed at the same server, so the request path alone decides which of
    // the routes above answers.
    for (const TranslationService service : PageServices) settings.Host(service) = server.Host();
    CurlFormPoster poster;
    InstallFormPoster(&poster);

    std::vector<double> returned, firstResult, allResults, oneAfterAnother;
    for (int run = 0; run < runs; ++run) {
        // The view is declared before the translator and so outlives it, since the translator
        // holds a pointer to it. Both are new in each run, so arrivals from an earlier run cannot
        // mix in.
        TimingView view;
        WebTranslator translator(settings);
        for (const TranslationService service : PageServices) {
            translator.SetEnabled(service, true);
            translator.SetResultView(service, &view);
        }
        const auto start = Clock::now();
        translator.Translate(u"The house is red.", u"Japanese to English");
        // Measured before WaitForWorkers, so this is how long the calling thread was held up, not
        // how long the translation took.
        returned.push_back(Milliseconds(Clock::now() - start));
        translator.WaitForWorkers();
        // Read after the workers have finished. Arrivals are in the order they were recorded, so
        // the front is the first result and the back is the last.
        const auto arrivals = view.Arrivals();
        if (arrivals.size() != 4) std::fprintf(stderr, "run %d: %zu results\n", run, arrivals.size());
        firstResult.push_back(Milliseconds(arrivals.front().second - start));
        allResults.push_back(Milliseconds(arrivals.back().second - start));
        for (const TranslationService service : PageServices) {
            // The handlers all wrap the same word, so getting exactly that word back shows that
            // the markup around it was recognised and removed. A mismatch is reported on stderr
            // but does not stop the run.
            if (translator.Result(service) != u"translated") std::fprintf(stderr, "run %d: a result is missing\n", run);
        }
    }
    // The same four services run one after another on this thread, as without workers.
    for (int run = 0; run < std::min(runs, 3); ++run) {
        // Limited to three rounds because each one lasts at least 4 × 1 s; even with a large run
        // count this part adds about 12 s.
        WebTranslator translator(settings);
        translator.Translate(u"The house is red.", u"Japanese to English");
        // The clock starts after Translate, which here supplies the text and direction; the four
        // direct calls below are what is timed.
        const auto start = Clock::now();
        translator.TranslateWithGoogle();
        translator.TranslateWithExcite();
        translator.TranslateWithYahoo();
        translator.TranslateWithLivedoor();
        oneAfterAnother.push_back(Milliseconds(Clock::now() - start));
    }
    // The installed pointer refers to a local object, so it is withdrawn before the function
    // returns and the poster is destroyed.
    InstallFormPoster(nullptr);
    std::printf("Four pages answering after 1 s (median of %d runs)\n", runs);
    std::printf("  Translate returns after        %10.3f ms\n", Median(returned));
    std::printf("  first result in its view after %10.1f ms\n", Median(firstResult));
    std::printf("  all four results after         %10.1f ms\n", Median(allResults));
    std::printf("  one after another, no workers  %10.1f ms (median of %zu)\n", Median(oneAfterAnother), oneAfterAnother.size());
}

// 200 sentences of plain English, built from parts so that no two are the same.
std::u16string TwoHundredSentences() {
    // 10 subjects × 5 actions × 4 places give the 200 sentences. Changing the length of one of
    // these lists changes the count that the function name and the printed table state.
    const char* subjects[] = {"The teacher", "My brother", "The old man", "Our neighbour", "The young woman",
                              "The doctor", "His sister", "The driver", "A student", "The farmer"};
    const char* actions[] = {"reads a long letter", "buys fresh bread", "opens the window",
                             "writes a short story", "cleans the red car"};
    const char* places[] = {"in the kitchen every morning.", "at the market on Sunday.",
                            "near the station after work.", "in the garden before dinner."};
    std::string text;
    for (const char* subject : subjects) {
        for (const char* action : actions) {
            // Every sentence ends with a line feed, so the text has 200 lines, which can be
            // compared with the number of lines that come out.
            for (const char* place : places) text += std::string(subject) + " " + action + " " + place + "\n";
        }
    }
    return Utf8ToUtf16(text);
}

// The server's own time for its n-th "POST /translate" (from 1), in ms, as it logs it once the
// answer is sent; -1 when the line does not appear within 2 s.
double ServerTimeOfTranslation(const std::filesystem::path& log, int n) {
    const std::regex line(R"(200 POST /translate \([^)]*\) ([0-9.]+)ms)");
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    do {
        // The log is reopened and counted from its beginning on each pass, with seen back at 0, so
        // lines added since the last pass are found without keeping a file position.
        std::ifstream in(log);
        int seen = 0;
        for (std::string text; std::getline(in, text);) {
            std::smatch match;
            if (std::regex_search(text, match, line) && ++seen == n) return std::stod(match[1]);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Clock::now() < deadline);
    return -1;
}

int BenchmarkApertium(const std::filesystem::path& script, int runs) {
    // The process id in the name keeps two benchmarks running at the same time from sharing a log,
    // which would upset the counting of requests.
    const auto directory = std::filesystem::temp_directory_path() / ("kelvora-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    const auto log = directory / "apertium-apy.log";
    int status = 0;
    {
        // The server lives in its own block so that it is destroyed before remove_all deletes the
        // directory holding its log.
        testing::ApertiumServer server(script, log);
        const auto startedAt = Clock::now();
        if (const std::string problem = server.WaitUntilServing(); !problem.empty()) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            status = 1;
        } else {
            const double ready = Milliseconds(Clock::now() - startedAt);
            TimingPoster poster;
            InstallFormPoster(&poster);
            TranslationSettings settings;
            settings.Host(TranslationService::Apertium) = server.Host();
            const std::u16string text = TwoHundredSentences();

            // Number of the current translation in the server's log. The one-sentence warm-up is
            // 1, the first measured run is 2, and so on, so each call of translate must add
            // exactly one matching line.
            int translations = 0;
            auto translate = [&](std::u16string_view input) {
                WebTranslator translator(settings);
                translator.SetEnabled(TranslationService::Apertium, true);
                poster.Reset();
                const auto start = Clock::now();
                translator.Translate(input, u"English to Spanish");
                translator.WaitForWorkers();
                const double total = Milliseconds(Clock::now() - start);
                if (translator.Outcome(TranslationService::Apertium) != ServiceOutcome::Translated) {
                    std::fprintf(stderr, "no translation\n");
                    status = 1;
                }
                // The total was fixed above, before the log is polled, so a wait of up to 2 s for
                // the server's line does not enter the figures.
                return std::tuple(total, Milliseconds(poster.Spent()), ServerTimeOfTranslation(log, ++translations),
                                  translator.Result(TranslationService::Apertium));
            };
            // The server starts its translation pipeline at the first request of a pair.
            const auto [coldTotal, coldHttp, coldServer, coldText] = translate(u"The house is red.");
            std::vector<double> totals, http, serverSide;
            std::size_t lines = 0;
            for (int run = 0; run < runs; ++run) {
                const auto [total, exchange, onServer, spanish] = translate(text);
                totals.push_back(total);
                http.push_back(exchange);
                serverSide.push_back(onServer);
                // Counts lines whether or not the last one is terminated: "a\nb" gives 1 + 1 = 2,
                // "a\nb\n" gives 2 + 0 = 2, and an empty text gives 0. The value printed is that
                // of the last run.
                lines = static_cast<std::size_t>(std::count(spanish.begin(), spanish.end(), u'\n')) +
                        (!spanish.empty() && spanish.back() != u'\n');
            }
            // The three medians are taken separately and may come from different runs, so the
            // differences printed below are between medians, not medians of per-run differences.
            const double total = Median(totals), exchange = Median(http), onServer = Median(serverSide);
            std::printf("\nApertium, English to Spanish (server ready after %.0f ms)\n", ready);
            std::printf("  first request, one sentence    %10.1f ms (server %.1f ms: the pipeline starts)\n", coldTotal, coldServer);
            std::printf("  200 sentences, %zu UTF-8 bytes in, %zu lines out (median of %d runs)\n",
                        Utf16ToUtf8(text).size(), lines, runs);
            std::printf("    end to end                   %10.1f ms\n", total);
            std::printf("    on the server (its log)      %10.1f ms\n", onServer);
            // The server figure covers just the POST of the text, so the whole time of the pair
            // list request falls into this remainder, together with connection and transfer.
            std::printf("    HTTP exchanges besides       %10.1f ms (2 requests: the pair list, the text)\n", exchange - onServer);
            std::printf("    in Kelvora                   %10.1f ms (encoding, thread, JSON, decoding)\n", total - exchange);
            InstallFormPoster(nullptr);
        }
    }
    std::filesystem::remove_all(directory);
    return status;
}

}  // namespace
}  // namespace kelvora

int main(int argc, char** argv) {
    // A non-numeric argument makes atoi return 0, which is raised to 1, so the medians always have
    // at least one value.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    kelvora::BenchmarkFourSlowPages(runs);
    // The exit status comes from this part alone: 1 if the server did not come up or a translation
    // failed. Problems with the four pages show up on stderr only.
    return kelvora::BenchmarkApertium(KELVORA_APERTIUM_SCRIPT, runs);
}
