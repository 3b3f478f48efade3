// The mend of the fringe, through the whole conversion: the generator's
// anti-aliased figures, whose coverage and colour are known, measured in the
// frame files they become, with and without --mend-halo.
#include "engine/halo_mend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/findings/fringe.h"
#include "support/antialiased_figure.h"
#include "support/creature_art.h"
#include "support/figure_conversion.h"
#include "support/temp_dir.h"

namespace engine {
namespace {

using testing_support::ConversionChoice;
using testing_support::ConvertedFigure;
using testing_support::FigureShape;
using testing_support::FigureSpec;
using testing_support::OutlineMeasure;
using testing_support::RenderedFigure;
using Kind = FigureShape::Kind;

FigureShape Disc(double x, double y, double r, std::uint32_t colour) {
  return FigureShape{Kind::Ellipse, x, y, r, r * 0.83, 0, colour};
}
FigureShape Line(double x0, double y0, double x1, double y1, double half_width, std::uint32_t colour) {
  return FigureShape{Kind::Stroke, x0, y0, x1, y1, half_width, colour};
}

struct FigureCase {
  std::string name;
  FigureSpec spec;
  // The share of the outline as the ideal frame at least, with the mend.
  double mended_share;
  bool no_fringe = false;  // the mend finds nothing and changes nothing
};

// Eight renders of the figure, each moved a little, for the eight blocks.
std::vector<RenderedFigure> Frames(const FigureSpec& spec) {
  std::vector<RenderedFigure> frames;
  for (int k = 0; k < 8; ++k) {
    FigureSpec moved = spec;
    for (FigureShape& s : moved.shapes) {
      const double dx = 0.37 * k, dy = 0.21 * k;
      s.x0 += dx;
      s.y0 += dy;
      if (s.kind != Kind::Ellipse) {
        s.x1 += dx;
        s.y1 += dy;
      }
    }
    frames.push_back(testing_support::RenderFigure(moved));
  }
  return frames;
}

struct Measured {
  OutlineMeasure plain, mended;
  long long mended_pixels = 0;
};

Measured Measure(const std::vector<RenderedFigure>& renders, const std::filesystem::path& gif, bool clamp) {
  const std::vector<ConvertedFigure> plain = ConvertFigures(renders, gif, ConversionChoice{false, clamp, false});
  const std::vector<ConvertedFigure> mended = ConvertFigures(renders, gif, ConversionChoice{true, clamp, false});
  Measured m;
  EXPECT_EQ(plain.size(), mended.size());
  for (std::size_t i = 0; i < plain.size() && i < mended.size(); ++i) {
    const RenderedFigure& truth = renders[static_cast<std::size_t>(plain[i].source_index)];
    m.plain += MeasureOutline(truth, plain[i].file, clamp);
    OutlineMeasure after = MeasureOutline(truth, mended[i].file, clamp);
    after.full_changed = MeasureChanged(truth, plain[i].file, mended[i].file);
    m.mended += after;
    m.mended_pixels += mended[i].mended;
    // The crop box and the size stay.
    EXPECT_EQ(plain[i].file.left, mended[i].file.left);
    EXPECT_EQ(plain[i].file.top, mended[i].file.top);
    EXPECT_EQ(plain[i].file.width, mended[i].file.width);
    EXPECT_EQ(plain[i].file.height, mended[i].file.height);
  }
  return m;
}

TEST(HaloMend, GeneratedFiguresReachTheIdealFrame) {
  const FigureSpec body{64, 64, {Disc(32.3, 30.6, 20.2, 0xC83214)}, true};
  std::vector<FigureCase> cases = {
      {"a disc far from the gray", body, 0.9},
      {"a disc near the gray", {64, 64, {Disc(30.2, 33.1, 21.4, 0x96968C)}, true}, 0.9},
      {"a light disc, clamped", {64, 64, {Disc(30.2, 33.1, 21.4, 0xFCFCFA)}, true}, 0.9},
      {"a black disc", {64, 64, {Disc(30.2, 33.1, 21.4, 0x000000)}, true}, 0.9},
      {"a small disc", {24, 24, {Disc(11.6, 12.3, 3.4, 0x2040C0)}, true}, 0.9},
      {"a line two pixels wide", {64, 64, {Line(6.2, 9.7, 57.1, 50.3, 1.0, 0x2040C0)}, true}, 0.9},
      {"a body with a thin tail", {64, 64, {Line(30, 30, 60.5, 6.2, 0.55, 0x141414), Disc(28.3, 34.6, 16.2, 0x963C28)}, true}, 0.85},
      {"near-gray armour inside a body",
       {64, 64, {Disc(32.3, 30.6, 24.2, 0x963C28), Disc(32.1, 31.2, 12.5, 0xA0A0A6)}, true}, 0.9},
      {"a figure touching the frame's edge", {48, 48, {Disc(8.3, 30.6, 20.2, 0x3CB43C)}, true}, 0.9},
      {"two colours meeting at the outline",
       {64, 64, {Disc(32.3, 30.6, 20.2, 0xC83214), FigureShape{Kind::Box, 31.4, 5, 60, 60, 0, 0x3C78C8}}, true}, 0.9},
      {"hard edges: no fringe", {64, 64, body.shapes, false}, 1.0, true},
  };
  for (const bool clamp : {true, false})
    for (const FigureCase& c : cases) {
      SCOPED_TRACE(c.name + (clamp ? "" : ", without the clamp"));
      testing_support::TempDir dir;
      const std::vector<RenderedFigure> renders = Frames(c.spec);
      const Measured m = Measure(renders, dir / "figure.gif", clamp);
      ASSERT_GT(m.plain.outline, 0);
      EXPECT_GE(m.mended.ShareAsIdeal(), c.mended_share);
      // Pixels the figure covers wholly are left as they are, but for a
      // very few.
      EXPECT_LE(static_cast<double>(m.mended.full_changed), 0.002 * static_cast<double>(m.mended.outline));
      if (c.no_fringe) {
        EXPECT_EQ(m.mended_pixels, 0);
        EXPECT_EQ(m.plain.ShareAsIdeal(), 1.0);
      } else {
        EXPECT_GT(m.mended_pixels, 0);
        EXPECT_LT(m.plain.ShareAsIdeal(), 0.6);
      }
    }
}

// Whole creatures of the art generator through the conversion: turning
// through the eight directions anti-aliased, the mend brings at least 0.90
// of the outline to the ideal frame; as pixel art (hard edges, holes,
// texture colours between a colour and the gray) it finds nothing and the
// frame files stay those of the plain conversion, byte for byte.
TEST(HaloMend, ArtCreaturesAntialiasedAndAsPixelArt) {
  testing_support::TempDir dir;
  const std::vector<int> lengths(8, 2);
  for (int creature = 0; creature < testing_support::kArtCreatures; ++creature) {
    SCOPED_TRACE(testing_support::ArtCreatureName(creature));
    const Measured m = Measure(testing_support::TurningAction(creature, lengths), dir / "turning.gif", true);
    EXPECT_GE(m.mended.ShareAsIdeal(), 0.9);
    EXPECT_GT(m.mended_pixels, 0);
    const std::vector<RenderedFigure> art = testing_support::PixelArtAction(creature, lengths);
    const auto plain = ConvertFigures(art, dir / "art.gif", ConversionChoice{false, true, false});
    const auto mended = ConvertFigures(art, dir / "art.gif", ConversionChoice{true, true, false});
    ASSERT_EQ(plain.size(), mended.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
      EXPECT_EQ(mended[i].mended, 0);
      EXPECT_EQ(mended[i].file.pixels, plain[i].file.pixels);
    }
  }
}

// Both roads of a frame (its indices where nobody sees the preview, the
// preview raster where the window shows it) give the same mended bytes, and
// without the mend the frame files are those of the passes alone.
TEST(HaloMend, BothRoadsGiveTheSameBytes) {
  testing_support::TempDir dir;
  const std::vector<RenderedFigure> renders = Frames(testing_support::Creature(0, 2, 96));
  for (const bool clamp : {true, false}) {
    for (const bool mend : {true, false}) {
      const auto indexed = ConvertFigures(renders, dir / "a.gif", ConversionChoice{mend, clamp, false});
      const auto raster = ConvertFigures(renders, dir / "a.gif", ConversionChoice{mend, clamp, true});
      ASSERT_EQ(indexed.size(), raster.size());
      for (std::size_t i = 0; i < indexed.size(); ++i) {
        EXPECT_EQ(indexed[i].file.pixels, raster[i].file.pixels);
        EXPECT_EQ(indexed[i].mended, raster[i].mended);
      }
      if (mend) continue;
      // The default output: the crop of the source through the passes, a
      // halo or not.
      for (const ConvertedFigure& f : indexed) {
        const RenderedFigure& r = renders[static_cast<std::size_t>(f.source_index)];
        std::vector<std::uint32_t> expected;
        for (int y = f.file.top; y < f.file.top + f.file.height; ++y)
          for (int x = f.file.left; x < f.file.left + f.file.width; ++x)
            expected.push_back(RecolorPixel(0xFF000000u | r.pixels[r.At(x, y)], clamp));
        EXPECT_EQ(f.file.pixels, expected);
      }
    }
  }
}

// The mend pixel by pixel: a share below half becomes the key black through
// the gray-to-black pass; half or more takes the figure's colour, which the
// clamp then treats as any pixel (a black figure colour raised to
// near-black, so it never becomes the key; without the clamp it stays
// black, as every black pixel of the figure does then).
TEST(HaloMend, EachPixelAsThePassesTakeIt) {
  struct Case {
    float coverage;
    TColor32 figure;
    bool clamp;
    TColor32 written;
  };
  const std::vector<Case> cases = {
      {0.25f, 0xFFC83214, true, kBlack},  {0.25f, 0xFFC83214, false, kBlack},
      {0.5f, 0xFFC83214, true, 0xFFC83214}, {0.75f, 0xFF000000, true, kDarkReplacement},
      {0.75f, 0xFF000000, false, kBlack}, {0.6f, 0xFFFFFFFF, true, kLightReplacement},
      {0.6f, 0xFFFFFFFF, false, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    platform::TBitmap32 frame;
    frame.SetSize(3, 2);
    const platform::Rect box{10, 20, 13, 22};
    const std::vector<FringePixel> fringe = {FringePixel{11, 21, c.coverage, 0xFFB28C85, c.figure}};
    const std::vector<MendedPixel> mended = MendHalo(frame, box, fringe, c.clamp);
    EXPECT_EQ(frame.PixelS(1, 1), c.written);
    EXPECT_EQ(frame.PixelS(0, 0), 0u);
    ASSERT_EQ(mended.size(), 1u);
    EXPECT_EQ(mended[0], (MendedPixel{1, 1, 0xFFB28C85, c.written}));
  }
}

}  // namespace
}  // namespace engine
