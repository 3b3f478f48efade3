/*
 * Holds the fast frame passes to the plain ones in the reference namespace: recolouring, the scan
 * for the crop box and the cut-out of a frame given as indices. Fixed tables settle the results at
 * the limits, and then both forms run on the same random input and must agree exactly. Indexed
 * frames are first expanded to a raster, since the plain passes work on colours; their box then
 * feeds the held frame, the cut-out and the padding. The random generators have fixed seeds, so a
 * failing round comes back on the next run.
 */
#include "engine/frame_passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/reference_passes.h"
#include "engine/steady.h"

namespace engine {
namespace {

// A packed colour and what the recolouring makes of it in either state of the check box. Both
// grays end as 0xFF000000 even with the clamp, while a black of the source is raised to
// 0xFF080808, so the two stay distinct.
struct ColourCase {
  TColor32 source;
  TColor32 with_clamp;
  TColor32 without_clamp;
};

// The clamp compares the whole packed value, not each channel.
const ColourCase kColourCases[] = {
    {0xFF070707, 0xFF080808, 0xFF070707},  // (7, 7, 7)
    {0xFF000000, 0xFF080808, 0xFF000000},  // black
    {0xFF00FFFF, 0xFF080808, 0xFF00FFFF},  // (0, 255, 255): red below 7
    {0xFF070708, 0xFF070708, 0xFF070708},  // (7, 7, 8) stays
    {0xFF080000, 0xFF080000, 0xFF080000},  // (8, 0, 0) stays
    {0xFFF8F8F8, 0xFFF7F7F7, 0xFFF8F8F8},  // (248, 248, 248)
    {0xFFFFFFFF, 0xFFF7F7F7, 0xFFFFFFFF},  // white
    {0xFFFF0000, 0xFFF7F7F7, 0xFFFF0000},  // pure red
    {0xFFF90000, 0xFFF7F7F7, 0xFFF90000},  // (249, 0, 0)
    {0xFFF8F8F7, 0xFFF8F8F7, 0xFFF8F8F7},  // (248, 248, 247) stays
    {0xFFAAAAAA, 0xFF000000, 0xFF000000},  // background gray
    {0xFFADADAD, 0xFF000000, 0xFF000000},  // gray 173
    {0xFFABABAB, 0xFFABABAB, 0xFFABABAB},  // a gray between them is no gray of ours
    {0xFF080808, 0xFF080808, 0xFF080808},
    {0xFFF7F7F7, 0xFFF7F7F7, 0xFFF7F7F7},
};

// Both forms are held to the table, not just to each other, so a mistake they share would show
// here. 0xFF00FFFF, for example, is less than 0xFF070707 as one number and becomes 0xFF080808,
// although its green and blue are 255.
TEST(RecolorFrame, ColoursWithTheCheckBoxSetAndClear) {
  for (const ColourCase& c : kColourCases) {
    for (const bool clamp : {true, false}) {
      platform::TBitmap32 fast, plain;
      fast.SetSize(1, 1);
      plain.SetSize(1, 1);
      fast.SetPixelS(0, 0, c.source);
      plain.SetPixelS(0, 0, c.source);
      RecolorFrame(fast, clamp);
      reference::RecolorFrame(plain, clamp);
      const TColor32 expected = clamp ? c.with_clamp : c.without_clamp;
      EXPECT_EQ(fast.PixelS(0, 0), expected) << std::hex << c.source << " clamp " << clamp;
      EXPECT_EQ(plain.PixelS(0, 0), expected) << std::hex << c.source << " clamp " << clamp;
    }
  }
}

// Values around every limit and every gray, with any alpha, and random ones.
TEST(RecolorFrame, EqualsThePlainPassesOnEveryKindOfValue) {
  std::vector<TColor32> values;
  // Nine anchors with seven offsets each. The sum is unsigned and wraps round: 0 with offset -3
  // gives 0xFFFFFFFD, and 0xFFFFFFFF with offset 3 gives 2.
  for (TColor32 anchor : {kDarkLimit, kLightLimit, kBackgroundGray, kGray173, kBlack, 0u, 0xFFFFFFFFu,
                          kDarkReplacement, kLightReplacement})
    for (int delta = -3; delta <= 3; ++delta) values.push_back(anchor + static_cast<TColor32>(delta));
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) values.push_back(random());
  // Among fully random values only about one in 256 has alpha 0xFF, so a second set is forced
  // opaque to test the colours that frames are made of.
  for (int i = 0; i < 20000; ++i) values.push_back(0xFF000000u | (random() & 0xFFFFFF));

