#include "engine/findings/fringe.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace engine {
namespace {

// Depth of a pixel in the map below: how far (in steps of the eight
// neighbours) the nearest background pixel lies, up to kInside.
constexpr std::uint8_t kBackground = 0;
constexpr std::uint8_t kInside = 3;  // three or more: inside the figure
constexpr std::uint8_t kBeyondFrame = 255;
// The search goes over the box in bands of rows, so that its masks stay a
// few bytes a pixel of one band however large a frame is. The map of a band
// reaches kMargin columns beyond the box and kRowMargin rows beyond the band:
// a pixel's fringe depends on the depths two steps around it, and each
// depth on the pixels two steps around that, so every depth read is known
// without tests at the map's edges.
constexpr int kMargin = 3;
constexpr int kRowMargin = 5;
constexpr int kBandRows = 256;

// The pixels one step around a pixel, then the ring two steps around it,
// row by row from the top.
constexpr std::array<std::pair<int, int>, 24> kRings = {{
    {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1},
    {-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1}, {2, -1}, {-2, 0},
    {2, 0}, {-2, 1}, {2, 1}, {-2, 2}, {-1, 2}, {0, 2}, {1, 2}, {2, 2},
}};

int Red(TColor32 p) { return static_cast<int>((p >> 16) & 0xFF); }
int Green(TColor32 p) { return static_cast<int>((p >> 8) & 0xFF); }
int Blue(TColor32 p) { return static_cast<int>(p & 0xFF); }
constexpr int kGray = 170;

struct Fit {
  bool valid = false;
  float coverage = 0;
  float residual = 0;
  int contrast = 0;  // |F - G| in its largest channel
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
  return Fit{true, a, residual, contrast};
}

// FitBlend depends on the two colours alone, and a frame's fringe asks for
// the same few pairs again and again (a figure has few colours): the
// answers are kept, one per slot of a table, the last pair wins its slot.
class FitCache {
 public:
  const Fit& Get(TColor32 c, TColor32 f) {
    const std::uint32_t hash = (c * 0x9E3779B1u) ^ (f * 0x85EBCA77u);
    Entry& e = entries_[(hash ^ (hash >> 15)) & (kSize - 1)];
    if (!e.used || e.c != c || e.f != f) e = Entry{c, f, true, FitBlend(c, f)};
    return e.fit;
  }

