#include "engine/findings/fringe.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
namespace {

int Red(TColor32 p) { return static_cast<int>((p >> 16) & 0xFF); }
int Green(TColor32 p) { return static_cast<int>((p >> 8) & 0xFF); }
int Blue(TColor32 p) { return static_cast<int>(p & 0xFF); }
constexpr int kGray = 170;

struct Fit {
  bool valid = false;
  float coverage = 0;
  float rounding = 0;  // how far the rounding of C can have moved the coverage
  float residual = 0;
  int contrast = 0;  // |F - G| in its largest channel
  // Whether the figure may cover half of the pixel or more: the coverage
  // within the rounding's reach of 1/2 or above it.
  constexpr bool HalfOrMore() const { return coverage + rounding >= 0.5f; }
};

// How well C is the blend a * F + (1 - a) * G: a by projection onto the
// line from G to F, and the largest channel's distance from that point.
Fit FitBlend(TColor32 c, TColor32 f) {
  const int ur = Red(f) - kGray, ug = Green(f) - kGray, ub = Blue(f) - kGray;
  const int contrast = std::max({std::abs(ur), std::abs(ug), std::abs(ub)});
  if (contrast < kMinContrast) return {};
  const int vr = Red(c) - kGray, vg = Green(c) - kGray, vb = Blue(c) - kGray;
  const float a = static_cast<float>(vr * ur + vg * ug + vb * ub) /
                  static_cast<float>(ur * ur + ug * ug + ub * ub);
  if (a <= 0) return {};
  const float residual = std::max({std::abs(static_cast<float>(vr) - a * static_cast<float>(ur)),
                                   std::abs(static_cast<float>(vg) - a * static_cast<float>(ug)),
                                   std::abs(static_cast<float>(vb) - a * static_cast<float>(ub))});
  const float slack = static_cast<float>(kFitSlack) + static_cast<float>(contrast) / 24.0f;
  if (residual > slack) return {};
  // Each channel of C is the blend rounded to a whole number, by less than
  // kRoundingError whichever way it was rounded; through the projection
  // that moves a by at most kRoundingError x (|ur| + |ug| + |ub|) / |F - G|^2.
  const float rounding = static_cast<float>(kRoundingError * (std::abs(ur) + std::abs(ug) + std::abs(ub))) /
                         static_cast<float>(ur * ur + ug * ug + ub * ub);
  return Fit{true, a, rounding, residual, contrast};
}

int LargestChannelDistance(TColor32 p, TColor32 q) {
  return std::max({std::abs(Red(p) - Red(q)), std::abs(Green(p) - Green(q)), std::abs(Blue(p) - Blue(q))});
}

// Everything the search asks of a pixel's colour C and a colour F beside
// it, packed in one word so that a frame's few pairs are kept in a small
// table: the rank of F as the colour C is a blend of (0: C is no blend of
// F with a share below 1), and two answers of yes or no.
//
// Of several fitting colours the one farthest from the gray wins, and of
// those as far the one C lies closest to the line of; the rank orders them
// so in one comparison of integers: the contrast above, and below it the
// residual's bits reversed (a float of zero or more orders as its bits do).
using PairFit = std::uint64_t;
constexpr PairFit kRankMask = (PairFit{1} << 40) - 1;
constexpr PairFit kClose = PairFit{1} << 40;  // C within kFitSlack of F in every channel
constexpr PairFit kShows = PairFit{1} << 41;  // the blend reads as F: half or more, within kVisibleTint
constexpr PairFit kKnown = PairFit{1} << 42;  // worked out (a table's empty entry is 0)
// The rank of a colour of a pixel deeper than 2, which cannot be a blend:
// above every other, and among them by the residual alone.
constexpr std::uint64_t kInsideRank = std::uint64_t{1} << 40;
constexpr std::uint64_t kResidualRank = 0xFFFFFFFFu;

PairFit FitPair(TColor32 c, TColor32 f) {
  PairFit pair = kKnown;
  const int distance = LargestChannelDistance(c, f);
  if (distance <= kFitSlack) pair |= kClose;
  const Fit fit = FitBlend(c, f);
  // A fit with a at 1 or beyond (C as strong as F or stronger) tells
  // nothing.
  if (!fit.valid || fit.coverage >= 1) return pair;
  pair |= static_cast<PairFit>(fit.contrast) << 32 | (0xFFFFFFFFu - std::bit_cast<std::uint32_t>(fit.residual));
  if (fit.HalfOrMore() && distance <= kVisibleTint) pair |= kShows;
  return pair;
}

// FitPair depends on the two colours alone, and a frame's fringe asks for
// the same few pairs again and again (a figure has few colours): the
// answers are kept, one per slot of a table, the last pair wins its slot.
class PairCache {
 public:
  PairFit Get(TColor32 c, TColor32 f) {
    const std::uint32_t hash = (c * 0x9E3779B1u) ^ (f * 0x85EBCA77u);
    Entry& e = entries_[(hash ^ (hash >> 15)) & (kSize - 1)];
    if (e.pair == 0 || e.c != c || e.f != f) e = Entry{c, f, FitPair(c, f)};
    return e.pair;
  }