  for (const bool clamp : {true, false}) {
    platform::TBitmap32 fast, plain;
    // All values go into a single row, so Bits()[i] below belongs to values[i].
    fast.SetSize(static_cast<int>(values.size()), 1);
    plain.SetSize(static_cast<int>(values.size()), 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
      fast.SetPixelS(static_cast<int>(i), 0, values[i]);
      plain.SetPixelS(static_cast<int>(i), 0, values[i]);
    }
    RecolorFrame(fast, clamp);
    reference::RecolorFrame(plain, clamp);
    for (std::size_t i = 0; i < values.size(); ++i)
      ASSERT_EQ(fast.Bits()[i], plain.Bits()[i]) << std::hex << values[i] << " clamp " << clamp;
  }
}

// Gives a raster without any figure; the tests then set single pixels in it.
void MakeGray(platform::TBitmap32& raster, int width, int height) {
  raster.SetSize(width, height);
  raster.Clear(kBackgroundGray);
}

// Here right and bottom lie one past the last figure pixel: a figure at (7, 3) alone gives {7, 3,
// 8, 4}. Without a figure the expected box is turned inside out, {width, height, 0, 0}, which
// counts as empty.
struct CropCase {
  const char* name;
  int width, height;
  std::vector<std::pair<int, int>> figure;  // pixels other than gray
  platform::Rect expected;
};

// The four sides may come from different rows. In the case of the widest row, (10, 1) gives the
// top, (2, 3) the left, (37, 3) the right and (12, 5) the bottom, hence {2, 1, 38, 6}.
TEST(ScanCropBox, Cases) {
  const CropCase cases[] = {
      {"single pixel", 20, 10, {{7, 3}}, {7, 3, 8, 4}},
      {"touching all edges", 20, 10, {{0, 4}, {19, 5}, {3, 0}, {4, 9}}, {0, 0, 20, 10}},
      {"top-left corner", 20, 10, {{0, 0}}, {0, 0, 1, 1}},
      {"bottom-right corner", 20, 10, {{19, 9}}, {19, 9, 20, 10}},
      {"widest row is not the first", 40, 6, {{10, 1}, {2, 3}, {37, 3}, {12, 5}}, {2, 1, 38, 6}},
      {"right end found in a later, shorter row", 40, 4, {{1, 0}, {20, 0}, {25, 2}}, {1, 0, 26, 3}},
      {"no figure", 20, 10, {}, {20, 10, 0, 0}},
      {"no pixels at all", 0, 0, {}, {0, 0, 0, 0}},
      {"one column", 1, 30, {{0, 12}}, {0, 12, 1, 13}},
      {"one row, figure beyond a block", 33, 1, {{32, 0}}, {32, 0, 33, 1}},
  };
  for (const CropCase& c : cases) {
    platform::TBitmap32 raster;
    MakeGray(raster, c.width, c.height);
    for (auto [x, y] : c.figure) raster.SetPixelS(x, y, 0xFF102030);
    EXPECT_EQ(ScanCropBox(raster, c.width, c.height), c.expected) << c.name;
    EXPECT_EQ(reference::ScanCropBox(raster, c.width, c.height), c.expected) << c.name;
    // The box of a frame without figure holds no pixel, whatever its size.
    EXPECT_EQ(ScanCropBox(raster, c.width, c.height).Empty(), c.figure.empty()) << c.name;
  }
}

TEST(ScanCropBox, EveryValueButBackgroundGrayIsFigure) {
  // The scan compares all 32 bits: the gray with alpha 0 or 0x7F is figure, as is a blue one step
  // higher.
  for (TColor32 figure : {0xFFADADADu, 0x00000000u, 0x00AAAAAAu, 0xFFAAAAABu, 0x7FAAAAAAu}) {
    platform::TBitmap32 raster;
    MakeGray(raster, 16, 16);
    raster.SetPixelS(9, 11, figure);
    EXPECT_EQ(ScanCropBox(raster, 16, 16), (platform::Rect{9, 11, 10, 12})) << std::hex << figure;
  }
}

// Beyond the raster the scan reads the outer colour, which is figure.
TEST(ScanCropBox, ASizeLargerThanTheRasterReadsTheOuterColour) {
  platform::TBitmap32 raster;
    MakeGray(raster, 4, 4);
  EXPECT_EQ(ScanCropBox(raster, 6, 5), reference::ScanCropBox(raster, 6, 5));
  // Columns 4 and 5 lie outside the 4 x 4 raster, which makes row 0 the top and 6 the right end.
  // Row 4 lies outside from its first pixel on, which gives left 0 and bottom 5.
  EXPECT_EQ(ScanCropBox(raster, 6, 5), (platform::Rect{0, 0, 6, 5}));
}

TEST(ScanCropBox, EqualsThePlainScanOnRandomFigures) {
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    const int width = 1 + static_cast<int>(random() % 70);
    const int height = 1 + static_cast<int>(random() % 20);
    platform::TBitmap32 raster;
    MakeGray(raster, width, height);
    // Zero is possible too, so frames without a figure are among the rounds. Two pixels may also
    // fall on the same place.
    const int figures = static_cast<int>(random() % 6);
    for (int k = 0; k < figures; ++k) {
      // A quarter of the pixels take gray 173, which the scan must treat as figure although the
      // recolouring turns it black like the background.
      const TColor32 value = random() % 4 == 0 ? kGray173 : 0xFF000000u | (random() & 0xFFFFFF);
      raster.SetPixelS(static_cast<int>(random() % width), static_cast<int>(random() % height), value);
    }
    ASSERT_EQ(ScanCropBox(raster, width, height), reference::ScanCropBox(raster, width, height))
        << width << " x " << height << " round " << round;
  }
}

