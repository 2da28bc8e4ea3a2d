#include "segment/NaturalSplitter.h"

#include <algorithm>
#include <array>
#include <iterator>

#include <unicode/uchar.h>

#include "segment/EnglishAbbreviationTable.h"
#include "segment/EnglishSplitterSteps.h"

namespace kelvora {
namespace {

bool IsLineBreak(char16_t unit) { return unit == u'\n' || unit == u'\r'; }

// The space between two sentences on one line; replaced by the line feed at a sentence end.
bool IsGap(char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\u3000' || unit == u'\u00A0'; }

// Marks that end a sentence also with no space after them, as Japanese text writes them.
bool IsWideTerminator(char16_t unit) {
    return unit == u'。' || unit == u'！' || unit == u'？' || unit == u'．' || unit == u'‼' || unit == u'⁇' ||
           unit == u'⁈' || unit == u'⁉';
}
bool IsWideExclamation(char16_t unit) { return IsWideTerminator(unit) && unit != u'。' && unit != u'．'; }

// Marks that end a sentence only before a space, a line break or the end of the text.
bool IsNarrowTerminator(char16_t unit) { return unit == u'.' || unit == u'!' || unit == u'?' || unit == u'…'; }

bool IsCloser(char16_t unit) {
    constexpr std::u16string_view closers = u")]}”’»›」』）］】〕〉》｣";
    return closers.find(unit) != std::u16string_view::npos;
}
bool IsOpener(char16_t unit) {
    constexpr std::u16string_view openers = u"([{“‘«‹「『（［【〔〈《｢";
    return openers.find(unit) != std::u16string_view::npos;
}
bool IsStraightQuote(char16_t unit) { return unit == u'"' || unit == u'\''; }

bool IsBullet(char16_t unit) {
    constexpr std::u16string_view bullets = u"•●◦‣▪■";
    return bullets.find(unit) != std::u16string_view::npos;
}

bool IsDigit(char16_t unit) { return u_isdigit(unit) != 0; }
bool IsUpper(char16_t unit) { return u_isupper(unit) != 0; }
bool IsLower(char16_t unit) { return u_islower(unit) != 0; }
bool IsLetter(char16_t unit) { return u_isalpha(unit) != 0; }
bool IsAsciiLetter(char16_t unit) { return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z'); }

// Words after which a period never ends a sentence: titles before a name, and the abbreviations
// that always lead on to something ("e.g.", "vs."). "St." and "Mt." are not among them: they also
// end a street's or a mountain's name.
bool IsAlwaysFollowed(std::u16string_view word) {
    static constexpr std::u16string_view words[] = {
        u"Mr",   u"Mrs", u"Ms",  u"Mx",   u"Dr",   u"Prof", u"Messrs", u"Mme",    u"Mlle", u"Capt", u"Col",
        u"Gen",  u"Lt",  u"Maj", u"Sgt",  u"Cpl",  u"Rev",  u"Revd",   u"Hon",    u"Gov",  u"Sen",  u"Rep",
        u"Pres", u"Adm", u"Fr",  u"Cmdr", u"Supt", u"Insp", u"Assist", u"e.g",    u"i.e",  u"E.g",  u"I.e",
        u"cf",   u"Cf",  u"vs",  u"Vs",   u"viz",  u"ca",   u"approx", u"Approx", u"al",
    };
    return std::ranges::find(words, word) != std::end(words);
}

// Entries of the abbreviation table that are also everyday words and end sentences as often as not.
bool IsEverydayWord(std::u16string_view word) {
    static constexpr std::u16string_view words[] = {
        u"in",  u"do",  u"ill",  u"May", u"Can", u"Art",  u"Con", u"Me",  u"Mass", u"Wash", u"Miss", u"Off",
        u"Pub", u"Des", u"Prop", u"Reg", u"rec", u"temp", u"Ind", u"id",  u"ed",   u"ext",  u"div",  u"enc",
        u"sig", u"min", u"Ga",   u"La",  u"Pa",  u"Mo",   u"Del", u"Int", u"Ch",   u"Tel",
    };
    return std::ranges::find(words, word) != std::end(words);
}

// Words that clearly open a sentence; after an abbreviation only one of these starts a new one.
bool IsSentenceStarter(std::u16string_view word) {
    static constexpr std::u16string_view words[] = {
        u"The",   u"A",       u"An",     u"I",     u"It",    u"He",    u"She",      u"We",        u"They",
        u"You",   u"This",    u"That",   u"These", u"Those", u"There", u"Then",     u"Thus",      u"Here",
        u"In",    u"On",      u"At",     u"As",    u"If",    u"When",  u"While",    u"After",     u"Before",
        u"But",   u"And",     u"Or",     u"So",    u"Yet",   u"Also",  u"However",  u"Therefore", u"Its",
        u"His",   u"Her",     u"Their",  u"Our",   u"My",    u"Your",  u"One",      u"Some",      u"Many",
        u"Most",  u"All",     u"Each",   u"Every", u"No",    u"Not",   u"For",      u"From",      u"To",
        u"With",  u"By",      u"What",   u"Why",   u"How",   u"Who",   u"Which",    u"Where",     u"Is",
        u"Are",   u"Was",     u"Were",   u"Do",    u"Does",  u"Did",   u"Can",      u"Could",     u"Should",
        u"Would", u"Will",    u"Please", u"Note",  u"See",   u"Since", u"Although", u"Because",   u"Today",
        u"Now",   u"Finally", u"First",  u"Next",  u"Let",
    };
    return std::ranges::find(words, word) != std::end(words);
}

// "U.S", "a.m", "Ph.D": letters in short pieces joined by periods (the final period not included).
bool IsDottedAbbreviation(std::u16string_view word) {
    if (word.find(u'.') == std::u16string_view::npos) return false;
    std::size_t piece = 0;
    for (const char16_t unit : word) {
        if (unit == u'.') {
            if (piece == 0) return false;
            piece = 0;
        } else if (IsAsciiLetter(unit) && piece < 3) {
            ++piece;
        } else {
            return false;
        }
    }
    return piece > 0;
}

// Brackets that hold a Japanese sentence's quotation or aside: 「」, 『』, and （） in either width.
struct BracketFamily {
    std::u16string_view openers;
    std::u16string_view closers;
};
constexpr std::array<BracketFamily, 3> JapaneseBrackets = {{
    {u"「", u"」"},
    {u"『", u"』"},
    {u"（(", u"）)"},
}};

// The quotative particles after ！ and ？ (本当？と聞いた, 何だ！って): the marks close a quotation,
// not the sentence.
bool IsParticleAfterMark(char16_t unit) { return unit == u'と' || unit == u'っ'; }

// Longest word looked at before a period; a longer one is no abbreviation.
constexpr std::size_t LongestWord = 32;

class SentenceScanner {
public:
    SentenceScanner(std::u16string_view text, NaturalLanguage language)
        : text_(text), japanese_(language == NaturalLanguage::Japanese) {
        out_.reserve(text.size() + text.size() / 16);
    }

    std::u16string Run() {
        while (i_ < text_.size()) Step();
        return std::move(out_);
    }

private:
    // Units that need a look: line breaks, sentence marks, bullets and (in Japanese) the brackets
    // that are counted. Everything else inside a sentence is copied in runs.
    bool NeedsLook(char16_t unit) const {
        if (unit < 0x80) {
            return unit == u'\n' || unit == u'\r' || unit == u'.' || unit == u'!' || unit == u'?' ||
                   (japanese_ && (unit == u'(' || unit == u')'));
        }
        if (unit < 0x2000 || (unit >= 0x3040 && unit < 0xFF00)) return false;
        return IsWideTerminator(unit) || unit == u'…' || IsBullet(unit) ||
               (japanese_ && std::u16string_view(u"「」『』（）").find(unit) != std::u16string_view::npos);
    }

    void Step() {
        if (!atSentenceStart_) {
            std::size_t end = i_;
            while (end < text_.size() && !NeedsLook(text_[end])) ++end;
            if (end > i_) {
                const std::u16string_view run = text_.substr(i_, end - i_);
                sentenceHasText_ = sentenceHasText_ || !std::ranges::all_of(run, IsGap);
                out_.append(run);
                i_ = end;
                return;
            }
        }
        const char16_t unit = text_[i_];
        const bool startsSentence = atSentenceStart_;
        if (!lineHasText_ && !IsGap(unit) && !IsLineBreak(unit)) {
            lineHasText_ = true;
            inTableRow_ = unit == u'|';
        }
        if (!IsGap(unit) && !IsLineBreak(unit)) sentenceHasText_ = sentenceHasText_ || !IsNarrowTerminator(unit);
        if (IsLineBreak(unit)) {
            out_ += unit;
            ++i_;
            atSentenceStart_ = true;
            sentenceHasText_ = false;
            lineHasText_ = false;
            inTableRow_ = false;
            depth_.fill(0);
            return;
        }
        if (atSentenceStart_) {
            if (IsGap(unit)) {
                out_ += unit;
                ++i_;
                return;
            }
            atSentenceStart_ = false;
            // A list marker's period or bracket belongs to its item and ends nothing.
            if (const std::size_t end = ListMarkerEnd(i_); end > i_) {
                out_.append(text_.substr(i_, end - i_));
                i_ = end;
                return;
            }
        }
        if (IsWideTerminator(unit) || IsNarrowTerminator(unit)) {
            if (!(unit == u'．' && BetweenDigits(i_))) {
                HandleMarks();
                return;
            }
        }
        // A bullet inside a line starts an item of its own.
        if (IsBullet(unit) && !startsSentence && i_ > 0 && IsGap(text_[i_ - 1]) && i_ + 1 < text_.size() &&
            IsGap(text_[i_ + 1])) {
            BreakBeforeGap();
        }
        Track(unit);
        out_ += unit;
        ++i_;
    }

    bool BetweenDigits(std::size_t index) const {
        return index > 0 && index + 1 < text_.size() && IsDigit(text_[index - 1]) && IsDigit(text_[index + 1]);
    }

    // "1. ", "12) ", "3.) ", "a. ", "b) ", "１．", "２）", and section numbers such as "9.26. " at a
    // sentence start: the index after the marker, or start when there is none. Up to three digits a
    // piece, so a year ending a sentence is no marker.
    std::size_t ListMarkerEnd(std::size_t start) const {
        std::size_t k = start;
        // An appendix number starts with a capital: "A.2. ".
        if (k + 2 < text_.size() && IsAsciiLetter(text_[k]) && IsUpper(text_[k]) && text_[k + 1] == u'.' &&
            IsDigit(text_[k + 2])) {
            k += 2;
        }
        std::size_t piece = k;
        while (k < text_.size() && k - piece < 3 && IsDigit(text_[k])) {
            ++k;
            // "9.26." : a period between digits goes on with the next piece.
            if (k + 1 < text_.size() && text_[k] == u'.' && IsDigit(text_[k + 1]) && k > piece) piece = ++k;
        }
        if (k == start) {
            if (k < text_.size() && IsAsciiLetter(text_[k])) ++k;
            if (k == start) return start;
        }
        if (k >= text_.size()) return start;
        const char16_t mark = text_[k];
        const bool wide = mark == u'．' || mark == u'）';
        if (mark != u'.' && mark != u')' && !wide) return start;
        ++k;
        if (mark == u'.' && k < text_.size() && text_[k] == u')') ++k;
        if (wide) return (k < text_.size() && IsDigit(text_[k])) ? start : k;
        return (k < text_.size() && IsGap(text_[k])) ? k : start;
    }

    // Brackets are counted only in Japanese, and an opening one only when its closing partner
    // follows on the same line: an unclosed bracket must not swallow the rest of the line.
    void Track(char16_t unit) {
        if (!japanese_) return;
        for (std::size_t f = 0; f < JapaneseBrackets.size(); ++f) {
            if (JapaneseBrackets[f].openers.find(unit) != std::u16string_view::npos) {
                if (NextCloser(f) < NextLineBreak()) ++depth_[f];
                return;
            }
            if (JapaneseBrackets[f].closers.find(unit) != std::u16string_view::npos) {
                if (depth_[f] > 0) --depth_[f];
                return;
            }
        }
    }

    bool InsideBrackets() const {
        return std::any_of(depth_.begin(), depth_.end(), [](int depth) { return depth > 0; });
    }

    // The next closing bracket of a family at or after the current index; cached, so the whole
    // scan stays linear however many brackets a line holds.
    std::size_t NextCloser(std::size_t family) {
        std::size_t& cached = nextCloser_[family];
        if (cached < i_ || cached == Unknown) {
            cached = i_;
            while (cached < text_.size() &&
                   JapaneseBrackets[family].closers.find(text_[cached]) == std::u16string_view::npos) {
                ++cached;
            }
        }
        return cached;
    }
    std::size_t NextLineBreak() {
        if (nextLineBreak_ < i_ || nextLineBreak_ == Unknown) {
            nextLineBreak_ = i_;
            while (nextLineBreak_ < text_.size() && !IsLineBreak(text_[nextLineBreak_])) ++nextLineBreak_;
        }
        return nextLineBreak_;
    }

    // The run of sentence marks and closing quotes or brackets that starts at i_, then whether
    // the sentence ends after it.
    void HandleMarks() {
        const std::size_t start = i_;
        const bool hadText = sentenceHasText_;
        std::size_t k = start;
        bool wide = false;
        bool exclamation = false;
        bool ellipsis = false;
        bool closed = false;
        std::size_t periods = 0;
        while (k < text_.size()) {
            const char16_t unit = text_[k];
            if (IsWideTerminator(unit) && !(unit == u'．' && BetweenDigits(k))) {
                wide = true;
                exclamation = exclamation || IsWideExclamation(unit);
            } else if (unit == u'!' || unit == u'?') {
                exclamation = true;
            } else if (unit == u'…') {
                ellipsis = true;
            } else if (unit == u'.') {
                // ". . ." is one ellipsis.
                if (++periods > 1) ellipsis = true;
                if (k + 2 < text_.size() && text_[k + 1] == u' ' && text_[k + 2] == u'.') {
                    ellipsis = true;
                    ++k;
                }
            } else if (IsCloser(unit) || (IsStraightQuote(unit) && QuoteCloses(k))) {
                closed = true;
            } else {
                break;
            }
            ++k;
        }
        for (std::size_t m = start; m < k; ++m) {
            Track(text_[m]);
            out_ += text_[m];
        }
        i_ = k;

        std::size_t next = k;
        while (next < text_.size() && IsGap(text_[next])) ++next;
        // The line or the text ends here anyway.
        if (next == text_.size() || IsLineBreak(text_[next])) return;

        bool ends = false;
        if (next == k) {
            // Nothing between the marks and what follows: "3.5", "a.b@example.com", "e.g.this"
            // go on; wide marks end a sentence, and in Japanese so does "!" or "?" before kana.
            ends = wide || (japanese_ && exclamation && text_[k] >= 0x80 && !ellipsis);
        } else {
            ends = EndsBeforeWord(start, next, wide || exclamation, ellipsis && !wide && !exclamation);
        }
        if (ends && InsideBrackets()) ends = false;
        if (ends && japanese_) {
            const char16_t last = text_[k - 1];
            if (closed && ContinuesAfterBracket(next)) ends = false;
            if (!closed && IsWideExclamation(last) && IsParticleAfterMark(text_[next])) ends = false;
        }
        // A row of a text table is one line however many marks it holds.
        if (inTableRow_) ends = false;
        // Marks with nothing before them in the sentence end nothing: the "." command of a shell
        // line, a line of "...".
        if (!ends || !hadText) return;
        out_ += u'\n';
        i_ = next;
        atSentenceStart_ = true;
        sentenceHasText_ = false;
    }

    // After a closing bracket or quote, Japanese that goes on in hiragana usually goes on with the
    // same sentence: a particle (「はい。」と言った), or the verb after an aside ((…ません!) します。).
    // A few words that open sentences are the exception.
    bool ContinuesAfterBracket(std::size_t index) const {
        static constexpr std::u16string_view openers[] = {u"そして", u"しかし", u"それ", u"これ",   u"この",
                                                          u"その",   u"でも",   u"また", u"だから", u"ただし",
                                                          u"なお",   u"さらに", u"ここ", u"もし"};
        const char16_t unit = text_[index];
        if (unit < u'\u3041' || unit > u'\u309F') return false;
        const std::u16string_view rest = text_.substr(index);
        return std::ranges::none_of(openers, [&](std::u16string_view word) { return rest.starts_with(word); });
    }

    // A straight quote after sentence marks closes the quotation when a space, a line break, the
    // end, another mark or bracket follows; before a letter it is an apostrophe or opens a quotation.
    bool QuoteCloses(std::size_t index) const {
        if (index + 1 >= text_.size()) return true;
        const char16_t next = text_[index + 1];
        return IsGap(next) || IsLineBreak(next) || IsCloser(next) || IsNarrowTerminator(next) ||
               IsWideTerminator(next) || (japanese_ && next >= 0x80);
    }

    // The marks from start end a sentence before the word at next (after a space).
    bool EndsBeforeWord(std::size_t start, std::size_t next, bool exclamation, bool ellipsis) const {
        // A closing bracket or quote never starts a sentence: "(tar cf - . )", "{ … }"; nor does
        // the bar between two cells of a text table.
        if (IsCloser(text_[next]) || (IsStraightQuote(text_[next]) && QuoteCloses(next)) || text_[next] == u'|') {
            return false;
        }
        std::size_t p = next;
        while (p < text_.size() && (IsOpener(text_[p]) || IsStraightQuote(text_[p]))) ++p;
        if (p == text_.size() || IsLineBreak(text_[p])) return true;
        const char16_t first = text_[p];
        if (IsLower(first)) {
            // Mostly an abbreviation ("approx. three", "sig. of"); but after a plain word of five
            // letters or more, a command or a name in lower case opens the next sentence ("the
            // files. chmod(1) changes"). "?" and "!" are left alone: "“Wait!” he shouted."
            if (exclamation || ellipsis) return false;
            const std::u16string_view word = WordBefore(start);
            return word.size() >= 5 && std::ranges::all_of(word, IsLower) &&
                   !IsAbbreviation(word, start - word.size()) && !IsAlwaysFollowed(word);
        }
        // After "?" or "!" a word or a number starts the next sentence; a symbol is more likely a
        // pattern or a table cell, as in a table of regular expressions.
        if (exclamation) return IsLetter(first) || IsDigit(first) || p > next;
        if (ellipsis) return IsUpper(first) || !IsLetter(first);
        // Japanese sentences end with 。: a lone period before Japanese words ends a name or a
        // quoted symbol (""." を含む").
        if (japanese_ && first >= 0x80) return false;
        const std::u16string_view word = WordBefore(start);
        // A period standing alone after a space ends a sentence only before a capital: "Snap .
        // (No manual…", but not the "." of "rsync … . /dest".
        if (word.empty()) return IsUpper(first);
        if (IsAlwaysFollowed(word)) return false;
        if (!IsAbbreviation(word, start - word.size())) return true;
        // After an abbreviation: a number or a symbol continues ("No. 5", "approx. $3"); only a
        // word that clearly opens a sentence starts a new one ("in the U.S. The", not "U.S. Army").
        if (!IsLetter(first)) return false;
        std::size_t end = p;
        while (end < text_.size() && (IsLetter(text_[end]) || text_[end] == u'\'')) ++end;
        return IsSentenceStarter(text_.substr(p, end - p));
    }

    // The word that ends at the period at index: back to a space, a line break or an opening
    // quote or bracket. Empty when it is longer than LongestWord (no abbreviation is).
    std::u16string_view WordBefore(std::size_t index) const {
        std::size_t begin = index;
        while (begin > 0 && index - begin <= LongestWord) {
            const char16_t unit = text_[begin - 1];
            if (IsGap(unit) || IsLineBreak(unit) || IsOpener(unit) || IsStraightQuote(unit)) break;
            --begin;
        }
        if (index - begin > LongestWord) return {};
        return text_.substr(begin, index - begin);
    }

    bool IsAbbreviation(std::u16string_view word, std::size_t wordStart) const {
        if (IsDottedAbbreviation(word)) return true;
        if (IsDigit(word.front()) && IsDigit(word.back())) return IsCaptionNumber(wordStart);
        if (word.size() == 1 && IsUpper(word[0])) return IsInitial(wordStart);
        if (word.size() + 1 > LongestEnglishAbbreviation || IsEverydayWord(word)) return false;
        std::u16string withPeriod(word);
        withPeriod += u'.';
        return IsEnglishAbbreviation(withPeriod);
    }

    // A number after "Table", "Figure" and the like leads on to the caption ("Table 6.12. List of
    // tools"), unless a word that clearly opens a sentence follows.
    bool IsCaptionNumber(std::size_t wordStart) const {
        static constexpr std::u16string_view captions[] = {u"Table",   u"Figure",  u"Fig.",     u"Example", u"Listing",
                                                           u"Chapter", u"Section", u"Appendix", u"Part",    u"Step"};
        std::size_t end = wordStart;
        while (end > 0 && IsGap(text_[end - 1])) --end;
        if (end == wordStart) return false;
        std::size_t begin = end;
        while (begin > 0 && !IsGap(text_[begin - 1]) && !IsLineBreak(text_[begin - 1]) && end - begin <= LongestWord) {
            --begin;
        }
        return std::ranges::find(captions, text_.substr(begin, end - begin)) != std::end(captions);
    }

    // A capital letter and a period are an initial ("John F. Kennedy", "J. R. R. Tolkien") unless
    // the word before them is in lower case or a number ("vitamin C.", "grade 5 B.").
    bool IsInitial(std::size_t wordStart) const {
        std::size_t k = wordStart;
        while (k > 0 && IsGap(text_[k - 1])) --k;
        if (k == 0 || IsLineBreak(text_[k - 1])) return true;
        std::size_t begin = k;
        while (begin > 0 && !IsGap(text_[begin - 1]) && !IsLineBreak(text_[begin - 1])) --begin;
        while (begin < k && (IsOpener(text_[begin]) || IsStraightQuote(text_[begin]))) ++begin;
        if (begin == k) return true;
        return !IsLower(text_[begin]) && !IsDigit(text_[begin]);
    }

    // The gap before the current index (already copied) becomes the line feed.
    void BreakBeforeGap() {
        if (out_.empty() || IsLineBreak(out_.back())) return;
        while (!out_.empty() && IsGap(out_.back())) out_.pop_back();
        out_ += u'\n';
    }

    static constexpr std::size_t Unknown = static_cast<std::size_t>(-1);
    std::u16string_view text_;
    bool japanese_;
    std::u16string out_;
    std::size_t i_ = 0;
    bool atSentenceStart_ = true;
    // Whether the current sentence holds anything but spaces and narrow marks so far.
    bool sentenceHasText_ = false;
    bool lineHasText_ = false;
    // The current line starts with "|": a row of a text table.
    bool inTableRow_ = false;
    std::array<int, JapaneseBrackets.size()> depth_{};
    std::array<std::size_t, JapaneseBrackets.size()> nextCloser_{Unknown, Unknown, Unknown};
    std::size_t nextLineBreak_ = Unknown;
};

}  // namespace

std::u16string InsertNaturalSentenceBreaks(std::u16string_view text, NaturalLanguage language) {
    return SentenceScanner(text, language).Run();
}

void SplitJapaneseSentencesNaturally(std::u16string& text) {
    text = InsertNaturalSentenceBreaks(text, NaturalLanguage::Japanese);
}

void SplitEnglishSentencesNaturally(std::u16string& text) {
    text = InsertNaturalSentenceBreaks(text, NaturalLanguage::English);
    WriteDiagnosticCopy(text);
}

}  // namespace kelvora
