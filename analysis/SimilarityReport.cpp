/*
 * Turns the groups of a finished analysis into one self-contained HTML page and writes it to a
 * file. PageBuilder appends the page to a single string from top to bottom: figures, band table,
 * then a section for each group that has members. For each member, MarkDifferences aligns it with
 * the head unit by unit, widens the changes to whole grapheme clusters and returns the parts that
 * become del and ins elements. The percentage beside it is computed separately with LcsLength.
 * Sorting and filtering happen in the browser, through a script that reads the data attributes
 * written with each section.
 */
#include "analysis/SimilarityReport.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>

#include "analysis/ComparisonEngine.h"
#include "analysis/SentenceSimilarity.h"
#include "base/Utf.h"
#include "textfile/CodePages.h"
#include "textfile/TextFile.h"

namespace kelvora {
namespace {

// The alignment table of a pair holds at most this many cells (4 bytes each) once the common
// beginning and end are set aside; near-duplicates of the usual lengths need far fewer.
constexpr std::size_t MaxAlignmentCells = std::size_t{1} << 22;

// One move of the alignment of a head and a member. Indices count from the start of the whole
// strings, not of the aligned middle; the index of the side that takes no part is 0 and must not
// be read.
struct Step {
    DifferenceKind kind;
    std::size_t head;    // unit of the head (Same, Deleted)
    std::size_t member;  // unit of the member (Same, Inserted)
};

// Marks every unit of a cluster that holds a marked unit.
bool WidenToClusters(const std::vector<std::size_t>& boundaries, std::vector<char>& changed) {
    bool grew = false;
    for (std::size_t c = 0; c + 1 < boundaries.size(); ++c) {
        const auto begin = changed.begin() + static_cast<std::ptrdiff_t>(boundaries[c]);
        const auto end = changed.begin() + static_cast<std::ptrdiff_t>(boundaries[c + 1]);
        // Just the mixed clusters are filled. A cluster already marked throughout does not count
        // as growth, which lets the caller's loop come to an end.
        if (std::find(begin, end, 1) != end && std::find(begin, end, 0) != end) {
            std::fill(begin, end, 1);
            grew = true;
        }
    }
    return grew;
}

// Appends text so that it can stand as HTML character data. Below 0x20 the tab alone passes
// unchanged; a line feed, for example, becomes U+FFFD. Escaping a result again would show the
// entities literally, so it must happen once per piece of text.
void AppendEscaped(std::u16string& out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        switch (unit) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        case u'\'': out += u"&#39;"; break;
        default:
            // A complete surrogate pair is copied in one go, stepping over its second half;
            // otherwise that half would reach the next branch and be replaced as a lone one.
            if (U16_IS_LEAD(unit) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
                out += unit;
                out += text[++i];
            } else if (U16_IS_SURROGATE(unit)) {
                out += u'\uFFFD';  // a lone half has no UTF-8 form
            } else if (unit < 0x20 && unit != u'\t') {
                out += u'\uFFFD';  // control characters are not allowed in HTML text
            } else {
                out += unit;
            }
        }
    }
}

std::u16string Escaped(std::u16string_view text) {
    std::u16string out;
    AppendEscaped(out, text);
    return out;
}

std::u16string Number(std::size_t value) { return Utf8ToUtf16(std::to_string(value)); }

// 2L / (m + n) in tenths of a percent, rounded down, so that only equal sentences show 100.
std::size_t PerMille(std::size_t lcs, std::size_t total) { return total == 0 ? 1000 : 2000 * lcs / total; }

// 947 becomes 94.7 with a no-break space before the percent sign, so the figure does not wrap.
std::u16string FormatPerMille(std::size_t perMille) {
    return Number(perMille / 10) + u"." + Number(perMille % 10) + u"\u00A0%";
}

// The share is rounded down: 1 of 3 gives 333 and shows as 33.3. An empty list shows a dash, which
// also avoids the division by zero.
std::u16string FormatShareOf(std::size_t part, std::size_t total) {
    if (total == 0) return u"–";
    return FormatPerMille(1000 * part / total);
}