 private:
  static constexpr std::size_t kSize = 1 << 13;
  struct Entry {
    TColor32 c = 0, f = 0;
    bool used = false;
    Fit fit;
  };
  std::array<Entry, kSize> entries_{};
};

FitCache& Fits() {
  thread_local FitCache cache;
  return cache;
}

int LargestChannelDistance(TColor32 p, TColor32 q) {
  return std::max({std::abs(Red(p) - Red(q)), std::abs(Green(p) - Green(q)), std::abs(Blue(p) - Blue(q))});
}

// The depth map of the box and its margin, and the search over it. Pixels
// reads a colour and tells the background; it is the frame in either form.
template <class Pixels>
class FringeSearch {
 public:
  // The search of the box's rows `from` to `to`.
  FringeSearch(const Pixels& pixels, int width, int height, const Rect& box, int from, int to)
      : pixels_(pixels), box_(box), from_(from), to_(to) {
    left_ = box.left - kMargin;
    top_ = from - kRowMargin;
    map_width_ = box.Width() + 2 * kMargin;
    map_height_ = to - from + 1 + 2 * kRowMargin;
    for (std::size_t k = 0; k < kRings.size(); ++k)
      ring_offsets_[k] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(kRings[k].second) * map_width_ +
                                                  kRings[k].first);
    const std::size_t size = static_cast<std::size_t>(map_width_) * static_cast<std::size_t>(map_height_);
    Scratch& s = scratch();
    s.figure.assign(size, 0);
    s.background.assign(size, 0);
    s.near.resize(size);
    s.across.resize(size);
    // Within the frame and outside the box every pixel is background gray
    // (the box holds all the others); beyond the frame nothing is known.
    const int frame_from = std::max(0, -left_), frame_to = std::min(map_width_, width - left_);
    for (int my = 0; my < map_height_; ++my) {
      const int y = top_ + my;
      if (y < 0 || y >= height) continue;
      std::uint8_t* figure = s.figure.data() + MapIndex(0, my);
      std::uint8_t* background = s.background.data() + MapIndex(0, my);
      std::fill(background + frame_from, background + frame_to, std::uint8_t{1});
      if (y < box.top || y >= box.bottom) continue;
      const int box_left = box.left, box_right = box.right - 1;  // the box's last column
      pixels_.FigureMask(y, box_left, box_right, figure + (box_left - left_));
      const std::uint8_t* __restrict in = figure + (box_left - left_);
      std::uint8_t* __restrict out = background + (box_left - left_);
      const int count = box_right - box_left + 1;
      for (int k = 0; k < count; ++k) out[k] = static_cast<std::uint8_t>(1 - in[k]);
    }
    // Depth 1: figure with background among its eight neighbours; depth 2:
    // figure with depth 1 among them. Each a 3 x 3 spread of a mask, done as
    // a row spread then a column spread, plain sweeps over bytes.
    depth_.resize(size);
    Spread(s.background, s.across, s.near);
    {
      // Byte pointers may alias anything; these do not, which lets the
      // sweeps run on whole vectors of bytes.
      std::uint8_t* __restrict near = s.near.data();
      const std::uint8_t* __restrict figure = s.figure.data();
      for (std::size_t i = 0; i < size; ++i) near[i] = static_cast<std::uint8_t>(near[i] & figure[i]);
    }
    s.first.assign(s.near.begin(), s.near.end());
    Spread(s.first, s.across, s.near);
    {
      std::uint8_t* __restrict depth = depth_.data();
      const std::uint8_t* __restrict first = s.first.data();
      const std::uint8_t* __restrict near = s.near.data();
      const std::uint8_t* __restrict figure = s.figure.data();
      const std::uint8_t* __restrict background = s.background.data();
      // As plain arithmetic on bytes (each mask 0 or 1, first only where
      // near): figure 3 - 2 first - (near - first), background 0, beyond
      // the frame 255.
      for (std::size_t i = 0; i < size; ++i) {
        const auto inner = static_cast<std::uint8_t>(kInside - first[i] - near[i]);
        const auto outer = static_cast<std::uint8_t>((background[i] - 1) & kBeyondFrame);
        depth[i] = static_cast<std::uint8_t>(figure[i] ? inner : outer);
      }
    }
  }

  // Appends the band's fringe pixels to `fringe` (a vector, or anything
  // else with push_back), in row order.
  template <class Out>
  void Find(Out& fringe) {
    // Depth 1 first, since a pixel of depth 2 is fringe only beside a fringe
    // pixel of depth 1 (in the band or a row beyond it): only the pixels of
    // depth 2 around those are looked at, not the whole box again. Then
    // both are merged in row order.
    Scratch& s = scratch();
    std::vector<FringePixel>& first = s.first_found;
    first.clear();
    for (int y = std::max(box_.top, from_ - 1); y <= std::min(box_.bottom - 1, to_ + 1); ++y) {
      const std::uint8_t* row = DepthRow(y - top_);
      const std::uint8_t* end = row + (box_.right - left_);
      for (const std::uint8_t* at = row + (box_.left - left_);
           (at = std::find(at, end, std::uint8_t{1})) != end; ++at) {
        const int x = static_cast<int>(at - row) + left_;
        FringePixel p;
        if (!pixels_.MayBeFringe(pixels_.KeyAt(x, y)) || !Classify(x, y, 1, p)) continue;
        first.push_back(p);
      }
    }
    if (first.empty()) return;
    // The pixels of depth 2 beside a fringe pixel, each once (the mark map
    // is all zero between searches: every mark set here is cleared below).
    std::vector<std::uint8_t>& queued = s.queued;
    if (queued.size() < depth_.size()) queued.resize(depth_.size(), 0);
    std::vector<std::pair<int, int>>& second = s.second;
    second.clear();
    for (const FringePixel& p : first)
      for (int k = 0; k < 8; ++k) {
        const int x = p.x + kRings[static_cast<std::size_t>(k)].first;
        const int y = p.y + kRings[static_cast<std::size_t>(k)].second;
        if (y < from_ || y > to_) continue;
        const std::size_t at = MapIndex(x - left_, y - top_);
        if (depth_[at] != 2 || queued[at] != 0) continue;
        queued[at] = 1;
        second.emplace_back(y, x);
      }
    for (const auto& [y, x] : second) queued[MapIndex(x - left_, y - top_)] = 0;
    std::sort(second.begin(), second.end());
    std::size_t next = 0;
    while (next < first.size() && first[next].y < from_) ++next;
    for (const auto& [y, x] : second) {
      FringePixel p;
      if (!pixels_.MayBeFringe(pixels_.KeyAt(x, y)) || !Classify(x, y, 2, p)) continue;
      while (next < first.size() && first[next].y <= to_ &&
             (first[next].y < y || (first[next].y == y && first[next].x < x)))
        fringe.push_back(first[next++]);
      fringe.push_back(p);
    }
    while (next < first.size() && first[next].y <= to_) fringe.push_back(first[next++]);
  }

