// Points and rectangles of the toolkit: origin at the bottom-left corner of the editor window,
// y growing upward. Widget rectangles are relative to their panel's scrolled origin.
#pragma once

#include <algorithm>
#include <cstdint>

namespace gui {

struct CPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct CRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool contains(std::int32_t px, std::int32_t py) const {
    return x <= px && px < x + width && y <= py && py < y + height;
  }
  bool contains(CPoint p) const { return contains(p.x, p.y); }
  CRect movedBy(std::int32_t dx, std::int32_t dy) const { return {x + dx, y + dy, width, height}; }
  bool operator==(const CRect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

// Both rectangles share at least one pixel.
inline bool overlaps(const CRect& a, const CRect& b) {
  return a.x + a.width - 1 >= b.x && b.x + b.width - 1 >= a.x && a.y <= b.y + b.height - 1 &&
         a.y + a.height - 1 >= b.y;
}

// The shared part of two overlapping rectangles.
inline CRect intersection(const CRect& a, const CRect& b) {
  CRect r;
  r.x = std::max(a.x, b.x);
  r.y = std::max(a.y, b.y);
  r.width = std::min(a.x + a.width - 1, b.x + b.width - 1) - r.x + 1;
  r.height = std::min(a.y + a.height - 1, b.y + b.height - 1) - r.y + 1;
  return r;
}

// Modifier bits and mouse buttons, as every back end reports them.
enum : int { kShift = 1, kControl = 2, kAlt = 4 };
enum : int { kButtonLeft = 1, kButtonRight = 2, kButtonMiddle = 3 };

}  // namespace gui
