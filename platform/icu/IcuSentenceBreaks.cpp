/*
 * Finds sentence starts with ICU and rewrites a text so that sentences end in line feeds.
 * IcuInsertSentenceBreaks takes its offsets from IcuSentenceBoundaries, copies the input up to
 * each one, then trims and ends the copied stretch. When no iterator can be made there are no
 * offsets, and the text comes back unchanged.
 */
#include "platform/icu/IcuSentenceBreaks.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/filteredbrk.h>
#include <unicode/utext.h>

namespace kelvora {

std::vector<std::size_t> IcuSentenceBoundaries(std::u16string_view text, const char* locale) {
    std::vector<std::size_t> boundaries;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where(locale);
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createSentenceInstance(where, status));
    if (U_FAILURE(status)) return boundaries;
    // The suppressions of the locale's exception data (no boundary after "Mr." and the like), where
    // the locale has them; a locale without them keeps the plain iterator.
    UErrorCode filterStatus = U_ZERO_ERROR;
    std::unique_ptr<icu::FilteredBreakIteratorBuilder> filter(
        icu::FilteredBreakIteratorBuilder::createInstance(where, filterStatus));
    if (U_SUCCESS(filterStatus) && filter) {
        // The wrapper adopts the plain iterator, hence release(). After a failure here there is no
        // plain iterator left to fall back on, so the result is empty.
        icu::BreakIterator* filtered = filter->wrapIteratorWithFilter(iterator.release(), filterStatus);
        if (U_FAILURE(filterStatus) || filtered == nullptr) return boundaries;
        iterator.reset(filtered);
    }
    // The UText reads the caller's buffer in place, so text must stay valid until the iterator is
    // gone.
    UText* utext = utext_openUChars(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    iterator->setText(utext, status);
    if (U_SUCCESS(status)) {
        for (int32_t position = iterator->next(); position != icu::BreakIterator::DONE; position = iterator->next()) {
            // The iterator also reports the end of the text, where no sentence starts.
            if (static_cast<std::size_t>(position) < text.size())
                boundaries.push_back(static_cast<std::size_t>(position));
        }
    }
    iterator.reset();
    utext_close(utext);
    return boundaries;
}

std::u16string IcuInsertSentenceBreaks(std::u16string_view text, const char* locale) {
    const auto isGap = [](char16_t unit) {
        return unit == u' ' || unit == u'\t' || unit == u'\u3000' || unit == u'\u00A0';
    };
    std::u16string out;
    out.reserve(text.size() + text.size() / 16);
    std::size_t copied = 0;
    for (const std::size_t boundary : IcuSentenceBoundaries(text, locale)) {
        out.append(text.substr(copied, boundary - copied));
        copied = boundary;
        // Trimming works on the output, not the input: for "One. Two" the boundary is 5, "One. "
        // shrinks to 4 units and becomes "One.\n" before "Two" follows.
        std::size_t end = out.size();
        while (end > 0 && isGap(out[end - 1])) --end;
        if (end == 0 || out[end - 1] == u'\n' || out[end - 1] == u'\r') continue;
        out.resize(end);
        out += u'\n';
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace kelvora
