#include "platform/bitmap32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/errors.h"

namespace platform {
namespace {

struct CountingBitmap {
  TBitmap32 bitmap;
  int changes = 0;
  CountingBitmap() {
    bitmap.SetOnChange([this] { ++changes; });
  }
};

TEST(TBitmap32, StartsEmptyWithTransparentBlackOuterColor) {
  TBitmap32 b;
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.OuterColor(), 0x00000000u);
  EXPECT_EQ(b.PixelS(0, 0), 0x00000000u);
}

TEST(TBitmap32, NegativeSizesBecomeZero) {
  struct Case {
    int width, height, expect_width, expect_height;
  };
  for (const Case c : {Case{-5, 3, 0, 3}, Case{4, -1, 4, 0}, Case{-1, -1, 0, 0},
                       Case{2, 3, 2, 3}}) {
    TBitmap32 b;
    b.SetWidth(c.width);
    b.SetHeight(c.height);
    EXPECT_EQ(b.Width(), c.expect_width) << c.width;
    EXPECT_EQ(b.Height(), c.expect_height) << c.height;
    EXPECT_EQ(b.PixelCount(), static_cast<std::size_t>(c.expect_width * c.expect_height));
  }
}

TEST(TBitmap32, ReadsAndWritesOutsideAreClipped) {
  TBitmap32 b;
  b.SetSize(3, 2);
  b.Clear(0xFF112233);
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {-100000, 5}, {1 << 30, 1}}) {
    b.SetPixelS(x, y, 0xDEADBEEF);
    EXPECT_EQ(b.PixelS(x, y), 0x00000000u) << x << "," << y;
  }
  for (std::size_t i = 0; i < b.PixelCount(); ++i) EXPECT_EQ(b.Bits()[i], 0xFF112233u);
  b.SetPixelS(2, 1, 0x80FF0000);
  EXPECT_EQ(b.PixelS(2, 1), 0x80FF0000u);
  EXPECT_EQ(b.Bits()[5], 0x80FF0000u);
}

TEST(TBitmap32, MemoryIsTopRowFirstWithoutPaddingLittleEndian) {
  TBitmap32 b;
  b.SetSize(3, 2);
  b.SetPixelS(0, 0, 0x01020304);
  b.SetPixelS(1, 0, 0x05060708);
  b.SetPixelS(0, 1, 0xA0B0C0D0);
  unsigned char bytes[24];
  std::memcpy(bytes, b.Bits(), sizeof bytes);
  EXPECT_EQ(bytes[0], 0x04);  // blue first
  EXPECT_EQ(bytes[3], 0x01);  // alpha last
  EXPECT_EQ(bytes[4], 0x08);
  EXPECT_EQ(bytes[12], 0xD0);  // row 1 starts right after 3 pixels
  EXPECT_EQ(b.ScanLine(1), b.Bits() + 3);
}