 private:
  std::size_t MapIndex(int mx, int my) const {
    return static_cast<std::size_t>(my) * static_cast<std::size_t>(map_width_) + static_cast<std::size_t>(mx);
  }
  std::uint8_t* DepthRow(int my) { return depth_.data() + MapIndex(0, my); }
  const std::uint8_t* DepthRow(int my) const { return depth_.data() + MapIndex(0, my); }
  std::uint8_t Depth(int mx, int my) const { return depth_[MapIndex(mx, my)]; }

  // The masks of one search, kept from frame to frame so that a run of
  // frames allocates them once.
  struct Scratch {
    std::vector<std::uint8_t> figure, background, near, across, first, queued, depth;
    std::vector<FringePixel> first_found;
    std::vector<std::pair<int, int>> second;  // (y, x)
  };
  static Scratch& scratch() {
    thread_local Scratch s;
    return s;
  }

  // out = the 3 x 3 spread of in (1 where any of the nine is 1); `across`
  // holds the row spread. The three are distinct.
  void Spread(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& across,
              std::vector<std::uint8_t>& out) const {
    const int w = map_width_;
    for (int my = 0; my < map_height_; ++my) {
      const std::uint8_t* __restrict a = in.data() + MapIndex(0, my);
      std::uint8_t* __restrict b = across.data() + MapIndex(0, my);
      b[0] = static_cast<std::uint8_t>(a[0] | a[1]);
      for (int mx = 1; mx + 1 < w; ++mx) b[mx] = static_cast<std::uint8_t>(a[mx - 1] | a[mx] | a[mx + 1]);
      b[w - 1] = static_cast<std::uint8_t>(a[w - 2] | a[w - 1]);
    }
    for (int my = 0; my < map_height_; ++my) {
      const std::uint8_t* above = across.data() + MapIndex(0, my > 0 ? my - 1 : my);
      const std::uint8_t* here = across.data() + MapIndex(0, my);
      const std::uint8_t* below = across.data() + MapIndex(0, my + 1 < map_height_ ? my + 1 : my);
      std::uint8_t* __restrict o = out.data() + MapIndex(0, my);
      for (int mx = 0; mx < w; ++mx) o[mx] = static_cast<std::uint8_t>(above[mx] | here[mx] | below[mx]);
    }
  }

