/*
 * Draws flat-coloured shapes onto the gray with known coverage, packs such renders into a GIF, and
 * scores frame files against them. RenderFigure asks EdgeDistance how far the shapes' edges lie
 * from a pixel, takes single samples only near an edge, and stores picture, coverage and figure
 * colour at the same index of three arrays. FigureGif reads just the picture; MeasureOutline and
 * MeasureChanged go by the coverage and look files up through FilePixel, in the render's
 * coordinates. Creature builds a spec for RenderFigure, where the order of the shapes is the order
 * of painting.
 */
#include "support/antialiased_figure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <stdexcept>

namespace testing_support {
namespace {

// Roughly how far the point lies from the shape's edge, negative inside; never
// farther than the truth, so that a pixel whose centre lies more than
// kClear from every edge is known to lie wholly inside or outside each shape.
double EdgeDistance(const FigureShape& s, double x, double y) {
  switch (s.kind) {
    case FigureShape::Kind::Ellipse: {
      // The radii are divisors, so both must be above zero. Scaling by the smaller one keeps the
      // result from overshooting: with radii 40 and 30, a point 10 beyond the end of the long axis
      // gives (50 / 40 - 1) * 30 = 7.5.
      const double dx = (x - s.x0) / s.x1, dy = (y - s.y0) / s.y1;
      return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(s.x1, s.y1);
    }
    case FigureShape::Kind::Stroke: {
      const double vx = s.x1 - s.x0, vy = s.y1 - s.y0;
      const double length2 = vx * vx + vy * vy;
      // The nearest place on the line, held to 0..1 so that the ends come out round; a stroke of
      // no length becomes a disc about its one point.
      const double t = length2 == 0 ? 0 : std::clamp(((x - s.x0) * vx + (y - s.y0) * vy) / length2, 0.0, 1.0);
      return std::hypot(x - (s.x0 + t * vx), y - (s.y0 + t * vy)) - s.half_width;
    }
    case FigureShape::Kind::Box:
      // The corners may come in either order. Off a corner the result falls short: 3 beyond one
      // side and 4 beyond the next gives 4, not 5.
      return std::max({std::min(s.x0, s.x1) - x, x - std::max(s.x0, s.x1), std::min(s.y0, s.y1) - y,
                       y - std::max(s.y0, s.y1)});
  }
  return 1e9;
}

// In pixels. The outermost samples lie 0.375 from the centre in x and in y, about 0.53 away, so
// past this margin all 16 fall on the same side of an edge as the centre.
constexpr double kClear = 1.5;

// A channel of 0 covered by 4 of 16 samples gives (0 * 4 + 170 * 12 + 8) / 16 = 128, from an exact
// 127.5.
std::uint32_t Blend(std::uint32_t f, int covered) {
  auto channel = [&](int shift) {
    const int c = static_cast<int>((f >> shift) & 0xFF);
    const int g = static_cast<int>((kGray >> shift) & 0xFF);
    // Rounded to the nearest, halves up.
    const int v = (c * covered + g * (kSamples - covered) + kSamples / 2) / kSamples;
    return static_cast<std::uint32_t>(v) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

int Channel(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// The figure's colour as the frame file holds it.
std::uint32_t ThroughClamp(std::uint32_t f, bool clamp) {
  // Compared as whole numbers, so red weighs first: 0x0700FF is below 0x070707 and becomes
  // 0x080808, while 0x080000 stays. With the clamp on, no colour comes out as 0, which
  // MeasureOutline takes for nothing drawn.
  const std::uint32_t packed = 0xFF000000u | f;
  if (clamp && packed <= 0xFF070707u) return 0x080808;
  if (clamp && packed >= 0xFFF8F8F8u) return 0xF7F7F7;
  return f;
}

bool Near(std::uint32_t p, std::uint32_t q) {
  for (int shift : {16, 8, 0})
    if (std::abs(Channel(p, shift) - Channel(q, shift)) > 24) return false;
  return true;
}

}  // namespace

RenderedFigure RenderFigure(const FigureSpec& spec) {
  RenderedFigure r;
  r.width = spec.width;
  r.height = spec.height;
  const std::size_t count = static_cast<std::size_t>(spec.width) * static_cast<std::size_t>(spec.height);
  r.pixels.assign(count, kGray);
  r.coverage.assign(count, 0);
  r.figure.assign(count, kGray);
  std::vector<double> distance(spec.shapes.size());
  for (int y = 0; y < spec.height; ++y)
    for (int x = 0; x < spec.width; ++x) {
      // While this holds, the distances at the pixel's centre settle all 16 samples at once.
      bool clear = true;
      for (std::size_t i = 0; i < spec.shapes.size(); ++i) {
        distance[i] = EdgeDistance(spec.shapes[i], x + 0.5, y + 0.5);
        clear = clear && std::abs(distance[i]) > kClear;
      }
      // The colour of each sample: the last shape that holds it.
      std::map<std::uint32_t, int> votes;
      int covered = 0;
      if (clear) {
        for (std::size_t i = spec.shapes.size(); i-- > 0;)
          if (distance[i] < 0) {
            votes[spec.shapes[i].colour] = kSamples;
            covered = kSamples;
            break;
          }
      } else {
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) {
            const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
            for (std::size_t i = spec.shapes.size(); i-- > 0;)
              if (EdgeDistance(spec.shapes[i], px, py) < 0) {
                ++votes[spec.shapes[i].colour];
                ++covered;
                break;
              }
          }
      }
      if (covered == 0) continue;
      std::uint32_t f = 0;
      int most = 0;
      // The map runs in rising colour order and only a larger count replaces the leader, so a tie
      // goes to the smaller number: 6 samples each of 0x141414 and 0x963C28 give 0x141414.
      for (const auto& [colour, n] : votes)
        if (n > most) {
          most = n;
          f = colour;
        }
      const std::size_t at = r.At(x, y);
      r.coverage[at] = static_cast<std::uint8_t>(covered);
      r.figure[at] = f;
      // Only the picture depends on this flag; the coverage keeps its part counts either way.
      if (spec.antialiased)
        r.pixels[at] = Blend(f, covered);
      else
        r.pixels[at] = 2 * covered >= kSamples ? f : kGray;
    }
  return r;
}

GifBytes FigureGif(const std::vector<RenderedFigure>& frames) {
  std::vector<std::uint32_t> table = {kGray};
  std::map<std::uint32_t, std::uint8_t> index = {{kGray, 0}};
  for (const RenderedFigure& f : frames)
    for (std::uint32_t p : f.pixels)
      if (index.emplace(p, static_cast<std::uint8_t>(table.size())).second) {
        // Must come before the push: 255 is the last index a byte can hold, and the entry just
        // made for a 257th colour has wrapped to 0.
        if (table.size() == 256) throw std::length_error("more than 256 colours in the figures");
        table.push_back(p);
      }
  GifBuilder builder;
  const int width = frames.empty() ? 1 : frames.front().width;
  const int height = frames.empty() ? 1 : frames.front().height;
  builder.Screen(width, height).GlobalTable(table);
  for (const RenderedFigure& f : frames) {
    builder.GraphicControl(8);
    GifImage image;
    image.width = f.width;
    image.height = f.height;
    image.indices.reserve(f.pixels.size());
    for (std::uint32_t p : f.pixels) image.indices.push_back(index.at(p));
    builder.Image(image);
  }
  return builder.Trailer().Bytes();
}

namespace {

struct CreatureColours {
  const char* name;
  std::uint32_t body, head, legs, thin, armour, eye;
};

// Colours far from the gray and near it, light and dark.
constexpr std::array<CreatureColours, 4> kCreatures = {{
    {"rust beetle", 0x963C28, 0xAA5A3C, 0x5A281E, 0x141414, 0xA0A0A6, 0x000000},
    {"ash wolf", 0x96968C, 0xBEB9AF, 0x828278, 0xC8C8C8, 0xA0A0A6, 0x202020},
    {"sun moth", 0xE6D23C, 0xF0F0F0, 0x3C78C8, 0xFAFAFA, 0xA0A0A6, 0x301010},
    {"night bat", 0x1E1E28, 0x3C2850, 0x0A0A0A, 0x000000, 0xA0A0A6, 0xF0E000},
}};

}  // namespace

std::string CreatureName(int creature) { return kCreatures[static_cast<std::size_t>(creature) % 4].name; }

FigureSpec Creature(int creature, int phase, int size) {
  const CreatureColours& c = kCreatures[static_cast<std::size_t>(creature) % 4];
  const double s = size / 200.0;
  // Each creature of its own build, a little larger than the one before.
  const double build = 1.0 + 0.07 * (creature % 4);
  // Twelve phases make a cycle, in which the body sways once and bobs twice: at size 200, phase 3
  // gives cx = 105 and cy = 106.
  const double angle = 2 * std::numbers::pi * phase / 12;
  const double cx = (100 + 5 * std::sin(angle)) * s, cy = (108 + 2 * std::cos(2 * angle)) * s;
  FigureSpec spec;
  spec.width = size;
  spec.height = size;
  using Kind = FigureShape::Kind;
  auto add = [&](Kind kind, double x0, double y0, double x1, double y1, double half_width, std::uint32_t colour) {
    spec.shapes.push_back(FigureShape{kind, x0, y0, x1, y1, half_width, colour});
  };
  // Legs first, under the body.
  for (int leg = 0; leg < 4; ++leg) {
    const double top_x = cx + (-27 + leg * 18) * s;
    const double swing = 12 * std::sin(angle + leg * std::numbers::pi / 2) * s;
    add(Kind::Stroke, top_x, cy + 15 * s, top_x + swing, cy + 62 * s, (4.5 + leg % 2) * s, c.legs);
  }
  // A tail as thin as a hair and a spear two pixels wide: parts without an
  // inside.
  add(Kind::Stroke, cx + 36 * s, cy - 4 * s, cx + 70 * s, cy - 40 * s + 6 * std::sin(angle) * s, 0.55 * s, c.thin);
  add(Kind::Stroke, cx - 60 * s, cy + 40 * s, cx + 10 * s, cy - 75 * s, 1.0 * s, c.legs);
  // Must follow the legs and the tail, whose upper ends it hides. `build` widens the body but
  // heightens the head, so the creatures differ in proportion too.
  add(Kind::Ellipse, cx, cy, 40.3 * s * build, 29.7 * s, 0, c.body);
  add(Kind::Ellipse, cx - 44 * s, cy - 38 * s, 19.2 * s, 16.6 * s * build, 0, c.head);
  // Armour of near-gray well inside the body, and an eye in the head.
  add(Kind::Ellipse, cx + 2 * s, cy - 2 * s, 21 * s, 13 * s, 0, c.armour);
  add(Kind::Ellipse, cx - 50 * s, cy - 41 * s, 3.3 * s, 2.7 * s, 0, c.eye);
  return spec;
}

// Adds raw counts, so ShareAsIdeal of a sum weighs frames by their outline pixels: 9 of 10 and 10
// of 90 together give 0.19.
OutlineMeasure& OutlineMeasure::operator+=(const OutlineMeasure& m) {
  outline += m.outline;
  as_ideal += m.as_ideal;
  tinted += m.tinted;
  full_changed += m.full_changed;
  return *this;
}

namespace {

// The frame file's pixel over (x, y) of the rendered frame, 0xRRGGBB; the
// key black beyond the file (the game draws nothing there).
std::uint32_t FilePixel(const FramePixels& frame, int x, int y) {
  const int fx = x - frame.left, fy = y - frame.top;
  if (fx < 0 || fy < 0 || fx >= frame.width || fy >= frame.height) return 0;
  return frame.pixels[static_cast<std::size_t>(fy) * static_cast<std::size_t>(frame.width) +
                      static_cast<std::size_t>(fx)] &
         0xFFFFFF;
}

}  // namespace

OutlineMeasure MeasureOutline(const RenderedFigure& truth, const FramePixels& frame, bool clamp) {
  OutlineMeasure m;
  for (int y = 0; y < truth.height; ++y)
    for (int x = 0; x < truth.width; ++x) {
      const int covered = truth.coverage[truth.At(x, y)];
      if (covered == 0 || covered == kSamples) continue;
      ++m.outline;
      const std::uint32_t shown = FilePixel(frame, x, y);
      const std::uint32_t f = ThroughClamp(truth.figure[truth.At(x, y)], clamp);
      const bool half = 2 * covered >= kSamples;
      if (half ? Near(shown, f) : shown == 0) ++m.as_ideal;
      // The two counts exclude each other but need not add up to the outline: a pixel at least
      // half covered by a bright figure and shown as 0 is in neither.
      if (shown != 0 && (!half || !Near(shown, f))) ++m.tinted;
    }
  return m;
}

// Each file is read through its own left and top, so files cropped differently still compare place
// by place; where only one of them reaches, the other reads as black.
long long MeasureChanged(const RenderedFigure& truth, const FramePixels& plain, const FramePixels& mended) {
  long long changed = 0;
  for (int y = 0; y < truth.height; ++y)
    for (int x = 0; x < truth.width; ++x)
      if (truth.coverage[truth.At(x, y)] == kSamples && FilePixel(plain, x, y) != FilePixel(mended, x, y))
        ++changed;
  return changed;
}

}  // namespace testing_support
