// The fringe rule: which pixels are a blend of the figure and the gray, and
// what share of the figure each holds. Small hand-made frames for the rule's
// edges, and the generator's renders, whose truth is known, for the whole.
#include "engine/findings/fringe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/halo_mend.h"
#include "support/antialiased_figure.h"
#include "support/creature_art.h"

namespace engine {
namespace {

using testing_support::FigureShape;
using testing_support::FigureSpec;
using testing_support::RenderedFigure;

constexpr TColor32 G = kBackgroundGray;

// Rasters can be neither copied nor moved: each is filled where it lives.
void Fill(platform::TBitmap32& raster, int width, int height, const std::vector<TColor32>& pixels) {
  raster.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) raster.SetPixelS(x, y, pixels[static_cast<std::size_t>(y * width + x)]);
}

void Fill(platform::TBitmap32& raster, const RenderedFigure& r) {
  std::vector<TColor32> pixels;
  for (std::uint32_t p : r.pixels) pixels.push_back(0xFF000000u | p);
  Fill(raster, r.width, r.height, pixels);
}

// The same frame as indices, with a table of its colours.
formats::IndexedPixels Indexed(const platform::TBitmap32& raster) {
  formats::IndexedPixels indexed;
  indexed.width = raster.Width();
  indexed.height = raster.Height();
  std::vector<TColor32> table;
  for (int y = 0; y < raster.Height(); ++y)
    for (int x = 0; x < raster.Width(); ++x) {
      const TColor32 p = raster.PixelS(x, y);
      std::size_t i = 0;
      while (i < table.size() && table[i] != p) ++i;
      if (i == table.size()) table.push_back(p);
      indexed.indices.push_back(static_cast<std::uint8_t>(i));
    }
  for (std::size_t i = 0; i < table.size(); ++i) indexed.colours[i] = table[i];
  return indexed;
}

platform::Rect BoxOf(const platform::TBitmap32& raster) {
  return ScanCropBox(raster, raster.Width(), raster.Height());
}

// A row of seven pixels across an edge, three rows high, the middle row the
// case: the gray, then `edge`, then the inside colours.
struct EdgeCase {
  std::string name;
  std::vector<TColor32> row;  // 7 pixels
  std::vector<int> fringe_at;  // x of the fringe pixels in the middle row
  float coverage;  // of the first, when there is one
};

TEST(Fringe, EdgeCases) {
  const TColor32 red = 0xFFC83214, armour = 0xFFA0A0A6, black = 0xFF000000;
  const std::vector<EdgeCase> cases = {
      {"a blend of a quarter", {G, G, 0xFFB28C85, red, red, red, red}, {2}, 0.25f},
      {"a blend of three quarters beyond the visible tint", {G, G, 0xFFC1503A, red, red, red, red}, {2}, 0.75f},
      {"a blend of 15/16 within the visible tint is figure", {G, G, 0xFFC63A1D, red, red, red, red}, {}, 0},
      {"the figure's own colour at the edge is no fringe", {G, G, red, red, red, red, red}, {}, 0},
      {"near-gray armour deep inside is figure", {G, G, red, red, red, armour, armour}, {}, 0},
      {"near-gray armour at the edge, with armour inside, is figure", {G, G, armour, armour, armour, armour, armour}, {}, 0},
      {"a blend with black", {G, G, 0xFF555555, black, black, black, black}, {2}, 0.5f},
      {"two pixels deep, both blends", {G, 0xFFB19089, 0xFFBC6250, red, red, red, red}, {1, 2}, 0.22f},
      {"a colour off the line from the gray is figure", {G, G, 0xFF40A040, red, red, red, red}, {}, 0},
      {"beside gray 173 too", {0xFFADADAD, 0xFFADADAD, 0xFFB28C85, red, red, red, red}, {2}, 0.25f},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TColor32> pixels;
    for (int y = 0; y < 3; ++y) pixels.insert(pixels.end(), c.row.begin(), c.row.end());
    platform::TBitmap32 raster;
    Fill(raster, 7, 3, pixels);
    const platform::Rect box = BoxOf(raster);
    const std::vector<FringePixel> fringe = FindFringe(raster, box);
    std::vector<int> middle;
    for (const FringePixel& p : fringe)
      if (p.y == 1) middle.push_back(p.x);
    EXPECT_EQ(middle, c.fringe_at);
    if (!c.fringe_at.empty() && !fringe.empty()) {
      const FringePixel& first = fringe[1 * c.fringe_at.size()];
      EXPECT_NEAR(first.coverage, c.coverage, 0.04);
      EXPECT_EQ(first.colour, c.row[static_cast<std::size_t>(c.fringe_at[0])]);
    }
    EXPECT_EQ(FindFringe(Indexed(raster), box), fringe);
  }
}

// The share a figure covers, whatever the rounding of the blend's colour:
// each coverage k/16 blended with the gray and rounded down and up in
// every channel, at the edge of a figure of that colour. A half or more is
// never keyed (the pixel is no fringe, or is given the figure's colour);
// below a half it is keyed, both roundings alike.
TEST(Fringe, HalfCoverageWhateverTheRounding) {
  struct Colour {
    const char* name;
    TColor32 figure;
  };
  const Colour colours[] = {{"red", 0xFFC83214}, {"dark blue-gray", 0xFF1E1E28}, {"black", 0xFF000000},
                            {"gray-green, 40 from the gray", 0xFF828278}, {"white", 0xFFFFFFFF},
                            {"yellow", 0xFFE6D23C}};
  auto blend = [](TColor32 f, int k, bool up) {
    TColor32 c = 0xFF000000;
    for (const int shift : {16, 8, 0}) {
      const double v = (static_cast<double>((f >> shift) & 0xFF) * k + 170.0 * (16 - k)) / 16;
      c |= static_cast<TColor32>(up ? std::ceil(v) : std::floor(v)) << shift;
    }
    return c;
  };
  for (const Colour& colour : colours)
    for (int k = 4; k <= 12; ++k) {
      std::vector<bool> keyed;
      for (const bool up : {false, true}) {
        SCOPED_TRACE(std::string(colour.name) + ", coverage " + std::to_string(k) + "/16, rounded " +
                     (up ? "up" : "down"));
        const TColor32 c = blend(colour.figure, k, up), f = colour.figure;
        platform::TBitmap32 raster;
        Fill(raster, 7, 3, std::vector<TColor32>{G, G, c, f, f, f, f, G, G, c, f, f, f, f, G, G, c, f, f, f, f});
        const std::vector<FringePixel> fringe = FindFringe(raster, BoxOf(raster));
        bool key = false;
        for (const FringePixel& p : fringe) key = key || MendedColour(p) == kBackgroundGray;
        EXPECT_EQ(key, 2 * k < 16);
        keyed.push_back(key);
      }
      EXPECT_EQ(keyed[0], keyed[1]) << colour.name << ", coverage " << k << "/16";
    }
}

TEST(Fringe, NoneWithoutAFigureOrAtTheFramesEdge) {
  // Gray alone: the crop box holds nothing.
  platform::TBitmap32 gray;
  Fill(gray, 3, 3, std::vector<TColor32>(9, G));
  EXPECT_TRUE(FindFringe(gray, BoxOf(gray)).empty());
  // A blend at the frame's edge, with the figure beyond the edge: no gray
  // beside it, so nothing says it is a blend.
  const TColor32 red = 0xFFC83214, quarter = 0xFFB28C85;
  platform::TBitmap32 cut;
  Fill(cut, 3, 3, {quarter, red, red, quarter, red, red, quarter, red, red});
  EXPECT_TRUE(FindFringe(cut, BoxOf(cut)).empty());
}

// The thin parts: a hair and a line two pixels wide, with no inside.
TEST(Fringe, ThinPartsFindTheirColourAmongThemselves) {
  FigureSpec spec{40, 40, {}, true};
  spec.shapes.push_back(FigureShape{FigureShape::Kind::Stroke, 5.3, 8.2, 34.6, 30.1, 1.0, 0x2040C0});
  const RenderedFigure r = testing_support::RenderFigure(spec);
  platform::TBitmap32 raster;
  Fill(raster, r);
  const std::vector<FringePixel> fringe = FindFringe(raster, BoxOf(raster));
  ASSERT_FALSE(fringe.empty());
  for (const FringePixel& p : fringe) {
    EXPECT_GT(r.coverage[r.At(p.x, p.y)], 0);
    EXPECT_LT(r.coverage[r.At(p.x, p.y)], testing_support::kSamples);
  }
}

// The search goes over the box in bands of rows: a lone pixel far above a
// tall figure moves the box's top, and so where every band begins, and
// leaves the figure's fringe as it is.
TEST(Fringe, TheSameWhereverTheBandsOfRowsBegin) {
  FigureSpec spec{90, 300, {}, true};
  spec.shapes.push_back(FigureShape{FigureShape::Kind::Ellipse, 45.3, 160.2, 38.4, 130.6, 0, 0xC83214});
  spec.shapes.push_back(FigureShape{FigureShape::Kind::Stroke, 10.2, 40.7, 80.3, 280.1, 0.8, 0x2040C0});
  const RenderedFigure r = testing_support::RenderFigure(spec);
  platform::TBitmap32 raster;
  Fill(raster, r);
  const std::vector<FringePixel> alone = FindFringe(raster, BoxOf(raster));
  ASSERT_GT(alone.size(), 500u);
  for (int top = 0; top < 24; top += 7) {
    SCOPED_TRACE(top);
    platform::TBitmap32 moved;
    Fill(moved, r);
    moved.SetPixelS(0, top, 0xFF102030);
    const std::vector<FringePixel> fringe = FindFringe(moved, BoxOf(moved));
    EXPECT_EQ(fringe, alone);
    EXPECT_EQ(FindFringe(Indexed(moved), BoxOf(moved)), alone);
    // The count the report takes, on either form.
    EXPECT_EQ(CountFringe(moved, BoxOf(moved)), static_cast<long long>(alone.size()));
    EXPECT_EQ(CountFringe(Indexed(moved), BoxOf(moved)), static_cast<long long>(alone.size()));
  }
}

// The indices may give the background by one index, by two (one a gray), by
// several of the same colour, or not at all: the same fringe each time.
TEST(Fringe, AnyIndicesOfTheBackground) {
  const RenderedFigure r = testing_support::RenderFigure(testing_support::Creature(3, 5, 60));
  platform::TBitmap32 raster;
  Fill(raster, r);
  const platform::Rect box = BoxOf(raster);
  const std::vector<FringePixel> expected = FindFringe(raster, box);
  ASSERT_FALSE(expected.empty());
  formats::IndexedPixels indexed = Indexed(raster);
  ASSERT_EQ(indexed.colours[0], G);  // the first pixel is the gray
  EXPECT_EQ(FindFringe(indexed, box), expected);
  // Three more indices of the grays, two of them used by every third gray
  // pixel each.
  for (const std::size_t unused : {253u, 254u, 255u}) ASSERT_EQ(indexed.colours[unused], 0u);
  indexed.colours[255] = G;
  indexed.colours[254] = G;
  indexed.colours[253] = kGray173;
  for (std::size_t i = 0; i < indexed.indices.size(); ++i)
    if (indexed.indices[i] == 0 && i % 3 != 0) indexed.indices[i] = static_cast<std::uint8_t>(i % 3 == 1 ? 255 : 254);
  EXPECT_EQ(FindFringe(indexed, box), expected);
  // A frame of figure alone: nothing beside a background.
  platform::TBitmap32 full;
  Fill(full, 3, 2, std::vector<TColor32>(6, 0xFFB28C85));
  EXPECT_TRUE(FindFringe(Indexed(full), BoxOf(full)).empty());
}

// The search keeps its masks from frame to frame: a frame searched right
// after a larger one, whose figure fills every row of its box, gives the
// fringe it gives in the other form, across the widths where a row's bits
// fill a word, run one column into the next, or leave it short.
TEST(Fringe, TheSameInEitherFormAfterALargerFrame) {
  constexpr int kLarge = 200;
  std::vector<TColor32> block(kLarge * kLarge, 0xFFC83214);
  for (int k = 0; k < kLarge; ++k)
    for (const int at : {k, (kLarge - 1) * kLarge + k, k * kLarge, k * kLarge + kLarge - 1})
      block[static_cast<std::size_t>(at)] = G;
  platform::TBitmap32 large;
  Fill(large, kLarge, kLarge, block);
  const formats::IndexedPixels large_indexed = Indexed(large);
  for (const int size : {7, 50, 63, 64, 65, 72, 120, 128, 129}) {
    SCOPED_TRACE(size);
    const RenderedFigure r = testing_support::RenderFigure(testing_support::Creature(size % 4, 1, size));
    platform::TBitmap32 raster;
    Fill(raster, r);
    const platform::Rect box = BoxOf(raster);
    FindFringe(large, BoxOf(large));
    const std::vector<FringePixel> from_raster = FindFringe(raster, box);
    FindFringe(large_indexed, BoxOf(large));
    EXPECT_EQ(FindFringe(Indexed(raster), box), from_raster);
    CountFringe(large, BoxOf(large));
    EXPECT_EQ(CountFringe(raster, box), static_cast<long long>(from_raster.size()));
  }
}

// Against the generator's truth over whole creatures: no pixel inside the
// figure is ever fringe, the estimated share lies near the true coverage,
// and the count lies within a quarter of the outline pixels that show
// gray-tinted.
TEST(Fringe, CreaturesAgainstTheirTruth) {
  for (int creature = 0; creature < 4; ++creature) {
    SCOPED_TRACE(testing_support::CreatureName(creature));
    const RenderedFigure r = testing_support::RenderFigure(testing_support::Creature(creature, 3));
    platform::TBitmap32 raster;
  Fill(raster, r);
    const platform::Rect box = BoxOf(raster);
    const std::vector<FringePixel> fringe = FindFringe(raster, box);
    long long inside = 0, far_off = 0;
    for (const FringePixel& p : fringe) {
      const int covered = r.coverage[r.At(p.x, p.y)];
      if (covered == testing_support::kSamples) ++inside;
      const float truth = static_cast<float>(covered) / testing_support::kSamples;
      if (std::abs(p.coverage - truth) > 0.15f) ++far_off;
    }
    // The frame as the default conversion writes it (the box, both passes).
    testing_support::FramePixels file{box.left, box.top, box.Width(), box.Height(), {}};
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) file.pixels.push_back(RecolorPixel(raster.PixelS(x, y), true));
    const testing_support::OutlineMeasure m = testing_support::MeasureOutline(r, file, true);
    const auto count = static_cast<double>(fringe.size());
    EXPECT_LE(static_cast<double>(inside), 0.002 * static_cast<double>(m.outline));
    EXPECT_LE(static_cast<double>(far_off), 0.05 * count);
    EXPECT_NEAR(count, static_cast<double>(m.tinted), 0.25 * static_cast<double>(m.tinted));
    EXPECT_EQ(FindFringe(Indexed(raster), box), fringe);
  }
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The art generator's creatures, every direction: anti-aliased, the count
// lies within a quarter of the outline pixels that show gray-tinted and no
// pixel the figure covers half or more is keyed (colours of the figure
// almost on one line from the gray included); as pixel art, hard-edged
// with holes and texture colours between a colour and the gray, nothing is
// fringe.
TEST(Fringe, ArtCreaturesAntialiasedAndHardEdged) {
  for (int creature = 0; creature < testing_support::kArtCreatures; ++creature) {
    SCOPED_TRACE(testing_support::ArtCreatureName(creature));
    long long count = 0, tinted = 0, keyed_half = 0;
    for (int direction = 0; direction < 8; ++direction) {
      const RenderedFigure r = testing_support::RenderFigure(testing_support::TurningCreature(creature, direction, 1, 3));
      platform::TBitmap32 raster;
      Fill(raster, r);
      const platform::Rect box = BoxOf(raster);
      const std::vector<FringePixel> fringe = FindFringe(raster, box);
      for (const FringePixel& p : fringe)
        if (2 * r.coverage[r.At(p.x, p.y)] >= testing_support::kSamples && MendedColour(p) == kBackgroundGray)
          ++keyed_half;
      testing_support::FramePixels file{box.left, box.top, box.Width(), box.Height(), {}};
      for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) file.pixels.push_back(RecolorPixel(raster.PixelS(x, y), true));
      tinted += testing_support::MeasureOutline(r, file, true).tinted;
      count += static_cast<long long>(fringe.size());
      EXPECT_EQ(FindFringe(Indexed(raster), box), fringe);

      const RenderedFigure art = testing_support::PixelArtCreature(creature, direction, 1, 3);
      platform::TBitmap32 hard;
      Fill(hard, art);
      EXPECT_TRUE(FindFringe(hard, BoxOf(hard)).empty()) << "direction " << direction;
      EXPECT_EQ(CountFringe(Indexed(hard), BoxOf(hard)), 0) << "direction " << direction;
    }
    EXPECT_EQ(keyed_half, 0);
    EXPECT_NEAR(static_cast<double>(count), static_cast<double>(tinted), 0.25 * static_cast<double>(tinted));
  }
}

// A fringe belongs to an outline: one blend on a hard-edged outline is no
// fringe, the same blend all along it is.
TEST(Fringe, ABlendAloneOnAHardOutlineIsNoFringe) {
  const TColor32 red = 0xFFC83214, quarter = 0xFFB28C85;
  for (const bool all_along : {false, true}) {
    SCOPED_TRACE(all_along ? "blends all along" : "one blend");
    std::vector<TColor32> pixels(20 * 20, G);
    for (int y = 4; y < 16; ++y)
      for (int x = 4; x < 16; ++x) {
        const bool edge = x == 4 || y == 4 || x == 15 || y == 15;
        pixels[static_cast<std::size_t>(y * 20 + x)] = edge && (all_along || (x == 9 && y == 4)) ? quarter : red;
      }
    platform::TBitmap32 raster;
    Fill(raster, 20, 20, pixels);
    const platform::Rect box = BoxOf(raster);
    EXPECT_EQ(CountFringe(raster, box), all_along ? 44 : 0);
    EXPECT_EQ(FindFringe(Indexed(raster), box).size(), all_along ? 44u : 0u);
  }
}

}  // namespace
}  // namespace engine
