/*
 * Checks CountHaloPixels against small frames whose counts are known. Each frame is counted as a
 * raster, as a SourceFrame over that raster and as a SourceFrame over palette indices built from
 * the same pixels, and all three must give the table's number. To count, a pixel must lie in the
 * box, be near the gray without being one of the two grays, and have one of them beside it.
 */
#include "engine/findings/halo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace engine {
namespace {

// The halo rule pixel by pixel, on a 6 x 3 raster.
TEST(HaloPixels, NearGrayBesideEitherGrayInsideTheFrameOnly) {
  using platform::TColor32;
  constexpr TColor32 g = 0xFFAAAAAA, s = 0xFFADADAD, f = 0xFF402010;
  constexpr TColor32 near = 0xFFA2B2AA;  // 162, 178, 170: the limits themselves
  struct Case {
    const char* what;
    std::vector<TColor32> pixels;
    CropBox box;
    long long halo;
  };
  // Rows hold six pixels, so the eighth value is pixel (1, 1). The box includes its right and
  // bottom ends: {0, 0, 5, 2} is the whole frame. It limits which pixels are counted, not their
  // neighbours: in the first case every gray beside the pixel lies outside the box.
  const Case cases[] = {
      {"beside background gray", {g, g, g, g, g, g, g, near, f, f, g, g, g, g, g, g, g, g}, {1, 1, 3, 1}, 1},
      {"beside gray 173", {f, f, f, f, f, f, f, near, s, f, f, f, f, f, f, f, f, f}, {0, 0, 5, 2}, 1},
      {"only figure around it", {f, f, f, f, f, f, f, near, f, f, f, f, f, f, f, f, f, f}, {0, 0, 5, 2}, 0},
      {"the grays themselves are no halo", {g, g, g, g, g, g, g, s, f, g, g, g, g, g, g, g, g, g}, {1, 1, 2, 1}, 0},
      {"one step beyond the limits",
       {g, g, g, g, g, g, g, 0xFFA1AAAA, 0xFFAAB3AA, f, g, g, g, g, g, g, g, g},
       {1, 1, 3, 1},
       0},
      {"outside the box", {near, g, g, g, g, g, g, f, f, f, g, g, g, g, g, g, g, g}, {1, 1, 3, 1}, 0},
      {"at the border, the outside is no neighbour",
       {near, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, near},
       {0, 0, 5, 2},
       0},
      {"every pixel of the box",
       {g, g, g, g, g, g, g, near, near, near, near, g, g, g, g, g, g, g},
       {1, 1, 4, 1},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::TBitmap32 raster;
    raster.SetSize(6, 3);
    std::copy(c.pixels.begin(), c.pixels.end(), raster.Bits());
    EXPECT_EQ(CountHaloPixels(raster, c.box), c.halo);
    // The same frame as indices, one per distinct colour.
    formats::IndexedPixels indexed;
    indexed.width = 6;
    indexed.height = 3;
    std::vector<TColor32> table;
    for (const TColor32 p : c.pixels) {
      auto at = std::find(table.begin(), table.end(), p);
      // insert returns the place of the new entry, valid even if the vector has moved, so the
      // subtraction below gives its index.
      if (at == table.end()) at = table.insert(table.end(), p);
      indexed.indices.push_back(static_cast<std::uint8_t>(at - table.begin()));
    }
    std::copy(table.begin(), table.end(), indexed.colours.begin());
    EXPECT_EQ(CountHaloPixels(SourceFrame(indexed), c.box), c.halo);
    EXPECT_EQ(CountHaloPixels(SourceFrame(raster), c.box), c.halo);
  }
}

}  // namespace
}  // namespace engine