 private:
  static constexpr std::size_t kSize = 1 << 13;
  struct Entry {
    TColor32 c = 0, f = 0;
    PairFit pair = 0;
  };
  std::array<Entry, kSize> entries_{};
};

PairCache& PairsOfThread() {
  thread_local PairCache cache;
  return cache;
}

// The search goes over the box in bands of rows, so that its masks stay a
// few bits a pixel of one band however large a frame is. A band's masks
// reach kRowMargin rows beyond it: a pixel's fringe depends on the depths
// two steps around it, each depth on the pixels two steps around that, and
// the pixels of depth 1 in the rows just beyond the band decide which of
// its pixels of depth 2 are looked at. Across, outside the box is only
// background or nothing, and the masks reach kColumnMargin columns beyond
// it on either side: the depths read around a pixel of the box lie two
// columns beyond it at most, and each depth tells from the background one
// column farther.
constexpr int kRowMargin = 5;
constexpr int kColumnMargin = 8;
constexpr int kBandRows = 256;
constexpr int kWordBits = 64;

// The 5 x 5 pixels around a pixel, as bits 0 to 24 row by row from the top
// left: the ring one step around it, and the ring two steps around it. Bit
// order within a ring is the order the search looks at its pixels in.
constexpr std::uint32_t RingBits(int ring) {
  std::uint32_t bits = 0;
  for (int p = 0; p < 25; ++p) {
    // std::abs is no constant expression with every compiler.
    const int dx = p % 5 - 2, dy = p / 5 - 2;
    const int steps = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    if (steps == ring) bits |= std::uint32_t{1} << p;
  }
  return bits;
}
constexpr std::uint32_t kRing1 = RingBits(1);
constexpr std::uint32_t kRing2 = RingBits(2);

// Sets bits `from` to `to` - 1 of a row.
void SetBits(std::uint64_t* row, int from, int to) {
  for (int word = from / kWordBits; word * kWordBits < to; ++word) {
    const int lo = std::max(from - word * kWordBits, 0), hi = std::min(to - word * kWordBits, kWordBits);
    const std::uint64_t upper = hi == kWordBits ? ~std::uint64_t{0} : (std::uint64_t{1} << hi) - 1;
    row[word] |= upper & ~((std::uint64_t{1} << lo) - 1);
  }
}

// `words` words of bits from 0 or 1 bytes, eight bytes at a time (the
// multiplication gathers the low bit of each byte into the top byte).
constexpr std::uint64_t kGatherLowBits = 0x0102040810204080ull;
void PackBytes(const std::uint8_t* bytes, int words, std::uint64_t* out) {
  for (int w = 0; w < words; ++w) {
    std::uint64_t word = 0;
    for (int k = 0; k < 8; ++k) {
      std::uint64_t eight;
      std::memcpy(&eight, bytes + (w * 8 + k) * 8, 8);
      word |= ((eight * kGatherLowBits) >> 56) << (8 * k);
    }
    out[w] = word;
  }
}

// Clears the bits from `count` on in the last word that holds bits before
// it.
void ClearBeyond(std::uint64_t* bits, int count) {
  if (count % kWordBits != 0) bits[count / kWordBits] &= (std::uint64_t{1} << (count % kWordBits)) - 1;
}

// The search's masks, kept from frame to frame so that a run of frames
// allocates them once.
struct Scratch {
  std::vector<std::uint8_t> bytes;  // one row's figure mask as bytes
  // One bit a pixel, row after row: the background, the figure, depth 1
  // (figure with background among its eight neighbours), depth 2 (figure
  // with depth 1 among them), deeper than 1, deeper than 2, and the pixels
  // of depth 1 found fringe.
  std::vector<std::uint64_t> background, figure, first, second, beyond_first, inside, fringe_first;
  std::vector<std::uint64_t> across;  // the rows' spreads along each row
  std::vector<std::uint64_t> packed;  // one row's figure bits from the box's first column
  std::vector<FringePixel> first_found;
};

Scratch& ScratchOfThread() {
  thread_local Scratch s;
  return s;
}

// Counts the fringe without keeping it: on a hostile frame of millions of
// fringe pixels a list would take far more memory than the frame itself.
struct FringeCount {
  long long count = 0;
};

// The frame's outline (its pixels beside the background) and how many of
// them are fringe, band by band: the frame's fringe stands only where
// enough of its outline is (fringe.h).
struct OutlineTally {
  long long outline = 0;
  long long fringe = 0;
  bool HasFringe() const { return fringe > 0 && fringe * kOutlineShare >= outline; }
};
template <class Out>
constexpr bool kKeepsPixels = !std::is_same_v<Out, FringeCount>;

// The crop box by its last column and row, which the search walks up to and
// including.
struct InclusiveBox {
  explicit InclusiveBox(const Rect& box) : Left(box.left), Top(box.top), Right(box.right - 1), Bottom(box.bottom - 1) {}
  int Left, Top, Right, Bottom;
};

// The masks of the box's rows `from` to `to` and their margin, and the
// search over them. Pixels reads a pixel and tells the figure; it is the
// frame in either form.
template <class Pixels>
class FringeSearch {
 public:
  using Key = typename Pixels::Key;