TEST(TBitmap32, ClearFillsAndNotifiesButEmptyStaysSilent) {
  CountingBitmap empty;
  empty.bitmap.Clear(kBackgroundGray);
  EXPECT_EQ(empty.changes, 0);

  CountingBitmap wide_but_flat;
  wide_but_flat.bitmap.SetWidth(10);  // height still 0
  wide_but_flat.changes = 0;
  wide_but_flat.bitmap.Clear(kBackgroundGray);
  EXPECT_EQ(wide_but_flat.changes, 0);
  EXPECT_EQ(wide_but_flat.bitmap.Width(), 10);

  CountingBitmap c;
  c.bitmap.SetSize(2, 2);
  c.changes = 0;
  c.bitmap.Clear(kBackgroundGray);
  EXPECT_EQ(c.changes, 1);
  EXPECT_EQ(c.bitmap.Width(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(c.bitmap.PixelS(x, y), kBackgroundGray);
}

TEST(TBitmap32, SizeChangeNotifiesOnlyWhenTheSizeChanges) {
  CountingBitmap c;
  c.bitmap.SetSize(4, 4);
  EXPECT_EQ(c.changes, 1);
  c.bitmap.SetSize(4, 4);
  EXPECT_EQ(c.changes, 1);
  c.bitmap.SetWidth(-3);
  EXPECT_EQ(c.changes, 2);
  c.bitmap.SetWidth(0);
  EXPECT_EQ(c.changes, 2);
}

TEST(TBitmap32, CopyRectMovesFullValuesOneToOne) {
  TBitmap32 source;
  source.SetSize(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      source.SetPixelS(x, y, 0x10000000u * static_cast<unsigned>(x) + static_cast<unsigned>(y));
  CountingBitmap dest;
  dest.bitmap.SetSize(2, 2);
  dest.changes = 0;
  dest.bitmap.CopyRect({0, 0, 2, 2}, source, {1, 1, 3, 3});
  EXPECT_EQ(dest.changes, 1);
  EXPECT_EQ(dest.bitmap.PixelS(0, 0), 0x10000001u);
  EXPECT_EQ(dest.bitmap.PixelS(1, 0), 0x20000001u);
  EXPECT_EQ(dest.bitmap.PixelS(0, 1), 0x10000002u);
  EXPECT_EQ(dest.bitmap.PixelS(1, 1), 0x20000002u);
}

TEST(TBitmap32, CopyRectClipsAgainstBothRasters) {
  TBitmap32 source;
  source.SetSize(2, 2);
  source.Clear(0xFF0000FF);
  TBitmap32 dest;
  dest.SetSize(3, 3);
  dest.Clear(0xFF000000);
  // Source rectangle hangs one pixel over the source's left and top edges.
  dest.CopyRect({0, 0, 3, 3}, source, {-1, -1, 2, 2});
  EXPECT_EQ(dest.PixelS(0, 0), 0xFF000000u);
  EXPECT_EQ(dest.PixelS(1, 1), 0xFF0000FFu);
  EXPECT_EQ(dest.PixelS(2, 2), 0xFF0000FFu);
  EXPECT_EQ(dest.PixelS(2, 0), 0xFF000000u);
}

TEST(TBitmap32, CopyIntoARasterWithoutPixelsIsRefused) {
  TBitmap32 source;
  source.SetSize(2, 2);
  for (auto [w, h] : {std::pair{0, 0}, {0, 5}, {5, 0}}) {
    TBitmap32 dest;
    dest.SetWidth(w);
    dest.SetHeight(h);
    try {
      dest.CopyRect({0, 0, w, h}, source, {0, 0, w, h});
      ADD_FAILURE() << "no error for " << w << "x" << h;
    } catch (const EInvalidOperation& e) {
      EXPECT_EQ(e.Message(), "Canvas does not allow drawing");
    }
  }
}

TEST(TBitmap32, RasterBeyondTheLimitGivesTheAllocationErrorAndKeepsItsSize) {
  TBitmap32 b;
  b.SetSize(3, 3);
  try {
    b.SetSize(65535, 65535);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Can't allocate the DIB handle");
  }
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 3);
  // Exactly at the limit is allowed by the rule (not allocated here: 1 GiB);
  // one row more is refused.
  b.SetWidth(1 << 14);
  EXPECT_THROW(b.SetHeight((1 << 14) + 1), Exception);
}

// For a writer of every pixel: the same size rules, limit, error and change
// notice as SetSize; only the pixels are left as they come.
TEST(TBitmap32, SizeForOverwriteFollowsTheSizeRulesWithoutTheFill) {
  CountingBitmap c;
  c.bitmap.SetSizeForOverwrite(5, 3);
  EXPECT_EQ(c.bitmap.Width(), 5);
  EXPECT_EQ(c.bitmap.Height(), 3);
  EXPECT_EQ(c.bitmap.PixelCount(), 15u);
  EXPECT_EQ(c.changes, 1);
  c.bitmap.SetPixelS(4, 2, 0xFF123456);
  c.bitmap.SetSizeForOverwrite(5, 3);  // the same size: nothing happens
  EXPECT_EQ(c.changes, 1);
  EXPECT_EQ(c.bitmap.PixelS(4, 2), 0xFF123456u);
  c.bitmap.SetSizeForOverwrite(-2, 7);
  EXPECT_EQ(c.bitmap.Width(), 0);
  EXPECT_EQ(c.bitmap.PixelCount(), 0u);
  EXPECT_EQ(c.changes, 2);
  EXPECT_THROW(c.bitmap.SetSizeForOverwrite(65535, 65535), Exception);
  EXPECT_EQ(c.bitmap.Height(), 7);
  // SetSize after it still clears.
  c.bitmap.SetSizeForOverwrite(2, 2);
  c.bitmap.SetPixelS(0, 0, 0xFFFFFFFF);
  c.bitmap.SetSize(2, 1);
  EXPECT_EQ(c.bitmap.PixelS(0, 0), 0u);
}

TEST(TBitmap32, AssignTakesSizeAndPixels) {
  TBitmap32 a;
  a.SetSize(2, 1);
  a.SetPixelS(1, 0, 0x12345678);
  CountingBitmap b;
  b.bitmap.Assign(a);
  EXPECT_EQ(b.bitmap.Width(), 2);
  EXPECT_EQ(b.bitmap.PixelS(1, 0), 0x12345678u);
  EXPECT_GE(b.changes, 1);
}

// A raster that stores its top rows only: the others read as the rest
// colour everywhere a pixel is read, and whatever asks for their memory
// gets them filled with it.
TEST(TBitmap32, RowsNotStoredReadAsTheRestColourWhereverTheyAreRead) {
  constexpr TColor32 kRest = 0xFFAAAAAA;
  auto partial = [](TBitmap32& b) {
    b.SetSizeStoringRows(3, 4, 1, kRest);
    for (int x = 0; x < 3; ++x) b.StoredBits()[x] = 0xFF000001u + static_cast<TColor32>(x);
  };
  TBitmap32 b;
  partial(b);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 4);
  EXPECT_EQ(b.PixelCount(), 12u);
  EXPECT_EQ(b.StoredRows(), 1);
  EXPECT_EQ(b.PixelS(2, 0), 0xFF000003u);
  EXPECT_EQ(b.PixelS(1, 3), kRest);
  EXPECT_EQ(b.PixelS(1, 4), 0x00000000u);  // outside: the outer colour still

  // The canvas copy reads the rest; the destination stores all its rows.
  TBitmap32 copy;
  copy.SetSize(2, 2);
  copy.CopyRect(Rect{0, 0, 2, 2}, b, Rect{1, 0, 3, 2});
  EXPECT_EQ(copy.PixelS(0, 0), 0xFF000002u);
  EXPECT_EQ(copy.PixelS(1, 1), kRest);
  EXPECT_EQ(b.StoredRows(), 1);  // reading it stored nothing

  // Assign keeps the other's form.
  TBitmap32 assigned;
  assigned.Assign(b);
  EXPECT_EQ(assigned.StoredRows(), 1);
  EXPECT_EQ(assigned.PixelS(0, 0), 0xFF000001u);
  EXPECT_EQ(assigned.PixelS(0, 2), kRest);

  // A write below the stored rows, the memory and the taken pixels store
  // every row, filled with the rest colour.
  b.SetPixelS(0, 3, 0xFF123456);
  EXPECT_EQ(b.StoredRows(), 4);
  EXPECT_EQ(b.PixelS(0, 3), 0xFF123456u);
  EXPECT_EQ(b.PixelS(1, 3), kRest);
  EXPECT_EQ(b.PixelS(2, 0), 0xFF000003u);
  partial(b);
  EXPECT_EQ(b.ScanLine(2)[1], kRest);
  partial(b);
  const std::unique_ptr<TColor32[]> taken = b.TakePixels();
  EXPECT_EQ(taken[0], 0xFF000001u);
  EXPECT_EQ(taken[11], kRest);

  // Dropping rows makes them rest; a clear gives the memory up.
  partial(b);
  b.KeepStoredRows(0);
  EXPECT_EQ(b.PixelS(0, 0), kRest);
  partial(b);
  b.Clear(0xFF0000FF);
  EXPECT_EQ(b.StoredRows(), 0);
  EXPECT_EQ(b.PixelS(2, 0), 0xFF0000FFu);
  EXPECT_EQ(b.Bits()[11], 0xFF0000FFu);

  // The size rules and limit of SetSize.
  EXPECT_THROW(b.SetSizeStoringRows(65535, 65535, 0, kRest), Exception);
  b.SetSizeStoringRows(-1, 5, 9, kRest);
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.StoredRows(), 5);
}

}  // namespace
}  // namespace platform
