#include "base/Regex.h"

namespace kelvora {

RegexSubject ToRegexSubject(std::u16string_view text) { return RegexSubject(text.begin(), text.end()); }

std::u16string FromRegexSubject(std::wstring_view subject) {
    std::u16string text;
    text.resize(subject.size());
    for (std::size_t i = 0; i < subject.size(); ++i) text[i] = static_cast<char16_t>(subject[i]);
    return text;
}

Regex CompileRegex(std::u16string_view pattern, bool ignoreCase) {
    boost::regex_constants::syntax_option_type flags = boost::regex_constants::perl;
    if (ignoreCase) flags |= boost::regex_constants::icase;
    return Regex(ToRegexSubject(pattern), flags);
}

std::u16string RegexReplaceAll(std::u16string_view text, const Regex& regex, std::u16string_view format) {
    const RegexSubject subject = ToRegexSubject(text);
    return FromRegexSubject(boost::regex_replace(subject, regex, ToRegexSubject(format)));
}

}  // namespace kelvora
