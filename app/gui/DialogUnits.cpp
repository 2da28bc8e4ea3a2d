/*
 * Turns layout measures into pixels and picks the font they are measured with. DialogFont chooses
 * the font, BaseUnitsOf derives the base units from its metrics, and the two Map functions scale
 * rectangles and sizes through Scale.
 */
#include "app/gui/DialogUnits.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QStringList>

namespace kelvora {
namespace {

constexpr int DialogPointSize = 9;

// The product is 64-bit, so it cannot overflow int. Division truncates toward zero, so half the
// divisor is added or subtracted first: 7 units at base 6 over 4 give 42 + 2 = 44, so 11, and -7
// units give -11.
int Scale(int units, int base, int divisor) {
    const long long product = static_cast<long long>(units) * base;
    // Round half away from zero, so that negative positions mirror positive ones.
    const long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

int ToPixelsX(int units, DialogBaseUnits base) { return Scale(units, base.x, 4); }
int ToPixelsY(int units, DialogBaseUnits base) { return Scale(units, base.y, 8); }

bool IsGothic(const QString& family) {
    return family.contains(QLatin1String("Gothic"), Qt::CaseInsensitive) ||
           family.contains(QLatin1String("Sans"), Qt::CaseInsensitive);
}

}  // namespace

DialogBaseUnits BaseUnitsOf(const QFontMetrics& metrics) {
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int width = metrics.horizontalAdvance(letters);
    // Adding 26, half of 52, rounds to nearest: a width of 338 gives 7, 337 gives 6.
    return {(width + 26) / 52, metrics.height()};
}

QRect MapDialogRect(const QRect& units, DialogBaseUnits base) {
    const int left = ToPixelsX(units.x(), base);
    const int top = ToPixelsY(units.y(), base);
    const int right = ToPixelsX(units.x() + units.width(), base);
    const int bottom = ToPixelsY(units.y() + units.height(), base);
    // The width is the difference of the rounded edges. At base 6, x = 7 and width = 7 span pixels
    // 11 to 21, so a neighbour at 14 starts exactly there; scaling the width alone would give 11
    // and overlap it.
    return QRect(left, top, right - left, bottom - top);
}

QSize MapDialogSize(const QSize& units, DialogBaseUnits base) {
    return QSize(ToPixelsX(units.width(), base), ToPixelsY(units.height(), base));
}

QFont DialogFont() {
    const QStringList installed = QFontDatabase::families();
    // The proportional Gothic faces first: they are the nearest to the template's font.
    const QString preferred[] = {
        QStringLiteral("MS UI Gothic"),    QStringLiteral("IPAPGothic"),     QStringLiteral("Noto Sans CJK JP"),
        QStringLiteral("Source Han Sans JP"), QStringLiteral("VL PGothic"), QStringLiteral("TakaoPGothic"),
        QStringLiteral("IPAGothic"),
    };
    for (const QString& family : preferred) {
        if (installed.contains(family, Qt::CaseInsensitive)) return QFont(family, DialogPointSize);
    }
    for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese)) {
        if (IsGothic(family)) return QFont(family, DialogPointSize);
    }
    QFont font = QGuiApplication::font();
    font.setPointSize(DialogPointSize);
    return font;
}

}  // namespace kelvora