  // Whether the pixel at (x, y), of the given depth, is fringe; if so its
  // estimate in `out`.
  bool Classify(int x, int y, std::uint8_t depth, FringePixel& out) const {
    const auto key = pixels_.KeyAt(x, y);
    const TColor32 c = pixels_.ColourOf(key);
    const int mx = x - left_, my = y - top_;
    Fit best;
    TColor32 best_colour = 0;
    // Of the colours the pixel is a blend of, the one farthest from the
    // gray: a blend of a blend lies on the same line, and only the figure's
    // own colour ends it.
    // Neighbours often share a colour: each is tried once in a row. (Two
    // keys of one colour give one fit, which cannot change the best twice.)
    auto last = key;
    auto consider = [&](auto f_key) {
      if (f_key == last) return;
      last = f_key;
      const TColor32 f = pixels_.ColourOf(f_key);
      const Fit& fit = pixels_.FitOf(key, f_key);
      if (!fit.valid || fit.coverage >= 1) return;
      if (!best.valid || fit.contrast > best.contrast ||
          (fit.contrast == best.contrast && fit.residual < best.residual)) {
        best = fit;
        best_colour = f;
      }
    };
    // The depths around the pixel, read once, ring by ring.
    const std::size_t at = MapIndex(mx, my);
    std::array<std::uint8_t, kRings.size()> depths;
    for (std::size_t k = 0; k < kRings.size(); ++k) depths[k] = depth_[at + ring_offsets_[k]];
    // One step around it: a pixel of the colour of one just inside it
    // belongs to that part of the figure (the usual case along a hard edge,
    // told at once), and the colours just inside are the first it may be a
    // blend of; a pixel found to be figure drops what they gave.
    for (std::size_t k = 0; k < 8; ++k) {
      const std::uint8_t q_depth = depths[k];
      if (q_depth == kBeyondFrame || q_depth <= depth) continue;
      const auto q_key = pixels_.KeyAt(x + kRings[k].first, y + kRings[k].second);
      if (pixels_.Close(key, q_key)) return false;
      consider(q_key);
    }
    // Two steps around it, farther in.
    for (std::size_t k = 8; k < kRings.size(); ++k) {
      const std::uint8_t q_depth = depths[k];
      if (q_depth == kBeyondFrame || q_depth <= depth) continue;
      consider(pixels_.KeyAt(x + kRings[k].first, y + kRings[k].second));
    }
    // A part too thin to have an inside: the colours around it.
    if (!best.valid)
      for (std::size_t k = 0; k < kRings.size(); ++k) {
        const std::uint8_t q_depth = depths[k];
        if (q_depth == kBeyondFrame || q_depth == kBackground) continue;
        consider(pixels_.KeyAt(x + kRings[k].first, y + kRings[k].second));
      }
    if (!best.valid) return false;
    if (best.coverage >= 0.5f && LargestChannelDistance(c, best_colour) <= kVisibleTint) return false;
    out = FringePixel{x, y, best.coverage, c, best_colour};
    return true;
  }

  const Pixels& pixels_;
  Rect box_;
  int from_ = 0, to_ = 0;
  int left_ = 0, top_ = 0, map_width_ = 0, map_height_ = 0;
  std::vector<std::uint8_t>& depth_ = scratch().depth;  // the depth map, kept with the masks
  // Where in the map each pixel of kRings lies from the pixel it rings.
  // The map's margins hold every such pixel of a pixel the search asks
  // about, so none is tested against the map's edges.
  std::array<std::size_t, kRings.size()> ring_offsets_{};
};

bool IsGray(TColor32 p) { return p == kBackgroundGray || p == kGray173; }

// The frame in either form: a pixel's colour, and a row's figure mask
// (1 where the pixel is neither gray) from left to right, inclusive.
// A pixel is named by a key: its colour, or its index, which KeyAt gives,
// ColourOf turns into the colour and FitOf fits to another's; MayBeFringe
// false tells at once that a pixel of that key is never fringe.
struct RasterPixels {
  const platform::TBitmap32& raster;
  FitCache& fits = Fits();
  TColor32 Colour(int x, int y) const { return raster.ScanLine(y)[x]; }
  TColor32 KeyAt(int x, int y) const { return Colour(x, y); }
  static TColor32 ColourOf(TColor32 key) { return key; }
  const Fit& FitOf(TColor32 c, TColor32 f) const { return fits.Get(c, f); }
  static bool MayBeFringe(TColor32) { return true; }
  static bool Close(TColor32 c, TColor32 q) { return LargestChannelDistance(c, q) <= kFitSlack; }
  void FigureMask(int y, int left, int right, std::uint8_t* __restrict out) const {
    const TColor32* __restrict row = raster.ScanLine(y) + left;
    for (int k = 0; k <= right - left; ++k) out[k] = static_cast<std::uint8_t>(!IsGray(row[k]));
  }
};

