#include "engine/findings/fringe.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace engine {
namespace {

// Depth of a pixel in the map below: how far (in steps of the eight
// neighbours) the nearest background pixel lies, up to kInside.
constexpr std::uint8_t kBackground = 0;
constexpr std::uint8_t kInside = 3;  // three or more: inside the figure
constexpr std::uint8_t kBeyondFrame = 255;
// The map reaches this far beyond the box, so that the depth of every pixel
// of the box is known without tests at the map's edges.
constexpr int kMargin = 3;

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

int LargestChannelDistance(TColor32 p, TColor32 q) {
  return std::max({std::abs(Red(p) - Red(q)), std::abs(Green(p) - Green(q)), std::abs(Blue(p) - Blue(q))});
}

// The depth map of the box and its margin, and the search over it. Pixels
// reads a colour and tells the background; it is the frame in either form.
template <class Pixels>
class FringeSearch {
 public:
  FringeSearch(const Pixels& pixels, int width, int height, const CropBox& box)
      : pixels_(pixels), box_(box) {
    left_ = box.Left - kMargin;
    top_ = box.Top - kMargin;
    map_width_ = box.Right - box.Left + 1 + 2 * kMargin;
    map_height_ = box.Bottom - box.Top + 1 + 2 * kMargin;
    depth_.assign(static_cast<std::size_t>(map_width_) * static_cast<std::size_t>(map_height_),
                  kBackground);
    // Within the frame and outside the box every pixel is background gray
    // (the box holds all the others); beyond the frame nothing is known.
    for (int my = 0; my < map_height_; ++my) {
      const int y = top_ + my;
      std::uint8_t* row = DepthRow(my);
      if (y < 0 || y >= height) {
        std::fill(row, row + map_width_, kBeyondFrame);
        continue;
      }
      for (int mx = 0; mx < map_width_; ++mx) {
        const int x = left_ + mx;
        if (x < 0 || x >= width) row[mx] = kBeyondFrame;
      }
      if (y < box.Top || y > box.Bottom) continue;
      for (int x = box.Left; x <= box.Right; ++x)
        if (!pixels_.IsBackground(x, y)) row[x - left_] = kInside;
    }
    // Figure pixels next to the background are depth 1, next to those 2.
    for (std::uint8_t depth = 1; depth < kInside; ++depth)
      for (int my = 1; my + 1 < map_height_; ++my) {
        std::uint8_t* row = DepthRow(my);
        for (int mx = 1; mx + 1 < map_width_; ++mx) {
          if (row[mx] != kInside) continue;
          if (NextTo(mx, my, depth - 1)) row[mx] = depth;
        }
      }
  }

