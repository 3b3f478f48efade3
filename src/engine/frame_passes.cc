#include "engine/frame_passes.h"

#include <cstddef>

namespace engine {
namespace {

// Pixels compared at once when looking for the figure. A block of gray is
// recognised with one OR over the differences, which the compiler turns into
// a few vector instructions; only a block that holds figure is looked at
// pixel by pixel.
constexpr int kBlock = 8;

bool BlockIsGray(const TColor32* p) {
  TColor32 difference = 0;
  for (int k = 0; k < kBlock; ++k) difference |= p[k] ^ kBackgroundGray;
  return difference == 0;
}

// Index of the first figure pixel of the row, or width if there is none.
int FirstFigure(const TColor32* row, int width) {
  int x = 0;
  while (x + kBlock <= width && BlockIsGray(row + x)) x += kBlock;
  while (x < width && row[x] == kBackgroundGray) ++x;
  return x;
}

// Index of the last figure pixel of the row at or after `from`, or from - 1
// if there is none.
int LastFigure(const TColor32* row, int width, int from) {
  int x = width;
  while (x - kBlock >= from && BlockIsGray(row + x - kBlock)) x -= kBlock;
  while (x > from && row[x - 1] == kBackgroundGray) --x;
  return x - 1;
}

CropBox ScanPixelByPixel(const platform::TBitmap32& raster, int width, int height) {
  CropBox box{width, height, 0, 0};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (raster.PixelS(x, y) == kBackgroundGray) continue;
      if (x < box.Left) box.Left = x;
      if (x > box.Right) box.Right = x;
      if (y < box.Top) box.Top = y;
      if (y > box.Bottom) box.Bottom = y;
    }
  return box;
}

}  // namespace

CropBox ScanCropBox(const platform::TBitmap32& raster, int width, int height) {
  // The frame's size is the raster's after the assign; anything else is read
  // the slow way, with the outer colour beyond the raster's edges.
  if (width != raster.Width() || height != raster.Height())
    return ScanPixelByPixel(raster, width, height);

  CropBox box{width, height, 0, 0};
  for (int y = 0; y < height; ++y) {
    const TColor32* row = raster.ScanLine(y);
    const int first = FirstFigure(row, width);
    if (first == width) continue;
    // Figure pixels at or left of the known Right cannot move it, so the
    // search from the right end stops there.
    const int from = first + 1 > box.Right + 1 ? first + 1 : box.Right + 1;
    const int last = LastFigure(row, width, from);
    if (first < box.Left) box.Left = first;
    if (last > box.Right) box.Right = last;
    if (y < box.Top) box.Top = y;
    box.Bottom = y;
  }
  return box;
}

void RecolorFrame(platform::TBitmap32& frame, bool clamp) {
  TColor32* p = frame.Bits();
  const std::size_t count = frame.PixelCount();
  // Two loops so that each is a plain select per pixel without a branch on
  // the check box inside.
  if (clamp) {
    for (std::size_t i = 0; i < count; ++i) p[i] = RecolorPixel(p[i], true);
  } else {
    for (std::size_t i = 0; i < count; ++i) p[i] = RecolorPixel(p[i], false);
  }
}

}  // namespace engine
