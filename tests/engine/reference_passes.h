// The per-pixel forms of the frame work, written as plainly as the steps
// read: the crop scan through PixelS, the clamp pass and the gray-to-black
// pass as two separate sweeps. The engine's faster forms must give the same
// pixels.
#pragma once

#include "engine/frame_passes.h"
#include "platform/bitmap32.h"

namespace engine::reference {

inline CropBox ScanCropBox(const platform::TBitmap32& raster, int width, int height) {
  CropBox box{width, height, 0, 0};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const TColor32 p = raster.PixelS(x, y);
      if (p != kBackgroundGray) {
        if (x < box.Left) box.Left = x;
        if (x > box.Right) box.Right = x;
        if (y < box.Top) box.Top = y;
        if (y > box.Bottom) box.Bottom = y;
      }
    }
  return box;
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
// out with CopyRect, then both passes.
inline void CutOut(platform::TBitmap32& frame, const platform::TBitmap32& source, const CropBox& box, bool clamp) {
  frame.SetSize(box.Right - box.Left + 1, box.Bottom - box.Top + 1);
  frame.CopyRect(platform::TRect{0, 0, frame.Width(), frame.Height()}, source,
                 platform::TRect{box.Left, box.Top, box.Right + 1, box.Bottom + 1});
  RecolorFrame(frame, clamp);
}

}  // namespace engine::reference
