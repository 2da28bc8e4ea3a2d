// The project's regular expressions: Boost.Regex with Perl syntax and default flags, over UTF-16
// code units. This header owns that choice.
//
// The subject is a std::wstring holding one UTF-16 code unit per element, so matching works on
// code units exactly as lengths and positions are counted everywhere else, and a lone surrogate
// in decoded text is just another unit (the ICU-based u32regex throws on one). The Perl defaults
// hold: "." matches CR and LF, "^" matches after LF, CR, FF, U+0085, U+2028 and U+2029 but not
// between CR and LF, replacement is replace-all, "\1" and "$1" name group 1. Character classes
// and case folding follow the C++ locale, not ICU.
#pragma once

#include <string>
#include <string_view>

#include <boost/regex.hpp>

namespace kelvora {

using Regex = boost::wregex;
using RegexSubject = std::wstring;
using RegexMatch = boost::wsmatch;

// Throws boost::regex_error when the pattern does not compile.
Regex CompileRegex(std::u16string_view pattern, bool ignoreCase = false);

RegexSubject ToRegexSubject(std::u16string_view text);
std::u16string FromRegexSubject(std::wstring_view subject);

// Every match replaced by the format (Perl format syntax), text between matches copied unchanged.
std::u16string RegexReplaceAll(std::u16string_view text, const Regex& regex, std::u16string_view format);

}  // namespace kelvora
