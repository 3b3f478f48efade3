#include "engine/findings/frame_findings.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

using platform::TColor32;

// `near`: a quarter of the figure's colour blended with the gray, as
// anti-aliasing leaves it on the outline.
constexpr TColor32 g = 0xFFAAAAAA, f = 0xFF402010, near = 0xFF908884;

// The plain reference of the border rule: a figure pixel in the first or
// last row or column.
bool ReferenceTouchesBorder(const std::vector<TColor32>& pixels, int width, int height) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (pixels[static_cast<std::size_t>(y * width + x)] != g &&
          (x == 0 || y == 0 || x == width - 1 || y == height - 1))
        return true;
  return false;
}

// What the reader met: nothing, data that ends early, colours beyond the table.
enum Damage { kWhole, kEndsEarly, kBeyondTable };

struct Case {
  const char* what;
  std::vector<TColor32> pixels;  // 4 x 3
  Damage damaged;
  FrameFindings expected;
};

TEST(FrameFindings, EmptyEdgeDamagedAndHaloOfOneFrame) {
  const Case cases[] = {
      {"all gray", {g, g, g, g, g, g, g, g, g, g, g, g}, kWhole, {true, false, false, 0}},
      {"inside", {g, g, g, g, g, f, f, g, g, g, g, g}, kWhole, {false, false, false, 0}},
      {"at the left", {g, g, g, g, f, f, g, g, g, g, g, g}, kWhole, {false, true, false, 0}},
      {"at the bottom", {g, g, g, g, g, g, g, g, g, f, g, g}, kWhole, {false, true, false, 0}},
      {"colours beyond the table at the border: damaged, not cut off", {f, g, g, g, g, g, g, g, g, g, g, g},
       kBeyondTable, {false, false, true, 0}},
      // The rest the data never reached is background: what it gave is the
      // file's own figure, cut off where it reaches the border.
      {"data that ends early, at the border: damaged and cut off", {f, g, g, g, g, g, g, g, g, g, g, g},
       kEndsEarly, {false, true, true, 0}},
      {"a halo pixel beside the gray", {g, g, g, g, g, near, f, g, g, g, g, g}, kWhole, {false, false, false, 1}},
      {"empty and damaged", {g, g, g, g, g, g, g, g, g, g, g, g}, kEndsEarly, {true, false, true, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::TBitmap32 raster;
    raster.SetSize(4, 3);
    std::copy(c.pixels.begin(), c.pixels.end(), raster.Bits());
    platform::Rect box;
    const bool has_figure = FindCropBox(raster, 4, 3, box);
    formats::FrameDamage damage;
    damage.data_ended_early = c.damaged == kEndsEarly;
    damage.pixels_beyond_table = c.damaged == kBeyondTable ? 1 : 0;
    const platform::TBitmap32 written;
    const FrameFindings found = FindInFrame(FrameObservation{0, 0, SourceFrame(raster), box, has_figure, damage, written});
    EXPECT_EQ(found.empty, c.expected.empty);
    EXPECT_EQ(found.edge, c.expected.edge);
    EXPECT_EQ(found.damaged, c.expected.damaged);
    EXPECT_EQ(found.halo_pixels, c.expected.halo_pixels);
    if (has_figure) {
      EXPECT_EQ(TouchesBorder(box, 4, 3), ReferenceTouchesBorder(c.pixels, 4, 3));
    }
    // The marks are the findings, one bit each.
    EXPECT_EQ((found.Marks() & kMarkEmpty) != 0, found.empty);
    EXPECT_EQ((found.Marks() & kMarkEdge) != 0, found.edge);
    EXPECT_EQ((found.Marks() & kMarkDamaged) != 0, found.damaged);
    EXPECT_EQ((found.Marks() & kMarkHalo) != 0, found.halo_pixels > 0);
    EXPECT_FALSE(found.halo_mended);
  }
}

// A run that mends tells the mended pixels as the frame's halo, and the
// frame is marked as mended instead of as holding a halo.
TEST(FrameFindings, AMendedHaloIsCountedFromTheMend) {
  platform::TBitmap32 raster;
  raster.SetSize(4, 3);
  const std::vector<TColor32> pixels = {g, g, g, g, g, near, f, g, g, g, g, g};
  std::copy(pixels.begin(), pixels.end(), raster.Bits());
  platform::Rect box;
  ASSERT_TRUE(FindCropBox(raster, 4, 3, box));
  const platform::TBitmap32 written;
  const std::vector<MendedPixel> mended = {{0, 0, 0xFF908884, 0xFF000000}};
  FrameObservation frame{0, 0, SourceFrame(raster), box, true, formats::FrameDamage{}, written};
  frame.mended = &mended;
  const FrameFindings found = FindInFrame(frame);
  EXPECT_TRUE(found.halo_mended);
  EXPECT_EQ(found.halo_pixels, 1);
  EXPECT_EQ(found.Marks() & (kMarkHalo | kMarkMended), kMarkMended);
  // None changed: nothing to mark.
  const std::vector<MendedPixel> none;
  frame.mended = &none;
  EXPECT_EQ(FindInFrame(frame).Marks() & (kMarkHalo | kMarkMended), 0u);
}

}  // namespace
}  // namespace engine
