// The translation services and their settings. Each service's host is the key "NAME_host" of
// section [translation] in kelvora.ini (NAME as in ServiceKey: google, excite, yahoo, livedoor,
// apertium); a service without a host is not configured and sends nothing. Only Apertium has a
// default host, the loopback address its server is started on. The same section holds the limits
// of every request.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "translate/PostForm.h"

namespace kelvora {

enum class TranslationService { Google, Excite, Yahoo, Livedoor, Apertium };
inline constexpr std::size_t TranslationServiceCount = 5;
// In the order the services are started.
inline constexpr std::array<TranslationService, TranslationServiceCount> AllTranslationServices = {
    TranslationService::Google, TranslationService::Excite, TranslationService::Yahoo,
    TranslationService::Livedoor, TranslationService::Apertium};

inline constexpr std::size_t ServiceIndex(TranslationService service) { return static_cast<std::size_t>(service); }

// "google", "excite", "yahoo", "livedoor", "apertium": the settings' and the command line's name.
std::string_view ServiceKey(TranslationService service);
// "Google", "Excite", "Yahoo! JAPAN", "livedoor", "Apertium": the name shown to the user.
std::u16string_view ServiceDisplayName(TranslationService service);
std::optional<TranslationService> ServiceFromKey(std::string_view key);

inline constexpr std::string_view DefaultApertiumHost = "127.0.0.1:2737";

struct TranslationSettings {
    TranslationSettings() { hosts[ServiceIndex(TranslationService::Apertium)] = DefaultApertiumHost; }

    std::array<std::string, TranslationServiceCount> hosts;  // empty: not configured
    RequestLimits limits;
    unsigned ansiCodePage = 932;  // the code page Excite's English-to-Japanese page is read in

    const std::string& Host(TranslationService service) const { return hosts[ServiceIndex(service)]; }
    std::string& Host(TranslationService service) { return hosts[ServiceIndex(service)]; }
};

// The settings of kelvora.ini: "[translation]" NAME_host, connect_timeout_seconds,
// timeout_seconds, max_answer_bytes, and "[system]" ansi_code_page. A value that is not a
// positive number keeps its default and is described in problems (when given), e.g.
// "translation.timeout_seconds: \"soon\" is not a positive number; using 120".
TranslationSettings LoadTranslationSettings(std::vector<std::string>* problems = nullptr);

}  // namespace kelvora