  FringeSearch(const Pixels& pixels, int width, int height, const InclusiveBox& box, int from, int to)
      : pixels_(pixels), box_(box), from_(from), to_(to), s_(ScratchOfThread()) {
    left_ = box.Left - kColumnMargin;
    top_ = from - kRowMargin;
    const int count = box.Right - box.Left + 1;
    const int box_words = (count + kWordBits - 1) / kWordBits;
    stride_ = (count + 2 * kColumnMargin + kWordBits - 1) / kWordBits;
    rows_ = to - from + 1 + 2 * kRowMargin;
    const std::size_t size = static_cast<std::size_t>(stride_) * static_cast<std::size_t>(rows_);
    // Each plane is written where it is read: whole rows, or the box's rows
    // and rows of zeros around them.
    for (auto* plane : {&s_.background, &s_.figure, &s_.first, &s_.second, &s_.beyond_first, &s_.inside,
                        &s_.fringe_first, &s_.across})
      plane->resize(size + 1);
    s_.bytes.resize(static_cast<std::size_t>(box_words) * kWordBits);
    s_.packed.resize(static_cast<std::size_t>(box_words));
    first_row_ = std::max(box.Top, top_) - top_;
    last_row_ = std::min(box.Bottom, top_ + rows_ - 1) - top_;
    for (auto* plane : {&s_.figure, &s_.first, &s_.beyond_first, &s_.inside}) {
      ZeroRows(*plane, 0, first_row_ - 1);
      ZeroRows(*plane, last_row_ + 1, rows_ - 1);
    }
    // Where each pixel of the 5 x 5 around a pixel lies in the frame's
    // pixels from it: rows lie back to back, `width` pixels each.
    for (int p = 0; p < 25; ++p)
      offsets_[static_cast<std::size_t>(p)] = static_cast<std::ptrdiff_t>(p / 5 - 2) * width + (p % 5 - 2);
    // Within the frame and outside the box every pixel is background gray
    // (the box holds all the others); beyond the frame nothing is known.
    const int frame_from = std::max(0, -left_), frame_to = std::min(stride_ * kWordBits, width - left_);
    for (int my = 0; my < rows_; ++my) {
      const int y = top_ + my;
      std::uint64_t* background = Row(s_.background, my);
      std::fill(background, background + stride_, std::uint64_t{0});
      if (y < 0 || y >= height) continue;
      SetBits(background, frame_from, frame_to);
      if (y < box.Top || y > box.Bottom) continue;
      // The box's bits begin kColumnMargin bits into the row.
      std::uint64_t* figure = Row(s_.figure, my);
      pixels_.FigureBits(y, box.Left, box.Right, s_.packed.data(), s_.bytes.data());
      std::uint64_t before = 0;  // the bits of the word before that move into this one
      for (int w = 0; w < stride_; ++w) {
        const std::uint64_t word = w < box_words ? s_.packed[static_cast<std::size_t>(w)] : 0;
        figure[w] = word << kColumnMargin | before;
        before = word >> (kWordBits - kColumnMargin);
        background[w] &= ~figure[w];
      }
    }
    // Depth 1: figure with background among its eight neighbours; depth 2:
    // figure with depth 1 among them. Only the box's rows hold figure.
    SpreadInto(s_.background, s_.first, /*without=*/nullptr);
    SpreadInto(s_.first, s_.second, &s_.first);
    for (int my = first_row_; my <= last_row_; ++my) {
      const std::uint64_t* figure = Row(s_.figure, my);
      const std::uint64_t* first = Row(s_.first, my);
      const std::uint64_t* second = Row(s_.second, my);
      std::uint64_t* beyond_first = Row(s_.beyond_first, my);
      std::uint64_t* inside = Row(s_.inside, my);
      for (int w = 0; w < stride_; ++w) {
        beyond_first[w] = figure[w] & ~first[w];
        inside[w] = beyond_first[w] & ~second[w];
      }
    }
  }