// A raster that stores only its top rows (an image whose data ended early):
// the box is the plain scan's over every pixel as read, the rows below the
// stored ones being figure throughout or not at all.
TEST(ScanCropBox, OfARasterStoringItsTopRowsOnlyIsThePlainScansOfItsPixels) {
  std::mt19937 random(17);
  for (int round = 0; round < 2000; ++round) {
    const int width = 1 + static_cast<int>(random() % 40);
    const int height = 1 + static_cast<int>(random() % 12);
    // Runs from 0 to height inclusive, so that rasters storing nothing and rasters storing every
    // row both occur.
    const int stored = static_cast<int>(random() % static_cast<unsigned>(height + 1));
    // The colour read below the stored rows: black makes all of them figure, the gray makes none
    // of them figure.
    const TColor32 rest = random() % 3 == 0 ? 0xFF000000u : kBackgroundGray;
    platform::TBitmap32 raster;
    raster.SetSizeStoringRows(width, height, stored, rest);
    std::fill_n(raster.StoredBits(), static_cast<std::size_t>(width) * static_cast<std::size_t>(stored), kBackgroundGray);
    // With no stored rows there is no place for a figure, and the modulo in the loop below would
    // divide by zero.
    const int figures = stored == 0 ? 0 : static_cast<int>(random() % 4);
    for (int k = 0; k < figures; ++k)
      raster.StoredBits()[random() % (static_cast<unsigned>(width) * static_cast<unsigned>(stored))] = 0xFF123456u;
    ASSERT_EQ(ScanCropBox(raster, width, height), reference::ScanCropBox(raster, width, height))
        << width << " x " << height << ", " << stored << " stored, round " << round;
    ASSERT_EQ(raster.StoredRows(), stored);  // the scan stored nothing
  }
}

// Frames given as indices: the box and the cut-out must be those of the
// frame's colours through the plain forms above.
void Colours(const formats::IndexedPixels& indexed, platform::TBitmap32& raster) {
  raster.SetSize(indexed.width, indexed.height);
  for (int y = 0; y < indexed.height; ++y)
    for (int x = 0; x < indexed.width; ++x) raster.SetPixelS(x, y, indexed.Colour(x, y));
}

struct PaletteCase {
  const char* name;
  std::vector<std::pair<int, TColor32>> colours;  // the rest of the 256 are figure colours
  int ground;                                     // the index most pixels take
};

// GoogleTest finds this function by its name and prints the parameter through it; otherwise it
// would show the bytes of the struct.
void PrintTo(const PaletteCase& c, std::ostream* out) { *out << c.name; }

