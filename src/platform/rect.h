// Rect: a rectangle of whole pixels, the one rectangle type of every layer
// (a frame's crop box, a copy's source and destination, a control's bounds,
// the preview's place). Right and bottom are exclusive, the first column and
// row past the rectangle, so the width is right - left and a rectangle that
// holds no pixel is simply one whose width or height is 0 or less.
#pragma once

namespace platform {

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;   // exclusive
  int bottom = 0;  // exclusive

  // The rectangle of the given size with its top-left corner at left, top:
  // how a form's designer gives a control's bounds.
  static constexpr Rect FromSize(int left, int top, int width, int height) {
    return Rect{left, top, left + width, top + height};
  }

  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  // Whether it holds no pixel.
  constexpr bool Empty() const { return right <= left || bottom <= top; }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace platform