// What a colour table tells of the fringe, worked out once for a table and
// kept while the frames keep it (a GIF's frames mostly share one): the fit
// of each pair of indices, and whether a pixel of an index can be fringe at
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
      known_.assign(known_.size(), 0);
      close_.assign(close_.size(), 0);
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
  const Fit& Get(std::uint8_t c, std::uint8_t f) {
    const std::size_t at = static_cast<std::size_t>(c) * 256 + f;
    if (known_[at] == 0) {
      known_[at] = 1;
      fits_[at] = FitBlend(colours_[c], colours_[f]);
    }
    return fits_[at];
  }
  // Whether the two indices' colours lie within kFitSlack in every channel.
  bool Close(std::uint8_t c, std::uint8_t q) {
    std::uint8_t& known = close_[static_cast<std::size_t>(c) * 256 + q];
    if (known == 0) known = LargestChannelDistance(colours_[c], colours_[q]) <= kFitSlack ? 2 : 1;
    return known == 2;
  }
  // Whether some colour of the table (not the background's) fits the
  // index's colour with a share below 1: the search considers no other
  // figure colour, so without one a pixel of this index is never fringe.
  bool MayBeFringe(std::uint8_t c) {
    if (may_be_fringe_[c] == kUnknown) {
      bool may = false;
      for (std::size_t k = 0; k < figure_keys_.size() && !may; ++k) {
        const Fit& fit = Get(c, figure_keys_[k]);
        may = fit.valid && fit.coverage < 1;
      }
      may_be_fringe_[c] = may ? 1 : 0;
    }
    return may_be_fringe_[c] == 1;
  }

 private:
  static constexpr std::int8_t kUnknown = -1;
  bool ready_ = false;
  bool any_ = false;
  std::array<TColor32, 256> colours_{};
  std::vector<Fit> fits_ = std::vector<Fit>(256 * 256);
  std::vector<std::uint8_t> known_ = std::vector<std::uint8_t>(256 * 256, 0);
  std::vector<std::uint8_t> close_ = std::vector<std::uint8_t>(256 * 256, 0);  // 0 unknown, 1 no, 2 yes
  std::array<std::int8_t, 256> may_be_fringe_{};
  std::vector<std::uint8_t> figure_keys_;
};

TableFits& TableFitsOfThread() {
  thread_local TableFits fits;
  return fits;
}

struct IndexedPixelsView {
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
      background[i] = IsGray(s.colours[i]);
      if (background[i] && gray_count < 3) {
        if (gray_count < 2) gray[gray_count] = static_cast<std::uint8_t>(i);
        ++gray_count;
      }
    }
    any_fringe = fits.Use(s.colours, background);
  }
  TColor32 Colour(int x, int y) const { return source.Colour(x, y); }
  std::uint8_t KeyAt(int x, int y) const { return source.Row(y)[x]; }
  TColor32 ColourOf(std::uint8_t key) const { return source.colours[key]; }
  const Fit& FitOf(std::uint8_t c, std::uint8_t f) const { return fits.Get(c, f); }
  bool MayBeFringe(std::uint8_t key) const { return fits.MayBeFringe(key); }
  bool Close(std::uint8_t c, std::uint8_t q) const { return fits.Close(c, q); }
  void FigureMask(int y, int left, int right, std::uint8_t* __restrict out) const {
    const std::uint8_t* __restrict row = source.Row(y) + left;
    const int count = right - left + 1;
    if (gray_count == 0) {
      std::fill(out, out + count, std::uint8_t{1});
      return;
    }
    if (gray_count <= 2) {
      // With one gray index, both comparisons are with it.
      const std::uint8_t a = gray[0], b = gray_count == 2 ? gray[1] : gray[0];
      for (int k = 0; k < count; ++k) out[k] = static_cast<std::uint8_t>((row[k] != a) & (row[k] != b));
      return;
    }
    const bool* __restrict table = background.data();
    for (int k = 0; k < count; ++k) out[k] = static_cast<std::uint8_t>(!table[row[k]]);
  }
};

bool HoldsFigure(const Rect& box, int width, int height) {
  return !box.Empty() && box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height;
}

// Counts what it is given: the count without a list that, on a hostile
// frame of millions of fringe pixels, would take far more memory than the
// frame itself.
struct FringeCount {
  long long count = 0;
  void push_back(const FringePixel&) { ++count; }
};

template <class Pixels, class Out>
void FindInBands(const Pixels& pixels, int width, int height, const Rect& box, Out& fringe) {
  if (!HoldsFigure(box, width, height)) return;
  for (int from = box.top; from < box.bottom; from += kBandRows)
    FringeSearch<Pixels>(pixels, width, height, box, from, std::min(from + kBandRows - 1, box.bottom - 1)).Find(fringe);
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