  // Adds the band's fringe pixels to `fringe` (a vector, or a count), in
  // row order.
  template <class Out>
  void Find(Out& fringe, OutlineTally& tally) {
    // Depth 1 first, in the band and a row beyond it on either side, since
    // a pixel of depth 2 is fringe only beside a fringe pixel of depth 1:
    // only the pixels of depth 2 around those are looked at. Then both are
    // merged in row order.
    std::vector<FringePixel>& first = s_.first_found;
    first.clear();
    long long found = 0;
    const int from_row = std::max(box_.Top, from_ - 1) - top_, to_row = std::min(box_.Bottom, to_ + 1) - top_;
    ZeroRows(s_.fringe_first, from_row - 1, to_row + 1);
    for (int my = from_row; my <= to_row; ++my) {
      const bool in_band = my + top_ >= from_ && my + top_ <= to_;
      const std::uint64_t* candidates = Row(s_.first, my);
      std::uint64_t* fringe_row = Row(s_.fringe_first, my);
      for (int w = 0; w < stride_; ++w) {
        if (in_band) tally.outline += std::popcount(candidates[w]);
        for (std::uint64_t bits = candidates[w]; bits != 0; bits &= bits - 1) {
          const int mx = w * kWordBits + std::countr_zero(bits);
          FringePixel p;
          if (!Classify<kKeepsPixels<Out>>(mx, my, 1, p)) continue;
          fringe_row[w] |= std::uint64_t{1} << (mx % kWordBits);
          if (!in_band) continue;
          ++tally.fringe;
          if constexpr (kKeepsPixels<Out>)
            first.push_back(p);
          else
            ++found;
        }
      }
    }
    // The pixels of depth 2 beside a fringe pixel of depth 1, row by row.
    std::size_t next = 0;
    for (int my = std::max(box_.Top, from_) - top_; my <= std::min(box_.Bottom, to_) - top_; ++my) {
      std::uint64_t* spread = Row(s_.across, 0);
      const std::uint64_t* above = Row(s_.fringe_first, my - 1);
      const std::uint64_t* here = Row(s_.fringe_first, my);
      const std::uint64_t* below = Row(s_.fringe_first, my + 1);
      for (int w = 0; w < stride_; ++w) spread[w] = above[w] | here[w] | below[w];
      const std::uint64_t* second = Row(s_.second, my);
      for (int w = 0; w < stride_; ++w) {
        const std::uint64_t left = w > 0 ? spread[w - 1] >> 63 : 0;
        const std::uint64_t right = w + 1 < stride_ ? spread[w + 1] << 63 : 0;
        std::uint64_t bits = (spread[w] | spread[w] << 1 | spread[w] >> 1 | left | right) & second[w];
        for (; bits != 0; bits &= bits - 1) {
          const int mx = w * kWordBits + std::countr_zero(bits);
          FringePixel p;
          if (!Classify<kKeepsPixels<Out>>(mx, my, 2, p)) continue;
          if constexpr (kKeepsPixels<Out>) {
            while (next < first.size() && (first[next].y < p.y || (first[next].y == p.y && first[next].x < p.x)))
              fringe.push_back(first[next++]);
            fringe.push_back(p);
          } else {
            ++found;
          }
        }
      }
    }
    if constexpr (kKeepsPixels<Out>)
      while (next < first.size()) fringe.push_back(first[next++]);
    else
      fringe.count += found;
  }

 private:
  std::uint64_t* Row(std::vector<std::uint64_t>& plane, int my) const {
    return plane.data() + static_cast<std::size_t>(my) * static_cast<std::size_t>(stride_);
  }
  const std::uint64_t* Row(const std::vector<std::uint64_t>& plane, int my) const {
    return plane.data() + static_cast<std::size_t>(my) * static_cast<std::size_t>(stride_);
  }

  void ZeroRows(std::vector<std::uint64_t>& plane, int from, int to) const {
    if (from <= to) std::fill(Row(plane, from), Row(plane, to) + stride_, std::uint64_t{0});
  }

