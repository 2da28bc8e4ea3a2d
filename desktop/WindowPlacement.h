// Where a window goes on the screen, as arithmetic on plain rectangles: a saved window rectangle
// is grown to a minimum size and brought back to the screen when it lies wholly outside it, and a
// point is tested against a rectangle. The window system's adapter supplies the screen area and
// moves the real window.
#pragma once

#include <cstdint>

namespace kelvora {

// Screen coordinates; width = right - left, height = bottom - top. Left and top belong to the
// rectangle, right and bottom do not.
struct ScreenRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The rectangle a window is given: narrower than minWidth, its right edge moves out to
// left + minWidth (shorter than minHeight, its bottom edge likewise); a reversed rectangle counts as
// too narrow or too short. If it then does not overlap screenArea at all, it keeps its size and its
// top-left corner goes to screenArea's top-left corner. screenArea is the whole virtual desktop with
// its real origin, which is negative when a monitor lies left of or above the primary one.
ScreenRect PlaceWindowOnScreen(ScreenRect window, std::uint32_t minWidth, std::uint32_t minHeight,
                               ScreenRect screenArea);

// Left and top edges inside, right and bottom edges outside; an empty rectangle holds no point.
bool IsPointInRect(ScreenRect rect, ScreenPoint point);

}  // namespace kelvora
