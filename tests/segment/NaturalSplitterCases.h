// Sentences cut as a reader cuts them, one table per language. Each case is an input and the
// expected text with a line feed at every sentence end. Shared by the splitter's tests and by the
// benchmark that runs the same cases through ICU's sentence break iterator for comparison.
#pragma once

namespace kelvora::testing {

// Rows are filled by position, and the two UTF-16 members stand next to each other with the same
// type, so swapping them still compiles and shows up only as a failed comparison. The members
// point at string literals, which live as long as the program; nothing here owns or frees memory,
// and that is also what lets the tables be constexpr.
struct NaturalSplitCase {
    // Label for the row, put into the failure trace by the tests. It takes no part in the
    // comparison, so it can be reworded freely, but two rows sharing a label would be hard to tell
    // apart in a failure.
    const char* category;
    // Read up to its terminating zero when it becomes a string or view, so a row can't hold U+0000
    // in the middle of its text.
    const char16_t* input;
    // The whole text after splitting, not a list of cut positions. The blanks between two
    // sentences give way to one line feed: "End.  Two spaces." becomes "End.\nTwo spaces." The
    // last sentence gets no line feed after it, and a line break already in the input stays as it
    // was, "\r\n" included. A row where this equals the input checks that nothing is cut.
    const char16_t* expected;
};

// Many rows set the same ending in both roles, so a change that helps one half tends to break the
// other. "St." holds before "Mary's" but ends a sentence before "The house"; "p.m." holds before
// "Eastern" but not before "The bus"; "No." holds before "12" while "in." and "C." end theirs
// before "Nobody". A capital letter after the period therefore can't decide alone, and "files.
// chown(1)" shows that a lower-case letter doesn't rule a cut out. Bullets are cut with no
// sentence mark before them, while lines framed by "|" stay whole.
inline constexpr NaturalSplitCase EnglishNaturalCases[] = {
    {"question and exclamation", u"Is it raining today? Yes, it is! Good.",
     u"Is it raining today?\nYes, it is!\nGood."},
    {"doubled and full-width marks", u"What?! No way!! Really？ Yes！Fine.",
     u"What?!\nNo way!!\nReally？\nYes！\nFine."},
    {"closing bracket", u"(This is a note.) Next sentence.", u"(This is a note.)\nNext sentence."},
    {"closing bracket after a space", u"Pack it (tar cf - . ) and copy { … } here. Then stop.",
     u"Pack it (tar cf - . ) and copy { … } here.\nThen stop."},
    {"closing quote", u"He said \"Stop.\" Then he left.", u"He said \"Stop.\"\nThen he left."},
    {"closing curly quote", u"She asked, “Why?” Nobody knew.", u"She asked, “Why?”\nNobody knew."},
    {"quote before a lower-case word", u"“Wait!” he shouted. It was late.", u"“Wait!” he shouted.\nIt was late."},
    {"titles", u"Mr. Smith met Dr. Jones at St. Mary's. They talked. He lives on Main St. The house is old.",
     u"Mr. Smith met Dr. Jones at St. Mary's.\nThey talked.\nHe lives on Main St.\nThe house is old."},
    {"initials", u"John F. Kennedy spoke. J. R. R. Tolkien wrote books.",
     u"John F. Kennedy spoke.\nJ. R. R. Tolkien wrote books."},
    {"dotted abbreviation", u"The U.S. Army moved. It rained in the U.S. The end came.",
     u"The U.S. Army moved.\nIt rained in the U.S.\nThe end came."},
    {"times", u"We met at 5 p.m. Eastern time. We left at 6 p.m. The bus was late.",
     u"We met at 5 p.m. Eastern time.\nWe left at 6 p.m.\nThe bus was late."},
    {"abbreviations leading on", u"Use an editor, e.g. Vim or Emacs. See Fig. 3 and No. 12 below. Done.",
     u"Use an editor, e.g. Vim or Emacs.\nSee Fig. 3 and No. 12 below.\nDone."},
    {"everyday words of the abbreviation table", u"We went in. Nobody was home. Take vitamin C. Nobody does.",
     u"We went in.\nNobody was home.\nTake vitamin C.\nNobody does."},
    {"decimals and prices", u"Pi is about 3.14. It costs $3.50 or 1,000.25 yen. Pay now.",
     u"Pi is about 3.14.\nIt costs $3.50 or 1,000.25 yen.\nPay now."},
    {"sentence opening with a lower-case name",
     u"Change the owner of the files. chown(1) does that. Use approx. three keys and sig. of each.",
     u"Change the owner of the files.\nchown(1) does that.\nUse approx. three keys and sig. of each."},
    {"e-mail and web addresses", u"Write to jane.doe@example.com. Visit https://www.example.org/a.html?x=1. Thanks.",
     u"Write to jane.doe@example.com.\nVisit https://www.example.org/a.html?x=1.\nThanks."},
    {"marks inside an address", u"Is it at http://example.com/?q=a!b now? Yes.",
     u"Is it at http://example.com/?q=a!b now?\nYes."},
    {"list items on lines", u"1. Install the package.\n2) Run it.\n3.) Check it.\na. First.\nb) Second.",
     u"1. Install the package.\n2) Run it.\n3.) Check it.\na. First.\nb) Second."},
    {"section numbers and captions",
     u"9.26. List of key packages\nA.2. Copyright history\nTable 6.12. List of tools. Table 2. The last one.",
     u"9.26. List of key packages\nA.2. Copyright history\nTable 6.12. List of tools.\nTable 2.\nThe last one."},
    {"periods in commands", u"if [ -f x ]; then\n  . /etc/profile\nfi\nrsync --files-from=- . /dest",
     u"if [ -f x ]; then\n  . /etc/profile\nfi\nrsync --files-from=- . /dest"},
    {"text table", u"| Is it set? | yes |\n| Done. | no |\n| a+ b? | \\( |",
     u"| Is it set? | yes |\n| Done. | no |\n| a+ b? | \\( |"},
    {"list item after a sentence", u"Do this first. 2. Then do that.", u"Do this first.\n2. Then do that."},
    {"bullets in a line", u"You need: • a pen • some paper", u"You need:\n• a pen\n• some paper"},
    {"ellipses", u"Wait... Then it happened. I was thinking . . . maybe not. Well… So it goes.",
     u"Wait...\nThen it happened.\nI was thinking . . . maybe not.\nWell…\nSo it goes."},
    {"line breaks", u"A line without a period\nAnother one. And more.\r\nLast.",
     u"A line without a period\nAnother one.\nAnd more.\r\nLast."},
    {"spaces between sentences", u"End.  Two spaces.\tA tab.", u"End.\nTwo spaces.\nA tab."},
};

// Sentences here usually touch, so a cut mostly adds a line feed where the English table replaces
// a space; an ideographic space between sentences is still replaced. Brackets decide many rows:
// marks inside 「今日は晴れ。明日は雨。」 don't cut because the sentence runs on with と, yet 「行こう！」 is cut
// after its closing bracket. A bracket that never closes must not hold back the rest, so
// （未完の括弧。次の文。 is still cut at its first mark. Periods need context too: ３．５ and "file. を" stay
// whole.
inline constexpr NaturalSplitCase JapaneseNaturalCases[] = {
    {"sentence marks", u"今日は晴れ。明日は雨！本当？うん。", u"今日は晴れ。\n明日は雨！\n本当？\nうん。"},
    {"runs of marks", u"えっ！？そう。。次。", u"えっ！？\nそう。。\n次。"},
    {"corner brackets kept inside", u"彼は「はい」と言った。次の文。", u"彼は「はい」と言った。\n次の文。"},
    {"sentence ends inside a quotation", u"彼は「今日は晴れ。明日は雨。」と言った。",
     u"彼は「今日は晴れ。明日は雨。」と言った。"},
    {"double corner brackets", u"『吾輩は猫である。』を読んだ。面白い。", u"『吾輩は猫である。』を読んだ。\n面白い。"},
    {"mark before a closing bracket", u"（詳細は後述。）次の文です。", u"（詳細は後述。）\n次の文です。"},
    {"quoted line of its own", u"「行こう！」彼は走った。", u"「行こう！」\n彼は走った。"},
    {"aside before the verb", u"削除します (完全削除ではありません!) します。そして終わる。「はい。」そして去った。",
     u"削除します (完全削除ではありません!) します。\nそして終わる。\n「はい。」\nそして去った。"},
    {"table row", u"|JACK Audio Kit. (JACK)| 説明です。次。|", u"|JACK Audio Kit. (JACK)| 説明です。次。|"},
    {"quotative particle after a mark", u"本当？と聞いた。", u"本当？と聞いた。"},
    {"unclosed bracket", u"（未完の括弧。次の文。", u"（未完の括弧。\n次の文。"},
    {"list items", u"１．はじめに\n2. 使い方。3) 終わり。", u"１．はじめに\n2. 使い方。\n3) 終わり。"},
    {"section numbers", u"12.14. デバッグのリスト\n1.1. 基礎", u"12.14. デバッグのリスト\n1.1. 基礎"},
    {"period before Japanese words", u"\".\" を含む例です。file. を見よ。", u"\".\" を含む例です。\nfile. を見よ。"},
    {"full-width decimal", u"値は３．５です。次。", u"値は３．５です。\n次。"},
    {"ASCII marks", u"本当?うん!", u"本当?\nうん!"},
    {"addresses", u"連絡先は taro@example.jp です。URL は https://example.jp/a?b=1 です。",
     u"連絡先は taro@example.jp です。\nURL は https://example.jp/a?b=1 です。"},
    {"ellipsis", u"そうか……。わかった。", u"そうか……。\nわかった。"},
    {"English sentences inside", u"Debian は OS です。It is free. See Fig. 2 now.",
     u"Debian は OS です。\nIt is free.\nSee Fig. 2 now."},
    {"ideographic space between sentences", u"終わり。　次。", u"終わり。\n次。"},
};

}  // namespace kelvora::testing