// Indexed by the numeric value of SimilarityBand, so the order must follow the enumerators.
const char16_t* const BandNames[SimilarityBandCount] = {u"100 %", u"95–99 %", u"85–94 %", u"75–84 %", u"50–74 %", u"below 50 %"};

// A surrogate pair counts as one, a lone half also as one.
std::size_t CountCodePoints(std::u16string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i, ++count) {
        if (U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) ++i;
    }
    return count;
}

// Counts the starts of words. Apostrophes and hyphens continue a word but cannot begin one, so
// "well-known" is one word and a dash between spaces is none. Ideographs and kana are alphabetic
// too, so an unbroken Japanese run counts as a single word; the page shows the figure for English
// alone.
std::size_t CountWords(std::u16string_view text) {
    std::size_t words = 0;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size();) {
        UChar32 c;
        // Advances i past the whole code point, which is why the loop header has no increment.
        U16_NEXT(text.data(), i, text.size(), c);
        const bool wordCharacter = u_isalnum(c) || u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
                                   (inWord && (c == u'\'' || c == u'\u2019' || c == u'-'));
        if (wordCharacter && !inWord) ++words;
        inWord = wordCharacter;
    }
    return words;
}

// The selectors name the ids and classes that PageBuilder writes; renaming one there means
// renaming it here.
constexpr char16_t PageStyle[] = uR"(
body{font-family:"Noto Sans CJK JP","IPAGothic",sans-serif;margin:1.5em;color:#222;background:#fff}
h1{font-size:1.3em;word-break:break-all}
table{border-collapse:collapse;margin:.5em 0 1.5em}
th,td{border:1px solid #bbb;padding:.25em .7em}
td.n{text-align:right;font-variant-numeric:tabular-nums}
#controls{position:sticky;top:0;background:#f4f4f4;padding:.5em;border:1px solid #ddd;margin-bottom:1em}
#controls input{width:22em}
section.group{border:1px solid #ccc;border-radius:4px;margin:0 0 1em;padding:.4em .8em}
section.group h2{font-size:1em;margin:.2em 0 .4em;color:#555}
.sentence{margin:.25em 0;line-height:1.6}
.where{display:inline-block;min-width:7em;color:#666;font-size:.85em}
.sim{display:inline-block;min-width:4.5em;font-size:.85em;color:#333}
.head .text{font-weight:bold}
del{background:#fdd;color:#900;text-decoration:line-through}
ins{background:#dfd;color:#060;text-decoration:none;border-bottom:2px solid #6b6}
.note{color:#777;font-size:.9em}
)";

// Runs at the end of the body, when the elements it looks up already exist. The data attributes
// are strings that subtraction turns into numbers, and equal keys fall back to data-order, so
// document order decides ties. Appending a section that is already in the list moves it, so
// sorting makes no copies. The filter compares lower-cased text and looks at the whole section,
// file names and percentages included.
constexpr char16_t PageScript[] = uR"(
(function(){
  var list=document.getElementById('groups');
  var groups=Array.prototype.slice.call(list.querySelectorAll('section.group'));
  var filter=document.getElementById('filter');
  var sort=document.getElementById('sort');
  var shown=document.getElementById('shown');
  function apply(){
    var q=filter.value.toLowerCase();
    var key=sort.value;
    var sorted=groups.slice().sort(function(a,b){
      var d=0;
      if(key==='size')d=b.dataset.size-a.dataset.size;
      else if(key==='low')d=a.dataset.sim-b.dataset.sim;
      else if(key==='high')d=b.dataset.sim-a.dataset.sim;
      return d||a.dataset.order-b.dataset.order;
    });
    var count=0;
    sorted.forEach(function(g){
      var match=!q||g.textContent.toLowerCase().indexOf(q)>=0;
      g.hidden=!match;
      if(match)count++;
      list.appendChild(g);
    });
    shown.textContent=count+' / '+groups.length;
  }
  filter.addEventListener('input',apply);
  sort.addEventListener('change',apply);
  apply();
})();
)";

// Builds one page for one input. It holds a reference to the input, which must outlive the
// builder, and Build may be called once, since it gives the accumulated string away.
class PageBuilder {
public:
    explicit PageBuilder(const ReportInput& input) : input_(input) {}

    std::u16string Build() {
        const auto& sentences = input_.sentences;
        const std::size_t total = sentences.size();
        ComparisonOptions options;
        options.rule = input_.rule;
        // One band per sentence, in list order; CountBands pairs the two lists by index.
        const auto bands = FindBestEarlierBands(sentences, options, &input_.groups);
        const auto figures = CountBands(sentences, bands);

        out_ += u"<!DOCTYPE html>\n<html lang=\"";
        out_ += input_.english ? u"en" : u"ja";
        out_ += u"\">\n<head>\n<meta charset=\"utf-8\">\n<meta name=\"viewport\" content=\"width=device-width\">\n";
        // No request may leave the page: everything it needs is inline.
        out_ += u"<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
                u"script-src 'unsafe-inline'\">\n<title>Near-duplicates: ";
        AppendEscaped(out_, input_.sources.title);
        out_ += u"</title>\n<style>";
        out_ += PageStyle;
        out_ += u"</style>\n</head>\n<body>\n<h1>Near-duplicates: ";
        AppendEscaped(out_, input_.sources.title);
        out_ += u"</h1>\n";
        if (input_.sources.fileNames.size() > 1) {
            out_ += u"<p>Files, in order:</p>\n<ol id=\"files\">\n";
            for (const auto& name : input_.sources.fileNames) {
                out_ += u"<li>";
                AppendEscaped(out_, name);
                out_ += u"</li>\n";
            }
            out_ += u"</ol>\n";
        }

        out_ += u"<table id=\"figures\">\n<tr><th>Sentences</th><td class=\"n\">" + Number(total) +
                u"</td><td></td></tr>\n<tr><th>Similar</th><td class=\"n\">" + Number(input_.similar) + u"</td><td class=\"n\">" +
                FormatShareOf(input_.similar, total) + u"</td></tr>\n<tr><th>Unique</th><td class=\"n\">" +
                Number(input_.unique) + u"</td><td class=\"n\">" + FormatShareOf(input_.unique, total) +
                u"</td></tr>\n<tr><th>Threshold</th><td class=\"n\">" + Utf8ToUtf16(FormatThreshold(input_.rule.threshold)) +
                u"</td><td></td></tr>\n</table>\n";

        out_ += u"<h2>Similarity bands</h2>\n<p class=\"note\">Each sentence counted once, against its most similar "
                u"earlier sentence; characters are code points.</p>\n<table id=\"bands\">\n<tr><th>Band</th><th>Sentences</th>"
                u"<th>Characters</th>";
        // The heading and the cells below test the same flag; if they differed, the columns would
        // no longer line up.
        if (input_.english) out_ += u"<th>Words</th>";
        out_ += u"</tr>\n";
        for (std::size_t band = 0; band < SimilarityBandCount; ++band) {
            out_ += u"<tr><th>";
            out_ += BandNames[band];
            out_ += u"</th><td class=\"n\">" + Number(figures[band].sentences) + u"</td><td class=\"n\">" +
                    Number(figures[band].characters) + u"</td>";
            if (input_.english) out_ += u"<td class=\"n\">" + Number(figures[band].words) + u"</td>";
            out_ += u"</tr>\n";
        }
        out_ += u"</table>\n";

        std::size_t groupCount = 0;
        // Groups without members are heads that matched nothing. They are left out here and in the
        // loop below by the same test, so the printed count agrees with the number of sections the
        // script finds.
        for (const auto& group : input_.groups) groupCount += group.members.empty() ? 0 : 1;
        out_ += u"<h2>Groups</h2>\n<div id=\"controls\"><label>Filter <input id=\"filter\" type=\"search\" "
                u"placeholder=\"text in a group\"></label> <label>Sort <select id=\"sort\"><option value=\"order\">"
                u"in document order</option><option value=\"size\">largest first</option><option value=\"low\">"
                u"least similar first</option><option value=\"high\">most similar first</option></select></label> "
                u"<span id=\"shown\">" + Number(groupCount) + u" / " + Number(groupCount) + u"</span></div>\n<div id=\"groups\">\n";
        std::size_t order = 0;
        for (const auto& group : input_.groups) {
            // order rises for printed groups alone, so data-order runs 0, 1, 2 without gaps.
            if (!group.members.empty()) AppendGroup(group, order++);
        }
        out_ += u"</div>\n<script>";
        out_ += PageScript;
        out_ += u"</script>\n</body>\n</html>\n";
        // A member is not moved implicitly on return; without std::move the whole page would be
        // copied.
        return std::move(out_);
    }

private:
    // Where a sentence stands, as escaped HTML ready to append. The file name appears if there is
    // more than one file; without a line number for the index, the one-based position in the list
    // stands in, so index 4 gives #5.
    std::u16string Where(std::uint32_t index) const {
        const auto& sources = input_.sources;
        std::u16string where;
        if (!sources.fileOf.empty() && sources.fileNames.size() > 1) {
            AppendEscaped(where, sources.fileNames[sources.fileOf[index]]);
            where += u':';
        }
        where += index < sources.lines.size() ? u"line\u00A0" + Number(sources.lines[index]) : u"#" + Number(index + 1);
        return where;
    }

    void AppendGroup(const SentenceGroup& group, std::size_t order) {
        const std::u16string& head = input_.sentences[group.head];
        // The members are collected apart from out_ because the opening tag and heading of the
        // section carry the lowest similarity, which is known after the last member.
        std::u16string members;
        std::size_t lowest = 1000;
        for (std::uint32_t index : group.members) {
            const std::u16string& member = input_.sentences[index];
            const auto parts = MarkDifferences(head, member);
            // Widening to whole clusters may unmark matched units: the figure is the measure's own.
            const std::size_t lcs = LcsLength(head.data(), head.size(), member.data(), member.size());
            // With an LCS of 18 and lengths 18 and 20 this is 36000 / 38 = 947, shown as 94.7.
            const std::size_t perMille = PerMille(lcs, head.size() + member.size());
            lowest = std::min(lowest, perMille);
            members += u"<div class=\"sentence member\"><span class=\"where\">" + Where(index) + u"</span> <span class=\"sim\">" +
                       FormatPerMille(perMille) + u"</span> <span class=\"text\">";
            if (parts) {
                for (const auto& part : *parts) {
                    // Unchanged parts have no tag and go in as bare escaped text.
                    const char16_t* tag = part.kind == DifferenceKind::Deleted ? u"del" : part.kind == DifferenceKind::Inserted ? u"ins" : nullptr;
                    if (tag != nullptr) members += std::u16string(u"<") + tag + u">";
                    AppendEscaped(members, part.text);
                    if (tag != nullptr) members += std::u16string(u"</") + tag + u">";
                }
            } else {
                // Without an alignment the member is shown unmarked. The text span is closed and a
                // note span left open, so that the closing tags after the branch fit both cases.
                AppendEscaped(members, member);
                members += u"</span> <span class=\"note\">(too long to mark the differences)";
            }
            members += u"</span></div>\n";
        }
        // data-size counts the head as well, hence the + 1. data-sim holds the lowest member
        // figure in tenths of a percent, which both similarity sorts use.
        out_ += u"<section class=\"group\" data-order=\"" + Number(order) + u"\" data-size=\"" + Number(group.members.size() + 1) +
                u"\" data-sim=\"" + Number(lowest) + u"\">\n<h2>" + Number(group.members.size() + 1) + u" sentences, from " +
                FormatPerMille(lowest) + u"</h2>\n<div class=\"sentence head\"><span class=\"where\">" + Where(group.head) +
                u"</span> <span class=\"sim\">head</span> <span class=\"text\">" + Escaped(head) + u"</span></div>\n";
        out_ += members;
        out_ += u"</section>\n";
    }

    const ReportInput& input_;
    std::u16string out_;
};

}  // namespace

// Returns ascending offsets that start with 0 and end with text.size(), so that neighbouring
// entries enclose one cluster. Empty text gives the single entry 0 and therefore no cluster.
// WidenToClusters depends on this to reach every unit.
std::vector<std::size_t> GraphemeBoundaries(std::u16string_view text) {
    std::vector<std::size_t> boundaries;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(
        ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), &status),
        &ubrk_close);
    if (U_SUCCESS(status) && breaks) {
        for (int32_t at = ubrk_first(breaks.get()); at != UBRK_DONE; at = ubrk_next(breaks.get())) {
            boundaries.push_back(static_cast<std::size_t>(at));
        }
    }
    // Also catches a break iterator that failed to open or stopped short of the end: the result is
    // used if it covers the whole text and is rebuilt otherwise.
    if (boundaries.empty() || boundaries.front() != 0 || boundaries.back() != text.size()) {
        // Without break data: code points at least, so that no surrogate pair is split.
        boundaries.clear();
        for (std::size_t i = 0; i < text.size();) {
            boundaries.push_back(i);
            i += U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1]) ? 2 : 1;
        }
        boundaries.push_back(text.size());
    }
    return boundaries;
}

// Returns the parts in reading order: Same and Deleted parts together spell the head, Same and
// Inserted parts the member. The steps are to strip the common ends, fill an LCS table for the
// middle, walk it into a list of steps, widen the changes to clusters and merge neighbouring
// steps. The result is nullopt if the table would be too large.
std::optional<std::vector<DifferencePart>> MarkDifferences(std::u16string_view head, std::u16string_view member) {
    // The common beginning and end belong to some longest common subsequence: align only the middle.
    std::size_t prefix = 0;
    while (prefix < head.size() && prefix < member.size() && head[prefix] == member[prefix]) ++prefix;
    std::size_t suffix = 0;
    // The limits subtract prefix so that no unit is used twice. For aa and aaa the prefix takes 2,
    // leaving the head nothing for a suffix, and one a is inserted.
    while (suffix < head.size() - prefix && suffix < member.size() - prefix &&
           head[head.size() - 1 - suffix] == member[member.size() - 1 - suffix]) {
        ++suffix;
    }
    const std::size_t rows = head.size() - prefix - suffix;
    const std::size_t columns = member.size() - prefix - suffix;
    // Dividing instead of multiplying keeps the test from overflowing. If one middle is empty the
    // table is a single row or column, and the limit does not apply.
    if (rows != 0 && columns != 0 && (rows + 1) > MaxAlignmentCells / (columns + 1)) return std::nullopt;

    // lcs[i][j]: LCS of the middles' suffixes from i and from j.
    std::vector<std::uint32_t> lcs((rows + 1) * (columns + 1), 0);
    auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return lcs[i * (columns + 1) + j]; };
    const char16_t* a = head.data() + prefix;
    const char16_t* b = member.data() + prefix;
    // Filled from the far corner, because a cell reads its neighbours at i + 1 and j + 1. The
    // extra last row and column stay 0 and stand for an empty rest.
    for (std::size_t i = rows; i-- > 0;) {
        for (std::size_t j = columns; j-- > 0;) {
            at(i, j) = a[i] == b[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    std::vector<Step> steps;
    steps.reserve(head.size() + member.size());
    for (std::size_t k = 0; k < prefix; ++k) steps.push_back({DifferenceKind::Same, k, k});
    // Walks from the start, taking the direction that keeps the longer remaining LCS. On a tie the
    // deletion goes first. The bounds are tested before the table is read, so neither index runs
    // past its extra row or column.
    for (std::size_t i = 0, j = 0; i < rows || j < columns;) {
        if (i < rows && j < columns && a[i] == b[j]) {
            steps.push_back({DifferenceKind::Same, prefix + i++, prefix + j++});
        } else if (j >= columns || (i < rows && at(i + 1, j) >= at(i, j + 1))) {
            steps.push_back({DifferenceKind::Deleted, prefix + i++, 0});
        } else {
            steps.push_back({DifferenceKind::Inserted, 0, prefix + j++});
        }
    }
    for (std::size_t k = 0; k < suffix; ++k) {
        steps.push_back({DifferenceKind::Same, head.size() - suffix + k, member.size() - suffix + k});
    }

    // A cluster with one changed unit is changed whole, on both sides, until nothing grows.
    std::vector<char> headChanged(head.size(), 1);
    std::vector<char> memberChanged(member.size(), 1);
    for (const auto& step : steps) {
        if (step.kind != DifferenceKind::Same) continue;
        headChanged[step.head] = 0;
        memberChanged[step.member] = 0;
    }
    const auto headClusters = GraphemeBoundaries(head);
    const auto memberClusters = GraphemeBoundaries(member);
    // Ends because marks are added and never removed. Example: the head is a kana followed by a
    // combining voiced mark, the member the kana alone. The mark is deleted, its cluster pulls in
    // the head's kana, the Same step passes that on to the member's kana, and the result is one
    // deletion and one insertion of whole characters.
    for (bool grew = true; grew;) {
        grew = WidenToClusters(headClusters, headChanged);
        // The call stands left of || so that it runs even when the head has already grown.
        grew = WidenToClusters(memberClusters, memberChanged) || grew;
        for (const auto& step : steps) {
            // Both sides of a Same step must end with equal flags, because the output loop below
            // tests the head's flag for both.
            if (step.kind != DifferenceKind::Same || headChanged[step.head] == memberChanged[step.member]) continue;
            headChanged[step.head] = memberChanged[step.member] = 1;
            grew = true;
        }
    }

    std::vector<DifferencePart> parts;
    std::u16string deleted;
    std::u16string inserted;
    // Writes the pending changes as at most one deletion followed by one insertion, however their
    // steps were interleaved. The strings are cleared afterwards because a moved-from string has
    // no specified content.
    auto flushChanges = [&] {
        if (!deleted.empty()) parts.push_back({DifferenceKind::Deleted, std::move(deleted)});
        if (!inserted.empty()) parts.push_back({DifferenceKind::Inserted, std::move(inserted)});
        deleted.clear();
        inserted.clear();
    };
    for (const auto& step : steps) {
        if (step.kind == DifferenceKind::Same && headChanged[step.head] == 0) {
            flushChanges();
            if (parts.empty() || parts.back().kind != DifferenceKind::Same) parts.push_back({DifferenceKind::Same, {}});
            parts.back().text += head[step.head];
            continue;
        }
        // A Same step whose units were widened into a change gets here too and passes both tests:
        // its unit is deleted from the head and inserted again from the member.
        if (step.kind != DifferenceKind::Inserted) deleted += head[step.head];
        if (step.kind != DifferenceKind::Deleted) inserted += member[step.member];
    }
    flushChanges();
    return parts;
}

// Adds up sentences, code points and words per band. The result has SimilarityBandCount entries,
// indexed by band, with zeros for bands that hold nothing; if the lists differ in length, the
// surplus of the longer one is ignored.
std::vector<BandFigures> CountBands(const SentenceList& sentences, const std::vector<SimilarityBand>& bands) {
    std::vector<BandFigures> figures(SimilarityBandCount);
    for (std::size_t i = 0; i < sentences.size() && i < bands.size(); ++i) {
        auto& figure = figures[static_cast<std::size_t>(bands[i])];
        ++figure.sentences;
        figure.characters += CountCodePoints(sentences[i]);
        figure.words += CountWords(sentences[i]);
    }
    return figures;
}

std::u16string BuildSimilarityReport(const ReportInput& input) { return PageBuilder(input).Build(); }

void WriteSimilarityReport(const std::filesystem::path& path, const ReportInput& input) {
    // The page declares utf-8 in its head, so the code page here has to match. The page is built
    // completely before WriteTextFile is called, so an exception while building comes before any
    // writing.
    WriteTextFile(path, BuildSimilarityReport(input), CodePageUtf8, false);
}

}  // namespace kelvora