  // into = the 3 x 3 spread of `from` (1 where any of the nine is 1) on the
  // figure, less `without` when given; on the box's rows, the others stay 0.
  // The spread along each row is made once, then three rows of it are
  // joined.
  void SpreadInto(const std::vector<std::uint64_t>& from, std::vector<std::uint64_t>& into,
                  const std::vector<std::uint64_t>* without) {
    const int spread_from = std::max(first_row_ - 1, 0), spread_to = std::min(last_row_ + 1, rows_ - 1);
    for (int my = spread_from; my <= spread_to; ++my) {
      const std::uint64_t* in = Row(from, my);
      std::uint64_t* out = Row(s_.across, my);
      std::uint64_t before = 0;  // the word before, shifted out at its top
      for (int w = 0; w + 1 < stride_; ++w) {
        out[w] = in[w] | in[w] << 1 | in[w] >> 1 | before | in[w + 1] << 63;
        before = in[w] >> 63;
      }
      const int last = stride_ - 1;
      out[last] = in[last] | in[last] << 1 | in[last] >> 1 | before;
    }
    for (int my = first_row_; my <= last_row_; ++my) {
      std::uint64_t* out = Row(into, my);
      const std::uint64_t* figure = Row(s_.figure, my);
      const std::uint64_t* above = Row(s_.across, std::max(my - 1, spread_from));
      const std::uint64_t* here = Row(s_.across, my);
      const std::uint64_t* below = Row(s_.across, std::min(my + 1, spread_to));
      const std::uint64_t* less = without != nullptr ? Row(*without, my) : nullptr;
      for (int w = 0; w < stride_; ++w) {
        const std::uint64_t spread = (above[w] | here[w] | below[w]) & figure[w];
        out[w] = less != nullptr ? spread & ~less[w] : spread;
      }
    }
  }

  // The bits of a plane in the 5 x 5 pixels around map pixel (mx, my). A
  // row's bits lie in its words from the lowest up, so in memory byte by
  // byte: the eight bytes from the one that holds a column's bit hold the
  // four bits after it too (the last row is followed by a word of room).
  std::uint32_t Around(const std::vector<std::uint64_t>& plane, int mx, int my) const {
    const int column = mx - 2;
    const auto* bytes = reinterpret_cast<const unsigned char*>(Row(plane, my - 2)) + column / 8;
    const int shift = column % 8;
    const std::size_t row_bytes = static_cast<std::size_t>(stride_) * sizeof(std::uint64_t);
    std::uint32_t bits = 0;
    for (int r = 0; r < 5; ++r, bytes += row_bytes) {
      std::uint64_t eight;
      std::memcpy(&eight, bytes, sizeof eight);
      bits |= static_cast<std::uint32_t>((eight >> shift) & 31u) << (5 * r);
    }
    return bits;
  }

