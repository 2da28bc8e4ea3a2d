// kelvora-cli translate: a text translated by the web translation services at once, each
// service's result printed under its name. Hosts and limits come from kelvora.ini; the Apertium
// server is expected on its host (scripts/start-apertium.sh starts one on the default address).
#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>

#include "app/cli/CliSupport.h"
#include "app/cli/TextInput.h"
#include "base/Settings.h"
#include "base/Utf.h"
#include "platform/curl/CurlFormPoster.h"
#include "translate/WebTranslator.h"

namespace kelvora::cli {
namespace {

// Must match one of the translator's pair names exactly: the IsMember check below runs on values
// given on the command line, not on this default.
constexpr std::string_view DefaultPair = "English to Japanese";

// Filled by the parser and read by the callback. An empty services list stands for every
// configured service, and the default text "-" for standard input.
struct TranslateOptions {
    std::string pair = std::string(DefaultPair);
    std::vector<std::string> services;
    bool json = false;
    bool listPairs = false;
    std::string text = std::string(StandardInputName);
};

// These words are the "status" values of the JSON output, so changing one changes what scripts
// read. With no default label, a compiler that checks enum switches can point out a missing
// enumerator.
const char* OutcomeKey(ServiceOutcome outcome) {
    switch (outcome) {
    case ServiceOutcome::NotRun: return "not run";
    case ServiceOutcome::Running: return "running";
    case ServiceOutcome::NotConfigured: return "not configured";
    case ServiceOutcome::UnsupportedPair: return "unsupported pair";
    case ServiceOutcome::NoAnswer: return "no answer";
    case ServiceOutcome::NoTranslation: return "no translation";
    case ServiceOutcome::Translated: return "translated";
    }
    return "";
}

// Why a service gave no result, in words for standard error.
std::string Explain(TranslationService service, ServiceOutcome outcome, const WebTranslator& translator,
                    const std::string& pair) {
    const std::string key(ServiceKey(service));
    const std::string& host = translator.Settings().Host(service);
    switch (outcome) {
    case ServiceOutcome::NotConfigured:
        // The setting's name is built from the service's key: google gives google_host.
        return "not configured: set " + key + "_host in section [translation] of " + SettingsFilePath().string();
    case ServiceOutcome::UnsupportedPair:
        return "does not offer " + pair;
    case ServiceOutcome::NoAnswer: {
        std::string reason = "no answer from " + host;
        if (service == TranslationService::Apertium) reason += " (is the server running? scripts/start-apertium.sh starts it)";
        return reason;
    }
    case ServiceOutcome::NoTranslation:
        return "the answer from " + host + " holds no translation";
    // Outcomes that need no advice fall back to their status words, such as "not run".
    default:
        return OutcomeKey(outcome);
    }
}

void ListPairs(const TranslateOptions& options, CommandContext& context) {
    // Default settings are enough for the names, so listing the pairs does not load the settings
    // file.
    const WebTranslator translator(TranslationSettings{});
    if (options.json) {
        nlohmann::json names = nlohmann::json::array();
        for (const auto& name : translator.PairNames()) names.push_back(Utf16ToUtf8(name));
        context.out << names.dump() << '\n';
    } else {
        for (const auto& name : translator.PairNames()) context.out << Utf16ToUtf8(name) << '\n';
    }
    FinishOutput(context);
}

void RunTranslate(const TranslateOptions& options, CommandContext& context) {
    // Comes before any input is read; otherwise --list-pairs would wait for standard input.
    if (options.listPairs) return ListPairs(options, context);

    std::u16string text;
    // The argument is the text itself, not a file name, so ReadInputText is called for "-" alone
    // and the UTF-8 check for a literal text has to be made here.
    if (options.text != StandardInputName) {
        if (!IsValidUtf8(options.text)) return ReportFailure(context, "TEXT", "not valid UTF-8");
        text = Utf8ToUtf16(options.text);
    } else if (!ReadInputText(options.text, context, text)) {
        return;
    }

    std::vector<std::string> problems;
    WebTranslator translator(LoadTranslationSettings(&problems));
    // Problems in the settings are printed, but the run goes on with what was loaded.
    for (const auto& problem : problems) PrintMessage(context.err, SettingsFilePath().string() + ": " + problem);

    // The services asked for, or every configured one.
    std::vector<TranslationService> chosen;
    // Walking the full list instead of options.services fixes the output order and removes
    // duplicates: "-s yahoo -s google -s yahoo" asks each of the two once.
    for (const TranslationService service : AllTranslationServices) {
        const bool named = std::find(options.services.begin(), options.services.end(), ServiceKey(service)) != options.services.end();
        // A service asked for by name is taken even when it is not configured, so that it gets an
        // outcome and a reason below. Without names, unconfigured services are left out silently.
        if (options.services.empty() ? translator.IsConfigured(service) : named) chosen.push_back(service);
    }
    // Names given with --service were checked against the same list, so this can be empty only
    // when none was given and no service is configured.
    if (chosen.empty()) {
        PrintMessage(context.err, "translate: no service is configured; set a host in section [translation] of " +
                                      SettingsFilePath().string());
        context.exitStatus = ExitFailure;
        return;
    }

    // Has to be in place before Translate sets the workers going.
    InstallCurlFormPoster();
    for (const TranslationService service : chosen) translator.SetEnabled(service, true);
    translator.Translate(text, Utf8ToUtf16(options.pair));
    // Outcomes and results are read only after this; earlier, a service could still be running.
    translator.WaitForWorkers();

    bool anyResult = false;
    // ordered_json keeps the keys in the order they are added, which is the order of chosen; plain
    // json would sort them.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    bool first = true;
    for (const TranslationService service : chosen) {
        const ServiceOutcome outcome = translator.Outcome(service);
        const std::string key(ServiceKey(service));
        if (outcome == ServiceOutcome::Translated) {
            anyResult = true;
            const std::string result = Utf16ToUtf8(translator.Result(service));
            if (options.json) {
                // A braced list of pairs that each start with a string becomes a JSON object, here
                // with the keys "status" and "text".
                json[key] = {{"status", OutcomeKey(outcome)}, {"text", result}};
            } else {
                // The blank line goes between results. Services that failed do not clear first, so
                // the output never opens with an empty line.
                if (!first) context.out << '\n';
                first = false;
                context.out << '[' << Utf16ToUtf8(ServiceDisplayName(service)) << "]\n" << result;
                // Ends each result with a line break without doubling one: "Hola" gets one,
                // "Hola\n" is left alone. An empty result prints just its heading.
                if (!result.empty() && result.back() != '\n') context.out << '\n';
            }
        } else {
            const std::string reason = Explain(service, outcome, translator, options.pair);
            // With --json the reason is given twice, in the object and on standard error, so a
            // person watching sees it even when the output is piped.
            if (options.json) json[key] = {{"status", OutcomeKey(outcome)}, {"reason", reason}};
            PrintMessage(context.err, key + ": " + reason);
        }
    }
    // The -1 keeps the object on one line and false leaves non-ASCII characters unescaped. The
    // replace handler writes U+FFFD for bytes that are not UTF-8, where the default handler would
    // throw.
    if (options.json) context.out << json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    FinishOutput(context);
    // One translated service is enough for success. The status is only ever raised to failure
    // here, so a write error reported by FinishOutput stays.
    if (!anyResult) context.exitStatus = ExitFailure;
}

}  // namespace

void RegisterTranslateCommand(CLI::App& app, CommandContext& context) {
    auto options = std::make_shared<TranslateOptions>();
    auto* command = app.add_subcommand("translate", "Translate a text with the web translation services at once");
    // Made only to ask for the pair names. They are converted to UTF-8 so that they compare equal
    // to the command line's arguments.
    const WebTranslator names(TranslationSettings{});
    std::vector<std::string> pairNames;
    for (const auto& name : names.PairNames()) pairNames.push_back(Utf16ToUtf8(name));
    std::vector<std::string> serviceKeys;
    for (const TranslationService service : AllTranslationServices) serviceKeys.emplace_back(ServiceKey(service));

    command->add_option("--pair,-p", options->pair, "Language pair, e.g. \"English to Spanish\" (default: English to Japanese; see --list-pairs)")
        ->check(CLI::IsMember(pairNames));
    // A list option would normally take all the words that follow it. With
    // allow_extra_args(false), "-s google Hello" leaves Hello for the text argument instead of
    // checking it as a service name.
    command->add_option("--service,-s", options->services, "Service to ask; repeat for several (default: every configured one)")
        ->check(CLI::IsMember(serviceKeys))
        ->allow_extra_args(false);
    command->add_flag("--json", options->json, "One JSON object on standard output, a key per service");
    command->add_flag("--list-pairs", options->listPairs, "Print the language pair names and exit");
    command->add_option("text", options->text, "Text to translate, or - for standard input (UTF-8)");
    command->footer("Services: google, excite, yahoo, livedoor (hosts set in section [translation] of kelvora.ini),\n"
                    "apertium (an Apertium server, by default at 127.0.0.1:2737; start one with scripts/start-apertium.sh).\n"
                    "Each service's result is printed under its name; services that gave none are named on standard error.\n"
                    "Exit status: 0 when some service gave a result, 1 when none did, 2 for a usage error.\n"
                    "Example: kelvora-cli translate --pair \"English to Spanish\" \"The house is red.\"\n");
    // The lambda's shared pointer keeps the options alive until parsing runs the callback; context
    // is held by reference and must outlive app.
    command->callback([options, &context] { RunTranslate(*options, context); });
}

}  // namespace kelvora::cli