// Has no state of its own; it only brings the PaletteCase to the test.
class IndexedFrames : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(IndexedFrames, GiveTheBoxAndCutOutOfTheirColours) {
  const PaletteCase& c = GetParam();
  std::mt19937 random(23);
  formats::IndexedPixels indexed;
  // Gives every index an opaque colour other than the background gray. For the last few indices
  // the product runs past 24 bits, but the OR keeps alpha at 0xFF: index 255 yields 0xFF030500.
  // The case's own colours then replace some of these.
  for (std::size_t i = 0; i < indexed.colours.size(); ++i)
    indexed.colours[i] = 0xFF000000u | static_cast<TColor32>(0x010305 * (i + 1));
  for (auto [index, colour] : c.colours) indexed.colours[static_cast<std::size_t>(index)] = colour;
  for (int round = 0; round < 2000; ++round) {
    // Widths across the scan's blocks of 8 and 32 indices.
    indexed.width = 1 + static_cast<int>(random() % 90);
    indexed.height = 1 + static_cast<int>(random() % 12);
    // Clears the figures of the round before. The buffer is 16 indices longer than the frame, so
    // its size is not the pixel count, and later comparisons use width times height.
    indexed.indices.assign(static_cast<std::size_t>(indexed.width * indexed.height) + 16,
                           static_cast<std::uint8_t>(c.ground));
    const int figures = static_cast<int>(random() % 5);
    for (int k = 0; k < figures; ++k)
      indexed.indices[random() % static_cast<std::size_t>(indexed.width * indexed.height)] =
          static_cast<std::uint8_t>(random() % 256);
    platform::TBitmap32 colours;
    Colours(indexed, colours);
    const platform::Rect box = ScanCropBox(indexed);
    ASSERT_EQ(box, reference::ScanCropBox(colours, indexed.width, indexed.height))
        << indexed.width << " x " << indexed.height << " round " << round;
    // What the look for the steady boxes holds of the frame gives its
    // indices and colours back, into memory that held a larger frame.
    formats::IndexedPixels restored;
    // 0x5A is the ground index of none of the cases, so a pixel that RestoreInto fails to write is
    // very likely to show up in the comparison.
    restored.indices.assign(indexed.indices.size() + 40, 0x5A);
    HeldFrame held(7, indexed, formats::FrameDamage{}, !box.Empty(), box);
    held.RestoreInto(restored);
    ASSERT_EQ(restored.width, indexed.width);
    ASSERT_EQ(restored.height, indexed.height);
    ASSERT_EQ(restored.colours, indexed.colours);
    const std::size_t count = static_cast<std::size_t>(indexed.width * indexed.height);
    ASSERT_TRUE(std::equal(indexed.indices.begin(), indexed.indices.begin() + static_cast<std::ptrdiff_t>(count),
                           restored.indices.begin()))
        << indexed.width << " x " << indexed.height << " round " << round;
    // An empty box has no pixels to cut out, and turned inside out it would even give negative
    // sizes.
    if (box.Empty()) continue;
    for (const bool clamp : {true, false}) {
      platform::TBitmap32 fast, plain;
      CutOutIndices(fast, indexed, box, clamp);
      reference::CutOut(plain, colours, box, clamp);
      ASSERT_EQ(fast.Width(), plain.Width());
      ASSERT_EQ(fast.Height(), plain.Height());
      ASSERT_TRUE(std::equal(fast.Bits(), fast.Bits() + fast.PixelCount(), plain.Bits()))
          << indexed.width << " x " << indexed.height << " round " << round << " clamp " << clamp;
      // Cut out straight into a steady box around it: the cut-out padded
      // afterwards, pixel for pixel.
      const auto grow = [&] { return static_cast<int>(random() % 3); };
      // Left, top and right move outwards by 0 to 2 pixels each, while the bottom stays. The box
      // may leave the frame: {0, 1, 38, 6} grown by 2, 2 and 1 becomes {-2, -1, 39, 6}.
      const platform::Rect placed{box.left - grow(), box.top - grow(), box.right + grow(), box.bottom};
      platform::TBitmap32 padded;
      CutOutIndices(padded, indexed, box, clamp, placed);
      // Pads plain in place, so its comparison with the unpadded cut-out has to come first.
      PadToSteadyBox(plain, box, placed);
      ASSERT_EQ(padded.Width(), plain.Width());
      ASSERT_EQ(padded.Height(), plain.Height());
      ASSERT_TRUE(std::equal(padded.Bits(), padded.Bits() + padded.PixelCount(), plain.Bits()))
          << indexed.width << " x " << indexed.height << " round " << round << " clamp " << clamp;
    }
  }
}

// The palettes differ in how many indices are background gray and where they stand, and the last
// one adds colours the clamp changes. The lambda makes each name part of the test's name, so names
// must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Engine, IndexedFrames,
    ::testing::Values(PaletteCase{"OneGrayIndexFirst", {{0, kBackgroundGray}}, 0},
                      PaletteCase{"OneGrayIndexLate", {{200, kBackgroundGray}, {3, kGray173}}, 200},
                      // Two indices of one gray: either is background.
                      PaletteCase{"TwoGrayIndices", {{0, kBackgroundGray}, {7, kBackgroundGray}}, 7},
                      // Without gray every pixel is figure, gray 173 included.
                      PaletteCase{"NoGrayIndex", {{0, kGray173}}, 0},
                      PaletteCase{"ClampLimitsAndDamage",
                                  {{1, kBackgroundGray}, {2, 0xFF000000}, {3, 0xFFFFFFFF}, {4, 0xFF070707}},
                                  1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
