// The pixel work on one frame: finding the figure's box in the source frame,
// and recolouring the cut-out (clamp pass and gray-to-black pass).
#pragma once

#include "formats/gif_image.h"
#include "platform/bitmap32.h"
#include "platform/rect.h"

namespace engine {

using platform::TColor32;

inline constexpr TColor32 kBackgroundGray = platform::kBackgroundGray;  // 170, 170, 170
inline constexpr TColor32 kGray173 = 0xFFADADAD;

// The two grays the gray-to-black pass makes the key black, and which the
// findings read as no part of the figure (the crop box looks for 170 alone).
constexpr bool IsBackgroundGray(TColor32 p) { return p == kBackgroundGray || p == kGray173; }
inline constexpr TColor32 kDarkLimit = 0xFF070707;
inline constexpr TColor32 kDarkReplacement = 0xFF080808;
inline constexpr TColor32 kLightLimit = 0xFFF8F8F8;
inline constexpr TColor32 kLightReplacement = 0xFFF7F7F7;
inline constexpr TColor32 kBlack = 0xFF000000;

using platform::Rect;

// The crop box: the smallest rectangle holding every pixel other than
// background gray, right and bottom exclusive as every Rect has them. A frame
// without such a pixel keeps the starting box left = W, top = H, right = 0,
// bottom = 0, which holds no pixel (a frame of width or height 0 included).
//
// Scans the first width x height pixels of the raster as PixelS reads them:
// positions outside the raster read as its outer colour and so count as
// figure.
Rect ScanCropBox(const platform::TBitmap32& raster, int width, int height);

// The crop box of the frame's figure, and whether it has one: what the
// conversion cuts out.
inline bool FindCropBox(const platform::TBitmap32& raster, int width, int height, Rect& box) {
  box = ScanCropBox(raster, width, height);
  return width > 0 && height > 0 && !box.Empty();
}

// One pixel through both passes: the clamp (when asked for) on the whole
// packed value, then background gray and gray 173 to black.
constexpr TColor32 RecolorPixel(TColor32 p, bool clamp) {
  TColor32 q = p;
  if (clamp) {
    if (p <= kDarkLimit)
      q = kDarkReplacement;
    else if (p >= kLightLimit)
      q = kLightReplacement;
  }
  // The clamp writes neither gray, and leaves both grays alone, so testing
  // the clamped value is the same as a second pass over the raster.
  if (IsBackgroundGray(q)) q = kBlack;
  return q;
}

// Both passes over every pixel of the raster, in one sweep.
void RecolorFrame(platform::TBitmap32& frame, bool clamp);

// The box's pixels of the source raster, copied into `frame` (which takes
// the box's size) and sent through both passes. The box must hold a figure.
void CutOutRaster(platform::TBitmap32& frame, const platform::TBitmap32& source, const Rect& box,
                  bool clamp);

// The same work on a frame given as indices, each pass done once per index
// instead of once per pixel: the box is the one ScanCropBox finds on the
// frame's colours, and the cut-out the same pixels that copying the box out
// of those colours and RecolorFrame give.
Rect ScanCropBox(const formats::IndexedPixels& source);
inline bool FindCropBox(const formats::IndexedPixels& source, Rect& box) {
  box = ScanCropBox(source);
  return !box.Empty();
}
// The box's pixels of the source through both passes into `frame`, which
// takes the box's size. The box must hold a figure.
void CutOutIndices(platform::TBitmap32& frame, const formats::IndexedPixels& source, const Rect& box,
                   bool clamp);
// The same cut-out padded to `placed`, a box around `box` (a steady box,
// engine/steady.h): the frame takes placed's size, the box's pixels lie at
// their place in it and every other pixel is kBlack, in one sweep, as
// padding the box's cut-out afterwards gives them.
void CutOutIndices(platform::TBitmap32& frame, const formats::IndexedPixels& source, const Rect& box,
                   bool clamp, const Rect& placed);

}  // namespace engine
