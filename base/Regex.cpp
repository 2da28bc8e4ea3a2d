/*
 * Lets Boost.Regex's wide-character engine work on UTF-16 by giving every code unit one wchar_t.
 * Patterns and formats are short and are copied into wide strings, while the text of a replacement
 * is read in place through WideUnitIterator and the output narrowed again by Utf16Appender.
 */
#include "base/Regex.h"

#include <iterator>

namespace kelvora {

// Element i of the subject is code unit i of the text, so match positions apply to both. A
// character such as U+1F600 takes two elements, D83D and DE00.
RegexSubject ToRegexSubject(std::u16string_view text) { return RegexSubject(text.begin(), text.end()); }

// The narrowing loses nothing as long as the elements are UTF-16 units, as ToRegexSubject makes
// them.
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

namespace {

// The UTF-16 text read in place as the regex's wide characters, one code unit each, exactly as
// ToRegexSubject lays it out: whole texts are matched without a copy twice their size.
class WideUnitIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = wchar_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const wchar_t*;
    using reference = wchar_t;

    WideUnitIterator() = default;
    explicit WideUnitIterator(const char16_t* at) : at_(at) {}

    // Returned by value, since the text holds char16_t and there is no wchar_t in memory to refer
    // to.
    wchar_t operator*() const { return static_cast<wchar_t>(*at_); }
    wchar_t operator[](difference_type n) const { return static_cast<wchar_t>(at_[n]); }
    WideUnitIterator& operator++() { ++at_; return *this; }
    WideUnitIterator operator++(int) { auto old = *this; ++at_; return old; }
    WideUnitIterator& operator--() { --at_; return *this; }
    WideUnitIterator operator--(int) { auto old = *this; --at_; return old; }
    WideUnitIterator& operator+=(difference_type n) { at_ += n; return *this; }
    WideUnitIterator& operator-=(difference_type n) { at_ -= n; return *this; }
    friend difference_type operator-(WideUnitIterator a, WideUnitIterator b) { return a.at_ - b.at_; }
    friend bool operator==(WideUnitIterator a, WideUnitIterator b) { return a.at_ == b.at_; }

private:
    const char16_t* at_ = nullptr;
};

// Appends the regex's output to a UTF-16 string, one code unit per wide character.
class Utf16Appender {
public:
    using iterator_category = std::output_iterator_tag;
    using value_type = void;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = void;

    // Algorithms copy output iterators freely. Holding a pointer lets all copies append to the
    // same string, which must outlive them.
    explicit Utf16Appender(std::u16string& out) : out_(&out) {}
    Utf16Appender& operator=(wchar_t unit) {
        out_->push_back(static_cast<char16_t>(unit));
        return *this;
    }
    // Dereference and increment do nothing, so "*it++ = unit" appends once, in the assignment.
    Utf16Appender& operator*() { return *this; }
    Utf16Appender& operator++() { return *this; }
    Utf16Appender& operator++(int) { return *this; }

private:
    std::u16string* out_;
};

}  // namespace

std::u16string RegexReplaceAll(std::u16string_view text, const Regex& regex, std::u16string_view format) {
    std::u16string result;
    // An eighth of headroom for replacements that lengthen the text: 8,000 units reserve 9,000.
    // Longer results just grow the string.
    result.reserve(text.size() + text.size() / 8);
    const RegexSubject wideFormat = ToRegexSubject(format);
    boost::regex_replace(Utf16Appender(result), WideUnitIterator(text.data()), WideUnitIterator(text.data() + text.size()),
                         regex, wideFormat);
    return result;
}

}  // namespace kelvora