  std::vector<FringePixel> Find() {
    // Depth 1 first, since a pixel of depth 2 is fringe only next to a
    // fringe pixel of depth 1; the result then in row order.
    std::vector<std::uint8_t> is_fringe(depth_.size(), 0);
    std::vector<FringePixel> found;
    for (std::uint8_t depth = 1; depth < kInside; ++depth)
      for (int y = box_.Top; y <= box_.Bottom; ++y) {
        const std::uint8_t* row = DepthRow(y - top_);
        for (int x = box_.Left; x <= box_.Right; ++x) {
          const int mx = x - left_;
          if (row[mx] != depth) continue;
          if (depth > 1 && !NextToFringe(is_fringe, mx, y - top_)) continue;
          FringePixel p;
          if (!Classify(x, y, depth, p)) continue;
          is_fringe[MapIndex(mx, y - top_)] = 1;
          found.push_back(p);
        }
      }
    std::sort(found.begin(), found.end(),
              [](const FringePixel& a, const FringePixel& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return found;
  }

 private:
  std::size_t MapIndex(int mx, int my) const {
    return static_cast<std::size_t>(my) * static_cast<std::size_t>(map_width_) + static_cast<std::size_t>(mx);
  }
  std::uint8_t* DepthRow(int my) { return depth_.data() + MapIndex(0, my); }
  const std::uint8_t* DepthRow(int my) const { return depth_.data() + MapIndex(0, my); }
  std::uint8_t Depth(int mx, int my) const { return depth_[MapIndex(mx, my)]; }

  bool NextTo(int mx, int my, std::uint8_t depth) const {
    for (int dy = -1; dy <= 1; ++dy) {
      const std::uint8_t* row = DepthRow(my + dy);
      if (row[mx - 1] == depth || row[mx] == depth || row[mx + 1] == depth) return true;
    }
    return false;
  }

  bool NextToFringe(const std::vector<std::uint8_t>& is_fringe, int mx, int my) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (is_fringe[MapIndex(mx + dx, my + dy)]) return true;
    return false;
  }

  // Whether the pixel at (x, y), of the given depth, is fringe; if so its
  // estimate in `out`.
  bool Classify(int x, int y, std::uint8_t depth, FringePixel& out) const {
    const TColor32 c = pixels_.Colour(x, y);
    const int mx = x - left_, my = y - top_;
    Fit best;
    TColor32 best_colour = 0;
    // Of the colours the pixel is a blend of, the one farthest from the
    // gray: a blend of a blend lies on the same line, and only the figure's
    // own colour ends it.
    auto consider = [&](TColor32 f) {
      const Fit fit = FitBlend(c, f);
      if (!fit.valid || fit.coverage >= 1) return;
      if (!best.valid || fit.contrast > best.contrast ||
          (fit.contrast == best.contrast && fit.residual < best.residual)) {
        best = fit;
        best_colour = f;
      }
    };
    // The colours farther in, within two steps. A pixel of the same colour
    // as one just inside it belongs to that part of the figure.
    bool same_as_inside = false;
    for (int ring = 1; ring <= 2; ++ring)
      ForRing(mx, my, ring, [&](int qx, int qy, std::uint8_t q_depth) {
        if (q_depth == kBeyondFrame || q_depth <= depth) return;
        const TColor32 f = pixels_.Colour(qx + left_, qy + top_);
        if (ring == 1 && LargestChannelDistance(c, f) <= kFitSlack) same_as_inside = true;
        consider(f);
      });
    if (same_as_inside) return false;
    // A part too thin to have an inside: the colours around it.
    if (!best.valid)
      for (int ring = 1; ring <= 2; ++ring)
        ForRing(mx, my, ring, [&](int qx, int qy, std::uint8_t q_depth) {
          if (q_depth == kBeyondFrame || q_depth == kBackground) return;
          consider(pixels_.Colour(qx + left_, qy + top_));
        });
    if (!best.valid) return false;
    if (best.coverage >= 0.5f && LargestChannelDistance(c, best_colour) <= kVisibleTint) return false;
    out = FringePixel{x, y, best.coverage, c, best_colour};
    return true;
  }

  // Calls visit(mx, my, depth) for the pixels at exactly `ring` steps.
  template <class Visit>
  void ForRing(int mx, int my, int ring, Visit visit) const {
    for (int dy = -ring; dy <= ring; ++dy) {
      const int qy = my + dy;
      if (qy < 0 || qy >= map_height_) continue;
      const int step = (dy == -ring || dy == ring) ? 1 : 2 * ring;
      for (int dx = -ring; dx <= ring; dx += step) {
        const int qx = mx + dx;
        if (qx < 0 || qx >= map_width_) continue;
        visit(qx, qy, Depth(qx, qy));
      }
    }
  }

  const Pixels& pixels_;
  CropBox box_;
  int left_ = 0, top_ = 0, map_width_ = 0, map_height_ = 0;
  std::vector<std::uint8_t> depth_;
};

bool IsGray(TColor32 p) { return p == kBackgroundGray || p == kGray173; }

struct RasterPixels {
  const platform::TBitmap32& raster;
  TColor32 Colour(int x, int y) const { return raster.ScanLine(y)[x]; }
  bool IsBackground(int x, int y) const { return IsGray(Colour(x, y)); }
};

struct IndexedPixelsView {
  const formats::IndexedPixels& source;
  std::array<bool, 256> background{};
  explicit IndexedPixelsView(const formats::IndexedPixels& s) : source(s) {
    for (std::size_t i = 0; i < background.size(); ++i) background[i] = IsGray(s.colours[i]);
  }
  TColor32 Colour(int x, int y) const { return source.Colour(x, y); }
  bool IsBackground(int x, int y) const { return background[source.Row(y)[x]]; }
};

bool HoldsFigure(const CropBox& box, int width, int height) {
  return box.Left <= box.Right && box.Top <= box.Bottom && box.Left >= 0 && box.Top >= 0 &&
         box.Right < width && box.Bottom < height;
}

}  // namespace

std::vector<FringePixel> FindFringe(const platform::TBitmap32& source, const CropBox& box) {
  if (!HoldsFigure(box, source.Width(), source.Height())) return {};
  const RasterPixels pixels{source};
  return FringeSearch<RasterPixels>(pixels, source.Width(), source.Height(), box).Find();
}

std::vector<FringePixel> FindFringe(const formats::IndexedPixels& source, const CropBox& box) {
  if (!HoldsFigure(box, source.width, source.height)) return {};
  const IndexedPixelsView pixels(source);
  return FringeSearch<IndexedPixelsView>(pixels, source.width, source.height, box).Find();
}

}  // namespace engine