  // Whether the map pixel (mx, my), of the given depth, is fringe; if so
  // (and `keep`) its estimate in `out`.
  //
  // Its figure colour F is looked for among the pixels up to two steps away
  // that lie farther from the background than itself; on a part too thin
  // to have an inside, among the pixels around it. A pixel more than two
  // steps from the background is figure, never a blend: of the colours it
  // is a blend of, one of such a pixel wins, and of several of those the
  // one it lies closest to the line of (two colours of a figure may lie
  // almost on one line from the gray, a dark body beside black legs; the
  // stronger would make a pixel the body covers mostly look covered less
  // than half). Without one, the one farthest from the gray wins: a blend
  // of a blend lies on the same line, and only the figure's own colour ends
  // it.
  template <bool keep>
  bool Classify(int mx, int my, int depth, FringePixel& out) const {
    const int x = mx + left_, y = my + top_;
    const Key key = pixels_.KeyAt(x, y);
    if (!pixels_.MayBeFringe(key)) return false;
    // Only pixels of the figure are read around it, all within the frame.
    const Key* here = pixels_.Row(y) + x;
    auto at = [&](int p) { return here[offsets_[static_cast<std::size_t>(p)]]; };
    const auto pairs = pixels_.PairsOf(key);
    const std::uint32_t deeper = Around(depth == 1 ? s_.beyond_first : s_.inside, mx, my);
    // The pixels around it deeper than 2, which cannot be blends.
    const std::uint32_t inner = depth == 1 ? Around(s_.inside, mx, my) : deeper;
    PairFit best = 0;
    std::uint64_t best_rank = 0;
    Key best_key = key;
    auto take = [&](PairFit pair, Key q, bool inside) {
      const std::uint64_t fit = pair & kRankMask;
      const std::uint64_t rank = fit == 0 ? 0 : inside ? (kInsideRank | (fit & kResidualRank)) : fit;
      const bool better = rank > best_rank;
      best = better ? pair : best;
      best_rank = better ? rank : best_rank;
      best_key = better ? q : best_key;
    };
    // Neighbours often share a colour: where a pair costs more than a look
    // in a table, each is tried once in a row, and again where it lies
    // inside and the one before did not. (Two keys of one colour give one
    // rank, which cannot change the best twice.)
    Key last = key;
    bool last_inside = false;
    auto repeated = [&](Key q, bool inside) {
      if constexpr (!Pixels::kPairsInTable) {
        if (q == last && (last_inside || !inside)) return true;
        last = q;
        last_inside = inside;
      }
      return false;
    };
    auto inside_at = [&](int p) { return ((inner >> p) & 1u) != 0; };
    // One step around it: a pixel of the colour of one just inside it
    // belongs to that part of the figure (the usual case along a hard edge,
    // told at once), and the colours just inside are the first it may be a
    // blend of.
    for (std::uint32_t bits = deeper & kRing1; bits != 0; bits &= bits - 1) {
      const int p = std::countr_zero(bits);
      const Key q = at(p);
      if (q == key) return false;
      if (repeated(q, inside_at(p))) continue;
      const PairFit pair = pairs.Get(q);
      if ((pair & kClose) != 0) return false;
      take(pair, q, inside_at(p));
    }
    // Two steps around it, farther in.
    for (std::uint32_t bits = deeper & kRing2; bits != 0; bits &= bits - 1) {
      const int p = std::countr_zero(bits);
      const Key q = at(p);
      if (!repeated(q, inside_at(p))) take(pairs.Get(q), q, inside_at(p));
    }
    // A part too thin to have an inside: the colours around it.
    if (best == 0) {
      auto consider = [&](Key q) {
        if (!repeated(q, false)) take(pairs.Get(q), q, false);
      };
      const std::uint32_t figure = Around(s_.figure, mx, my);
      for (std::uint32_t bits = figure & kRing1; bits != 0; bits &= bits - 1) consider(at(std::countr_zero(bits)));
      for (std::uint32_t bits = figure & kRing2; bits != 0; bits &= bits - 1) consider(at(std::countr_zero(bits)));
    }
    // No colour it is a blend of, or a blend that reads as its colour.
    if (best == 0 || (best & kShows) != 0) return false;
    if constexpr (keep) {
      const TColor32 c = pixels_.ColourOf(key), f = pixels_.ColourOf(best_key);
      const Fit fit = FitBlend(c, f);
      out = FringePixel{x, y, fit.coverage, c, f, fit.rounding};
    }
    return true;
  }

