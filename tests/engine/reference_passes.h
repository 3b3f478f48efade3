// The per-pixel forms of the frame work, written as plainly as the steps
// read: the crop scan through PixelS, the clamp pass and the gray-to-black
// pass as two separate sweeps. The engine's faster forms must give the same
// pixels.
#pragma once

#include "engine/frame_passes.h"
#include "platform/bitmap32.h"
#include "platform/rect.h"

namespace engine::reference {

// The steps keep the box's Right and Bottom inclusive, the figure's last
// column and row; the rectangle they give has them exclusive, one more. A
// frame without figure keeps the starting box, which holds no pixel: the
// rectangle left = W, top = H, right = bottom = 0, as the engine gives it.
inline platform::Rect ScanCropBox(const platform::TBitmap32& raster, int width, int height) {
  int left = width, top = height, right = 0, bottom = 0;  // right and bottom inclusive
  bool figure = false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const TColor32 p = raster.PixelS(x, y);
      if (p != kBackgroundGray) {
        figure = true;
        if (x < left) left = x;
        if (x > right) right = x;
        if (y < top) top = y;
        if (y > bottom) bottom = y;
      }
    }
  if (!figure) return platform::Rect{width, height, 0, 0};
  return platform::Rect{left, top, right + 1, bottom + 1};
}

inline void ClampPass(platform::TBitmap32& frame) {
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) {
      const TColor32 p = frame.PixelS(x, y);
      if (p <= kDarkLimit) frame.SetPixelS(x, y, kDarkReplacement);
      if (p >= kLightLimit) frame.SetPixelS(x, y, kLightReplacement);
    }
}

inline void GrayToBlackPass(platform::TBitmap32& frame) {
  for (int y = 0; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x) {
      const TColor32 p = frame.PixelS(x, y);
      if (p == kBackgroundGray)
        frame.SetPixelS(x, y, kBlack);
      else if (p == kGray173)
        frame.SetPixelS(x, y, kBlack);
    }
}

inline void RecolorFrame(platform::TBitmap32& frame, bool clamp) {
  if (clamp) ClampPass(frame);
  GrayToBlackPass(frame);
}

// The road of the window from the source frame on: the box's pixels copied
// out with CopyRect, then both passes. The steps count with the box's
// inclusive Right and Bottom, the rectangle's right and bottom less one.
inline void CutOut(platform::TBitmap32& frame, const platform::TBitmap32& source, const platform::Rect& box,
                   bool clamp) {
  const int right = box.right - 1, bottom = box.bottom - 1;
  frame.SetSize(right - box.left + 1, bottom - box.top + 1);
  frame.CopyRect(platform::Rect{0, 0, frame.Width(), frame.Height()}, source,
                 platform::Rect{box.left, box.top, right + 1, bottom + 1});
  RecolorFrame(frame, clamp);
}

}  // namespace engine::reference
