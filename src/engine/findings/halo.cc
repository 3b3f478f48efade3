#include "engine/findings/halo.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace engine {
namespace {

using platform::TColor32;

bool IsBackground(TColor32 p) { return p == kBackgroundGray || p == kGray173; }

// Red, green and blue each within 8 of 170, and neither gray itself.
TColor32 HaloColour(TColor32 p) {
  const TColor32 r = ((p >> 16) & 0xFF) - 162u;
  const TColor32 g = ((p >> 8) & 0xFF) - 162u;
  const TColor32 b = (p & 0xFF) - 162u;
  return TColor32{r <= 16u} & TColor32{g <= 16u} & TColor32{b <= 16u} & TColor32{p != kBackgroundGray} &
         TColor32{p != kGray173};
}

// A cheaper test that every halo colour passes (each channel within 160 to
// 191, and neither gray): one mask and three comparisons, without branches,
// so that a sweep over a row vectorises.
TColor32 MaybeHaloColour(TColor32 p) {
  return TColor32{(p & 0xE0E0E0u) == 0xA0A0A0u} & TColor32{p != kBackgroundGray} & TColor32{p != kGray173};
}

// The halo rule over the box, for pixels of any form: row(y) gives a row,
// halo(p) and background(p) test one of its pixels, and may_hold(row, left,
// right) may tell quickly that a row holds no halo pixel at all.
template <class Row, class Halo, class Background, class MayHold>
long long CountHalo(int width, int height, const CropBox& box, Row row_at, Halo halo, Background background,
                    MayHold may_hold) {
  const int left = std::max(box.Left, 0);
  const int right = std::min(box.Right, width - 1);
  const int top = std::max(box.Top, 0);
  const int bottom = std::min(box.Bottom, height - 1);
  long long count = 0;
  for (int y = top; y <= bottom; ++y) {
    const auto* row = row_at(y);
    if (!may_hold(row, left, right)) continue;
    const auto* above = y > 0 ? row_at(y - 1) : nullptr;
    const auto* below = y + 1 < height ? row_at(y + 1) : nullptr;
    for (int x = left; x <= right; ++x) {
      if (!halo(row[x])) continue;
      if ((x > 0 && background(row[x - 1])) || (x + 1 < width && background(row[x + 1])) ||
          (above != nullptr && background(above[x])) || (below != nullptr && background(below[x])))
        ++count;
    }
  }
  return count;
}

// The count on indices: whether an index is a halo colour or background is
// known once per frame, and a frame whose colours hold no halo colour at all
// needs no look at its pixels.
long long CountHaloIndices(const formats::IndexedPixels& source, const CropBox& box) {
  std::array<bool, 256> halo{};
  std::array<bool, 256> background{};
  bool any_halo = false;
  for (std::size_t i = 0; i < 256; ++i) {
    halo[i] = HaloColour(source.colours[i]) != 0;
    background[i] = IsBackground(source.colours[i]);
    any_halo = any_halo || halo[i];
  }
  if (!any_halo) return 0;
  return CountHalo(
      source.width, source.height, box, [&](int y) { return source.Row(y); },
      [&](std::uint8_t index) { return halo[index]; }, [&](std::uint8_t index) { return background[index]; },
      [](const std::uint8_t*, int, int) { return true; });
}

}  // namespace

long long CountHaloPixels(const platform::TBitmap32& source, const CropBox& box) {
  return CountHalo(
      source.Width(), source.Height(), box, [&](int y) { return source.ScanLine(y); },
      [](TColor32 p) { return HaloColour(p) != 0; }, IsBackground,
      [](const TColor32* row, int left, int right) {
        // Most rows of a figure hold no pixel of such a colour at all: one
        // quick sweep tells, and only the others are looked at pixel by
        // pixel.
        TColor32 any = 0;
        for (int x = left; x <= right; ++x) any |= MaybeHaloColour(row[x]);
        return any != 0;
      });
}

long long CountHaloPixels(const SourceFrame& source, const CropBox& box) {
  if (source.Raster() != nullptr) return CountHaloPixels(*source.Raster(), box);
  return CountHaloIndices(*source.Indexed(), box);
}

}  // namespace engine
