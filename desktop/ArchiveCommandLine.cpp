/*
 * Quotes words for the archiver's command line and splits such a line back. Both sides must keep
 * the same rules: text that the splitter would break up, drop or take for a switch is quoted, and
 * Quoted escapes exactly the two characters that the splitter unescapes inside quotes.
 */
#include "desktop/ArchiveCommandLine.h"

namespace kelvora {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

bool NeedsQuotes(std::string_view text) {
    for (const char c : text) {
        if (IsSeparator(c) || c == '"' || c == '\n' || c == '\r' || c == '\v' || c == '\f') return true;
    }
    return false;
}

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // A backslash is escaped too, or one at the end of the text would escape the closing
        // quote.
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

}  // namespace

std::string QuoteArchiverWord(std::string_view word) {
    if (word.empty() || word.front() == '-' || NeedsQuotes(word)) return Quoted(word);
    return std::string(word);
}

std::string QuoteArchiverSwitchValue(std::string_view value) {
    return NeedsQuotes(value) ? Quoted(value) : std::string(value);
}

std::optional<std::vector<ArchiverWord>> SplitArchiverCommandLine(std::string_view commandLine) {
    std::vector<ArchiverWord> words;
    std::size_t i = 0;
    while (true) {
        while (i < commandLine.size() && IsSeparator(commandLine[i])) ++i;
        if (i == commandLine.size()) return words;
        ArchiverWord word;
        // Tested on the raw character: "-x" in quotes is no switch, while -p"a b" is one with the
        // text -pa b.
        word.isSwitch = commandLine[i] == '-';
        bool inQuotes = false;
        for (; i < commandLine.size() && (inQuotes || !IsSeparator(commandLine[i])); ++i) {
            const char c = commandLine[i];
            if (c == '"') {
                // A quote only toggles the state, so quoted and bare parts join into one word, and
                // "" alone gives an empty word.
                inQuotes = !inQuotes;
            } else if (inQuotes && c == '\\' && i + 1 < commandLine.size() &&
                       (commandLine[i + 1] == '"' || commandLine[i + 1] == '\\')) {
                word.text += commandLine[++i];
            } else {
                word.text += c;
            }
        }
        if (inQuotes) return std::nullopt;
        words.push_back(std::move(word));
    }
}

}  // namespace kelvora
