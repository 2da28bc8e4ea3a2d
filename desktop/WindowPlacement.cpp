/*
 * Fits a saved window rectangle to the screen: the size is raised to the minimum first, then the
 * grown rectangle is tested against the screen area and moved only if the two share nothing. Hit
 * testing uses the same half-open edges.
 */
#include "desktop/WindowPlacement.h"

#include <algorithm>

namespace kelvora {
namespace {

// In 64 bits: the edges of a saved rectangle may lie anywhere in 32 bits, and their differences
// or an edge plus a minimum must not wrap.
std::int64_t Clamp32(std::int64_t value) {
    return std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX);
}

// Strict comparison, so touching edges do not count: a window from -100 to 0 beside a screen from
// 0 to 1920 gives 0 < 0, no overlap.
bool Overlaps(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, ScreenRect area) {
    return std::max<std::int64_t>(left, area.left) < std::min<std::int64_t>(right, area.right) &&
           std::max<std::int64_t>(top, area.top) < std::min<std::int64_t>(bottom, area.bottom);
}

}  // namespace

ScreenRect PlaceWindowOnScreen(ScreenRect window, std::uint32_t minWidth, std::uint32_t minHeight,
                               ScreenRect screenArea) {
    std::int64_t left = window.left;
    std::int64_t top = window.top;
    std::int64_t width = std::int64_t{window.right} - window.left;
    std::int64_t height = std::int64_t{window.bottom} - window.top;
    // A reversed rectangle has a negative width here: left 100, right 50 and minimum 200 give -50,
    // then 200, so the right edge becomes 300.
    width = std::max<std::int64_t>(width, minWidth);
    height = std::max<std::int64_t>(height, minHeight);
    if (!Overlaps(left, top, left + width, top + height, screenArea)) {
        left = screenArea.left;
        top = screenArea.top;
    }
    // Left and top always come from 32-bit edges; only the far edges can pass the range, and
    // clamping them then leaves the window smaller than computed.
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(Clamp32(left + width)),
            static_cast<std::int32_t>(Clamp32(top + height))};
}

bool IsPointInRect(ScreenRect rect, ScreenPoint point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

}  // namespace kelvora