  const Pixels& pixels_;
  InclusiveBox box_;
  int from_ = 0, to_ = 0;
  Scratch& s_;
  int left_ = 0, top_ = 0, stride_ = 0, rows_ = 0;
  int first_row_ = 0, last_row_ = -1;  // the map rows of the box
  std::array<std::ptrdiff_t, 25> offsets_{};
};

// The frame in either form: a pixel's key, a row's figure mask (1 where the
// pixel is neither gray) from left to right, inclusive. A pixel is named by
// a key: its colour, or its index, which ColourOf turns into the colour;
// PairsOf gives the pairs of one key with others; MayBeFringe false tells
// at once that a pixel of that key is never fringe.
struct RasterPixels {
  using Key = TColor32;
  static constexpr bool kPairsInTable = false;  // in a cache of hashed pairs
  const platform::TBitmap32& raster;
  PairCache& cache = PairsOfThread();
  struct Pairs {
    PairCache& cache;
    TColor32 c;
    PairFit Get(TColor32 f) const { return cache.Get(c, f); }
  };
  const TColor32* Row(int y) const { return raster.ScanLine(y); }
  TColor32 KeyAt(int x, int y) const { return raster.ScanLine(y)[x]; }
  static TColor32 ColourOf(TColor32 key) { return key; }
  Pairs PairsOf(TColor32 c) const { return Pairs{cache, c}; }
  static bool MayBeFringe(TColor32) { return true; }
  // The row's figure mask (1 where the pixel is neither gray) from `left`
  // to `right` inclusive, as bits into whole words of `out`, 0 beyond the
  // row; `bytes` is room for the words' bits as bytes.
  void FigureBits(int y, int left, int right, std::uint64_t* out, std::uint8_t* __restrict bytes) const {
    const TColor32* __restrict row = raster.ScanLine(y) + left;
    const int count = right - left + 1;
    for (int k = 0; k < count; ++k) bytes[k] = static_cast<std::uint8_t>(!IsBackgroundGray(row[k]));
    PackBytes(bytes, (count + kWordBits - 1) / kWordBits, out);
    ClearBeyond(out, count);
  }
};

// What a colour table tells of the fringe, worked out once for a table and
// kept while the frames keep it (a GIF's frames mostly share one): the pair
// of each two indices, and whether a pixel of an index can be fringe at
// all. Both depend on the table's colours alone, so a frame with another
// table starts afresh.
class TableFits {
 public:
  // Readies the cache for the table; false when no index of it can be
  // fringe, and so no frame with it has any.
  bool Use(const std::array<TColor32, 256>& colours, const std::array<bool, 256>& background) {
    if (!ready_ || colours != colours_) {
      ready_ = true;
      colours_ = colours;
      // The rows of the pairs' table are emptied as they are first asked
      // for: a table of a frame or two costs only the rows it uses.
      if (++generation_ == 0) {
        row_generation_.fill(0);
        generation_ = 1;
      }
      may_be_fringe_.fill(kUnknown);
      // The colours a figure pixel can be fitted to, each once: the
      // non-background colours of the table.
      figure_keys_.clear();
      std::array<bool, 256> seen{};
      for (std::size_t j = 0; j < 256; ++j) {
        if (background[j]) continue;
        bool repeated = false;
        for (std::uint8_t k : figure_keys_) repeated = repeated || colours[k] == colours[j];
        if (!repeated) figure_keys_.push_back(static_cast<std::uint8_t>(j));
        seen[j] = true;
      }
      any_ = false;
      for (std::size_t i = 0; i < 256 && !any_; ++i) any_ = seen[i] && MayBeFringe(static_cast<std::uint8_t>(i));
    }
    return any_;
  }
  // The pairs of index c with every index, worked out as they are asked for.
  struct Pairs {
    PairFit* row;
    const TColor32* colours;
    TColor32 c;
    PairFit Get(std::uint8_t f) const {
      PairFit& pair = row[f];
      if (pair == 0) pair = FitPair(c, colours[f]);
      return pair;
    }
  };
  Pairs PairsOf(std::uint8_t c) {
    PairFit* row = pairs_.data() + static_cast<std::size_t>(c) * 256;
    if (row_generation_[c] != generation_) {
      std::fill(row, row + 256, PairFit{0});
      row_generation_[c] = generation_;
    }
    return Pairs{row, colours_.data(), colours_[c]};
  }
  // Whether some colour of the table (not the background's) fits the
  // index's colour with a share below 1: the search considers no other
  // figure colour, so without one a pixel of this index is never fringe.
  bool MayBeFringe(std::uint8_t c) {
    if (may_be_fringe_[c] == kUnknown) {
      const Pairs pairs = PairsOf(c);
      bool may = false;
      for (std::size_t k = 0; k < figure_keys_.size() && !may; ++k) may = (pairs.Get(figure_keys_[k]) & kRankMask) != 0;
      may_be_fringe_[c] = may ? 1 : 0;
    }
    return may_be_fringe_[c] == 1;
  }

