// Dialog units: the font-relative measure in which the dialog's layout is written. A horizontal
// unit is a quarter of the dialog font's average character width, a vertical unit an eighth of its
// height, so the layout keeps its proportions with whatever font and resolution the machine has.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QFontMetrics;

namespace kelvora {

struct DialogBaseUnits {
    int x;  // average character width in pixels
    int y;  // character height in pixels
};

// The average width is that of the 52 Latin letters, rounded; a CJK font's own average width
// counts its full-width glyphs and would make every control twice as wide.
DialogBaseUnits BaseUnitsOf(const QFontMetrics& metrics);

// Each edge is converted on its own (rounded to nearest), so controls that meet in dialog units
// meet in pixels too.
QRect MapDialogRect(const QRect& units, DialogBaseUnits base);
QSize MapDialogSize(const QSize& units, DialogBaseUnits base);

// "MS UI Gothic" 9 pt where the machine has it, otherwise its Japanese Gothic (sans-serif) font at
// 9 pt, otherwise the application font at 9 pt.
QFont DialogFont();

}  // namespace kelvora
