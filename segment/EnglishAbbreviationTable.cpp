#include "segment/EnglishAbbreviationTable.h"

#include <algorithm>

namespace kelvora {

// On Windows the table was laid out as fixed slots of 16 code units, NUL padded; that is only a
// memory layout. Views over literals hold the same entries in the same order, repeats included.
constexpr std::array<std::u16string_view, EnglishAbbreviationCount> EnglishAbbreviationTable = {
    // Days of the week
    u"Mon.", u"Tue.", u"Tues.", u"Wed.", u"Thu.", u"Thur.", u"Fri.", u"Sat.",
    // Months
    u"Apr.", u"Aug.", u"Dec.", u"Feb.", u"Jan.", u"Jul.", u"Jun.", u"Mar.", u"May.", u"Nov.", u"Oct.",
    u"Sep.", u"Sept.",
    // Company, business and institution forms
    u"AG.", u"A.G.", u"Acad.", u"Bros.", u"CO.", u"Co.", u"CORP.", u"Corp.", u"Cie.", u"Dept.", u"Ga.",
    u"INC.", u"Inc.", u"Inc.", u"Ind.", u"Inst.", u"K.K.", u"Ltd.", u"M.A.", u"Md.", u"Mfg.", u"M.S.",
    u"N.V.", u"P.L.C.", u"p.l.c.", u"Plc.", u"plc.", u"S.A.", u"S.p.A.", u"Univ.",
    // Personal titles and degrees
    u"Adm.", u"Jr.", u"Ph.D.", u"Prop.", u"Sec.", u"Secy.", u"Sr.",
    // Countries and nations
    u"Av.", u"Amer.", u"Eng.", u"G.B.", u"Jap.", u"U.K.", u"U.N.", u"U.S.", u"U.S.A.", u"U.S.S.R.", u"U.S.A.",
    u"U.S.C.", u"U.S.S.R.", u"US.",
    // States of the United States and its capital district
    u"Ala.", u"Alas.", u"Ariz.", u"Ark.", u"Calif.", u"Colo.", u"Conn.", u"Del.", u"D.C.", u"Fla.", u"Ga.",
    u"H.I.", u"Ida.", u"Ill.", u"Ind.", u"Ia.", u"Kans.", u"Ky.", u"La.", u"Me.", u"Md.", u"Mass.", u"Mich.",
    u"Minn.", u"Miss.", u"Mo.", u"Mont.", u"Nebr.", u"Nev.", u"N.H.", u"N.J.", u"N.M.", u"N.Y.", u"N.C.",
    u"N.D.", u"Okla.", u"Oreg.", u"Pa.", u"R.I.", u"S.C.", u"S.D.", u"Tenn.", u"Tex.", u"Vt.", u"Va.",
    u"Wash.", u"W.Va.", u"Wis.", u"Wyo.",
    // Patent and journal words
    u"al.", u"Appl.", u"appl.", u"ave.", u"Cl.", u"Int.", u"INTL.", u"Off.", u"Pub.", u"APPL.", u"INT.",
    u"Intl.", u"Biochem.", u"biochem.", u"Biol.", u"biol.", u"Chem.", u"chem.", u"Phys.", u"phys.", u"Sci.",
    u"Tet.",
    // General and scientific abbreviations
    u"a.m.", u"approx.", u"p.m.", u"abbr.", u"abr.", u"abstr.", u"advt.", u"agcy.", u"agt.", u"amp.",
    u"appln.", u"Aromat.", u"aromat.", u"Art.", u"at.no.", u"at.wt.", u"bldg.", u"b.p.", u"Btu.", u"C.A.",
    u"ca.", u"Can.", u"c.c.", u"C.G.", u"c.g.", u"C.G.S.", u"c.i.p.", u"cl.", u"Con.", u"C.P.A.", u"cr.",
    u"Cr.Soc.", u"Des.", u"Dft.", u"div.", u"do.", u"dup.", u"ea.", u"ed.", u"eds.", u"enc.", u"engr.",
    u"etc.", u"ext.", u"ff.", u"gaz.", u"gds.", u"govt.", u"gro.", u"H.P.", u"hr.", u"ht.", u"ib.", u"id.",
    u"ill.", u"immun.", u"microbial.", u"Natl.", u"natl.", u"Non-Con.", u"neurosci.", u"P.O.", u"P.S.",
    u"Polynucl.", u"polynucl.", u"Proc.", u"proc.", u"rec.", u"recd.", u"rect.", u"Reg.", u"Sci.", u"sci.",
    u"sig.", u"S.N.", u"syst.", u"temp.", u"ult.", u"vid.", u"virol.", u"viz.",
    // Units
    u"ft.", u"gal.", u"in.", u"kg.", u"km.", u"kw.", u"l.", u"min.", u"oz.", u"pd.", u"r.p.m.", u"wt.",
    u"yd.", u"yr.",
    // Ranks and titles
    u"Capt.", u"Col.", u"Dr.", u"Gen.", u"Lt.", u"Maj.", u"Messrs.", u"Mr.", u"Mrs.", u"Ms.", u"Prof.",
    u"Rep.", u"Reps.", u"Rev.", u"Revd.", u"Sen.", u"Sens.", u"St.", u"Gov.", u"Assist.", u"Mt.",
    // References and figures
    u"Appl.", u"appl.", u"Pat.", u"Ser.", u"Ch.", u"CH.D.", u"APPL.", u"Approx.", u"aka.", u"a.k.a.", u"cf.",
    u"eg.", u"e.g.", u"ex.", u"ie.", u"i.e.", u"No.", u"Nos.", u"p.", u"pp.", u"Ph.", u"Tel.", u"tel.", u"v.",
    u"VS.", u"vs.", u"Vol.", u"vol.", u"FIG.", u"Fig.", u"FIGS.", u"Figs.", u"fig.", u"figs.", u"doc.",
    u"Figure.",
};

namespace {

constexpr bool IsWellFormedEntry(std::u16string_view entry) {
    if (entry.size() < 2 || entry.size() > LongestEnglishAbbreviation || entry.back() != u'.') return false;
    return std::all_of(entry.begin(), entry.end(), [](char16_t unit) { return unit > 0 && unit < 0x80; });
}

// A missing comma between two literals would join them and shift every later entry; a missing
// entry would leave an empty view at the end.
static_assert(std::all_of(EnglishAbbreviationTable.begin(), EnglishAbbreviationTable.end(), IsWellFormedEntry));

}  // namespace

bool IsEnglishAbbreviation(std::u16string_view word) {
    // Table order, first equal entry wins; the order does not change the answer.
    return std::find(EnglishAbbreviationTable.begin(), EnglishAbbreviationTable.end(), word) !=
           EnglishAbbreviationTable.end();
}

}  // namespace kelvora
