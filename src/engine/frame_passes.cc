#include "engine/frame_passes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The crop scan pixel by pixel, as the conversion's steps give it. The steps
// keep Right and Bottom inclusive, the figure's last column and row; here
// they are right - 1 and bottom - 1, so "x > Right" reads x >= right. Their
// starting box Left = W, Top = H, Right = 0, Bottom = 0 starts right and
// bottom at 0 here, not at 1: the first figure pixel moves both past it all
// the same, and a frame without figure keeps a box that holds no pixel.
Rect ScanPixelByPixel(const platform::TBitmap32& raster, int width, int height) {
  Rect box{width, height, 0, 0};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (raster.PixelS(x, y) == kBackgroundGray) continue;
      if (x < box.left) box.left = x;
      if (x >= box.right) box.right = x + 1;
      if (y < box.top) box.top = y;
      if (y >= box.bottom) box.bottom = y + 1;
    }
  return box;
}

// The crop box row by row: first(y) gives the row's first figure pixel (or
// width), last(y, from) its last one at or after `from` (or from - 1).
// Figure pixels left of the known right edge cannot move it, so the search
// from the right end stops there.
template <class First, class Last>
Rect ScanRows(int width, int height, First first_of, Last last_of) {
  Rect box{width, height, 0, 0};
  for (int y = 0; y < height; ++y) {
    const int first = first_of(y);
    if (first == width) continue;
    const int from = first + 1 > box.right ? first + 1 : box.right;
    const int last = last_of(y, from);
    if (first < box.left) box.left = first;
    if (last >= box.right) box.right = last + 1;
    if (y < box.top) box.top = y;
    box.bottom = y + 1;
  }
  return box;
}

}  // namespace