 private:
  static constexpr std::int8_t kUnknown = -1;
  bool ready_ = false;
  bool any_ = false;
  std::array<TColor32, 256> colours_{};
  std::vector<PairFit> pairs_ = std::vector<PairFit>(256 * 256);
  std::uint32_t generation_ = 0;
  std::array<std::uint32_t, 256> row_generation_{};  // the generation each row of pairs_ was emptied in
  std::array<std::int8_t, 256> may_be_fringe_{};
  std::vector<std::uint8_t> figure_keys_;
};

TableFits& TableFitsOfThread() {
  thread_local TableFits fits;
  return fits;
}

struct IndexedPixelsView {
  using Key = std::uint8_t;
  static constexpr bool kPairsInTable = true;
  const formats::IndexedPixels& source;
  TableFits& fits = TableFitsOfThread();
  bool any_fringe = false;  // whether any index of the table can be fringe
  std::array<bool, 256> background{};
  // The background's indices where there are at most two (one for each
  // gray, the usual case): then a row's mask is two comparisons a byte,
  // which run on whole vectors, instead of a look-up.
  int gray_count = 0;
  std::uint8_t gray[2] = {0, 0};
  explicit IndexedPixelsView(const formats::IndexedPixels& s) : source(s) {
    for (std::size_t i = 0; i < background.size(); ++i) {
      background[i] = IsBackgroundGray(s.colours[i]);
      if (background[i] && gray_count < 3) {
        if (gray_count < 2) gray[gray_count] = static_cast<std::uint8_t>(i);
        ++gray_count;
      }
    }
    any_fringe = fits.Use(s.colours, background);
  }
  const std::uint8_t* Row(int y) const { return source.Row(y); }
  std::uint8_t KeyAt(int x, int y) const { return source.Row(y)[x]; }
  TColor32 ColourOf(std::uint8_t key) const { return source.colours[key]; }
  TableFits::Pairs PairsOf(std::uint8_t c) const { return fits.PairsOf(c); }
  bool MayBeFringe(std::uint8_t key) const { return fits.MayBeFringe(key); }
  void FigureBits(int y, int left, int right, std::uint64_t* out, std::uint8_t* __restrict bytes) const {
    const std::uint8_t* row = source.Row(y) + left;
    const int count = right - left + 1;
    const int words = (count + kWordBits - 1) / kWordBits;
    if (gray_count == 0) {
      std::fill(out, out + words, ~std::uint64_t{0});
    } else if (gray_count <= 2) {
      // With one gray index, both comparisons are with it.
      const std::uint8_t a = gray[0], b = gray_count == 2 ? gray[1] : gray[0];
#if defined(__SSE2__)
      // Sixteen pixels at a time, each byte compared with both grays; the
      // row's last few pixels are read into a block of their own.
      const __m128i gray_a = _mm_set1_epi8(static_cast<char>(a)), gray_b = _mm_set1_epi8(static_cast<char>(b));
      auto figure_of = [&](__m128i sixteen) {
        const __m128i gray = _mm_or_si128(_mm_cmpeq_epi8(sixteen, gray_a), _mm_cmpeq_epi8(sixteen, gray_b));
        return static_cast<std::uint64_t>(~_mm_movemask_epi8(gray) & 0xFFFF);
      };
      for (int w = 0; w < words; ++w) {
        std::uint64_t word = 0;
        for (int k = 0; k < 4; ++k) {
          const int at = w * kWordBits + k * 16;
          if (at >= count) break;
          __m128i sixteen;
          if (at + 16 <= count) {
            sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
          } else {
            alignas(16) std::uint8_t rest[16] = {};
            std::memcpy(rest, row + at, static_cast<std::size_t>(count - at));
            sixteen = _mm_load_si128(reinterpret_cast<const __m128i*>(rest));
          }
          word |= figure_of(sixteen) << (16 * k);
        }
        out[w] = word;
      }
#else
      for (int k = 0; k < count; ++k) bytes[k] = static_cast<std::uint8_t>((row[k] != a) & (row[k] != b));
      PackBytes(bytes, words, out);
#endif
    } else {
      const bool* __restrict table = background.data();
      for (int k = 0; k < count; ++k) bytes[k] = static_cast<std::uint8_t>(!table[row[k]]);
      PackBytes(bytes, words, out);
    }
    ClearBeyond(out, count);
  }
};

bool HoldsFigure(const Rect& box, int width, int height) {
  return !box.Empty() && box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height;
}

template <class Pixels, class Out>
void FindInBands(const Pixels& pixels, int width, int height, const Rect& rect, Out& fringe) {
  if (!HoldsFigure(rect, width, height)) return;
  const InclusiveBox box(rect);
  OutlineTally tally;
  for (int from = box.Top; from <= box.Bottom; from += kBandRows)
    FringeSearch<Pixels>(pixels, width, height, box, from, std::min(from + kBandRows - 1, box.Bottom))
        .Find(fringe, tally);
  // A few blends along an outline that is otherwise hard-edged are texture
  // that happens to lie between a colour and the gray, not a fringe.
  if (!tally.HasFringe()) {
    if constexpr (kKeepsPixels<Out>)
      fringe.clear();
    else
      fringe.count = 0;
  }
}

template <class Out>
void FindIndexed(const formats::IndexedPixels& source, const Rect& box, Out& fringe) {
  const IndexedPixelsView pixels(source);
  // A table none of whose colours can be a blend leaves no fringe: no look
  // at the pixels at all.
  if (pixels.any_fringe) FindInBands(pixels, source.width, source.height, box, fringe);
}

}  // namespace

std::vector<FringePixel> FindFringe(const platform::TBitmap32& source, const Rect& box) {
  std::vector<FringePixel> fringe;
  FindInBands(RasterPixels{source}, source.Width(), source.Height(), box, fringe);
  return fringe;
}

std::vector<FringePixel> FindFringe(const formats::IndexedPixels& source, const Rect& box) {
  std::vector<FringePixel> fringe;
  FindIndexed(source, box, fringe);
  return fringe;
}

long long CountFringe(const platform::TBitmap32& source, const Rect& box) {
  FringeCount fringe;
  FindInBands(RasterPixels{source}, source.Width(), source.Height(), box, fringe);
  return fringe.count;
}

long long CountFringe(const formats::IndexedPixels& source, const Rect& box) {
  FringeCount fringe;
  FindIndexed(source, box, fringe);
  return fringe.count;
}

}  // namespace engine