Rect ScanCropBox(const platform::TBitmap32& raster, int width, int height) {
  // The frame's size is the raster's after the assign; anything else is read
  // the slow way, with the outer colour beyond the raster's edges.
  if (width != raster.Width() || height != raster.Height())
    return ScanPixelByPixel(raster, width, height);
  // Only the stored rows are scanned; the rows below them hold one colour
  // (raster.RestColor()), which is figure in each of its pixels or in none.
  const int stored = raster.StoredRows();
  Rect box = ScanRows(
      width, stored, [&](int y) { return FirstFigure(raster.ScanLine(y), width); },
      [&](int y, int from) { return LastFigure(raster.ScanLine(y), width, from); });
  if (stored < height && width > 0 && raster.RestColor() != kBackgroundGray) {
    box.left = 0;
    box.right = width;
    box.top = std::min(box.top, stored);
    box.bottom = height;
  } else if (box.bottom == 0) {
    box.top = height;  // no figure: the starting box of the whole frame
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

void CutOutRaster(platform::TBitmap32& frame, const platform::TBitmap32& source, const Rect& box,
                  bool clamp) {
  // The steps' width Right - Left + 1 and copy to Right + 1, their Right
  // being inclusive, are the box's own width and right.
  frame.SetWidth(box.Width());
  frame.SetHeight(box.Height());
  const int w = frame.Width();
  const int h = frame.Height();
  frame.CopyRect(Rect{0, 0, w, h}, source, box);
  RecolorFrame(frame, clamp);
}

namespace {

// The background's indices: the one index of the colour where there is just
// one (the usual case), else every index marked in a table.
struct GrayIndices {
  int count = 0;
  std::uint8_t only = 0;
  std::array<bool, 256> is_gray{};
};

GrayIndices FindGrayIndices(const formats::IndexedPixels& source) {
  GrayIndices gray;
  for (int i = 0; i < 256; ++i) {
    if (source.colours[static_cast<std::size_t>(i)] != kBackgroundGray) continue;
    gray.is_gray[static_cast<std::size_t>(i)] = true;
    gray.only = static_cast<std::uint8_t>(i);
    ++gray.count;
  }
  return gray;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
// Indices compared at once: four words, one OR over their differences.
constexpr int kIndexBlock = 32;

// The bits where 8 indices differ from the gray one; byte k of the word is
// index k (memory order is little-endian, see bitmap32.h).
std::uint64_t WordDifference(const std::uint8_t* p, std::uint64_t gray_word) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word ^ gray_word;
}

bool IndexBlockIsGray(const std::uint8_t* p, std::uint64_t gray_word) {
  static_assert(kIndexBlock == 32);
  return (WordDifference(p, gray_word) | WordDifference(p + 8, gray_word) | WordDifference(p + 16, gray_word) |
          WordDifference(p + 24, gray_word)) == 0;
}

// First and last figure index of a row, as FirstFigure and LastFigure do on
// colours, for a single gray index: whole blocks of gray skipped, then the
// figure's byte found in its word by counting zero bits.
int FirstFigureIndex(const std::uint8_t* row, int width, std::uint8_t gray) {
  const std::uint64_t gray_word = kOnes * gray;
  int x = 0;
  while (x + kIndexBlock <= width && IndexBlockIsGray(row + x, gray_word)) x += kIndexBlock;
  for (; x + 8 <= width; x += 8) {
    if (const std::uint64_t difference = WordDifference(row + x, gray_word))
      return x + std::countr_zero(difference) / 8;
  }
  while (x < width && row[x] == gray) ++x;
  return x;
}

int LastFigureIndex(const std::uint8_t* row, int width, int from, std::uint8_t gray) {
  const std::uint64_t gray_word = kOnes * gray;
  int x = width;
  while (x - kIndexBlock >= from && IndexBlockIsGray(row + x - kIndexBlock, gray_word)) x -= kIndexBlock;
  for (; x - 8 >= from; x -= 8) {
    if (const std::uint64_t difference = WordDifference(row + x - 8, gray_word))
      return x - 8 + (63 - std::countl_zero(difference)) / 8;
  }
  while (x > from && row[x - 1] == gray) --x;
  return x - 1;
}

}  // namespace

Rect ScanCropBox(const formats::IndexedPixels& source) {
  const int width = source.width;
  const int height = source.height;
  const GrayIndices gray = FindGrayIndices(source);
  if (width <= 0 || height <= 0) return Rect{width, height, 0, 0};
  if (gray.count == 0) return Rect{0, 0, width, height};  // nothing is background
  if (gray.count == 1)
    return ScanRows(
        width, height, [&](int y) { return FirstFigureIndex(source.Row(y), width, gray.only); },
        [&](int y, int from) { return LastFigureIndex(source.Row(y), width, from, gray.only); });
  // Several indices of the background's colour: each looked up in the table.
  return ScanRows(
      width, height,
      [&](int y) {
        const std::uint8_t* row = source.Row(y);
        int x = 0;
        while (x < width && gray.is_gray[row[x]]) ++x;
        return x;
      },
      [&](int y, int from) {
        const std::uint8_t* row = source.Row(y);
        int x = width;
        while (x > from && gray.is_gray[row[x - 1]]) --x;
        return x - 1;
      });
}

namespace {

// Both passes once per index: the colour each index becomes.
std::array<TColor32, 256> RecoloredIndices(const formats::IndexedPixels& source, bool clamp) {
  std::array<TColor32, 256> recolored;
  for (std::size_t i = 0; i < recolored.size(); ++i) recolored[i] = RecolorPixel(source.colours[i], clamp);
  return recolored;
}

}  // namespace

void CutOutIndices(platform::TBitmap32& frame, const formats::IndexedPixels& source, const Rect& box,
                   bool clamp) {
  const std::array<TColor32, 256> recolored = RecoloredIndices(source, clamp);
  const int width = box.Width();
  const int height = box.Height();
  // Every pixel is written below.
  frame.SetSizeForOverwrite(width, height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = source.Row(box.top + y) + box.left;
    TColor32* out = frame.ScanLine(y);
    for (int x = 0; x < width; ++x) out[x] = recolored[in[x]];
  }
  frame.Changed();
}

void CutOutIndices(platform::TBitmap32& frame, const formats::IndexedPixels& source, const Rect& box,
                   bool clamp, const Rect& placed) {
  const std::array<TColor32, 256> recolored = RecoloredIndices(source, clamp);
  // Locals, not the boxes' fields: the stores below could otherwise be
  // taken to change them.
  const int width = placed.Width();
  const int height = placed.Height();
  const int figure_width = box.Width();
  const int left = box.left - placed.left;
  const int right = left + figure_width;
  const int top = box.top - placed.top;
  const int bottom = top + box.Height();
  const int source_left = box.left;
  // Every pixel is written below.
  frame.SetSizeForOverwrite(width, height);
  for (int y = 0; y < height; ++y) {
    TColor32* out = frame.ScanLine(y);
    if (y < top || y >= bottom) {
      std::fill(out, out + width, kBlack);
      continue;
    }
    const std::uint8_t* in = source.Row(box.top + y - top) + source_left;
    std::fill(out, out + left, kBlack);
    TColor32* figure = out + left;
    for (int x = 0; x < figure_width; ++x) figure[x] = recolored[in[x]];
    std::fill(out + right, out + width, kBlack);
  }
  frame.Changed();
}

}  // namespace engine
