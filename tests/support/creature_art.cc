#include "support/creature_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace testing_support {
namespace {

struct ArtColours {
  const char* name;
  std::uint32_t body, head, legs, tail, patch, eye;
};

// Far from the gray and near it, light and dark, and two whose colours lie
// almost on one line from the gray (a dark body beside black legs).
constexpr std::array<ArtColours, kArtCreatures> kColours = {{
    {"rust beetle", 0x963C28, 0xAA5A3C, 0x5A281E, 0x141414, 0xA0A0A6, 0x000000},
    {"ash wolf", 0x96968C, 0xBEB9AF, 0x828278, 0xC8C8C8, 0xA0A0A6, 0x202020},
    {"sun moth", 0xE6D23C, 0xF0F0F0, 0x3C78C8, 0xFAFAFA, 0xA0A0A6, 0x301010},
    {"night bat", 0x1E1E28, 0x3C2850, 0x0A0A0A, 0x000000, 0xA0A0A6, 0xF0E000},
    {"moss toad", 0x3C8C32, 0x64A050, 0x285A1E, 0x143C0A, 0x8C9682, 0xE0E0E0},
    {"ember imp", 0xD2461E, 0xE67832, 0x781E0A, 0x3C0A05, 0xB4A096, 0xFFFF64},
}};

const ArtColours& ColoursOf(int creature) {
  return kColours[static_cast<std::size_t>(creature) % kColours.size()];
}

std::uint32_t Mix(std::uint32_t from, std::uint32_t to, double t) {
  std::uint32_t out = 0;
  for (const int shift : {16, 8, 0}) {
    const double a = static_cast<double>((from >> shift) & 0xFF), b = static_cast<double>((to >> shift) & 0xFF);
    out |= static_cast<std::uint32_t>(std::lround(a + (b - a) * t)) << shift;
  }
  return out;
}

std::uint32_t Hash(int x, int y, int seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u ^
                    static_cast<std::uint32_t>(seed) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

}  // namespace

std::string ArtCreatureName(int creature) { return ColoursOf(creature).name; }

FigureSpec TurningCreature(int creature, int direction, int image, int cycle, int size) {
  const ArtColours& c = ColoursOf(creature);
  const double s = size / 96.0;
  // Facing: 0 towards the viewer, 2 to the right, 4 away, 6 to the left.
  const double facing = 2 * std::numbers::pi * direction / 8;
  const double side = std::sin(facing), towards = std::cos(facing);
  const double swing_angle = 2 * std::numbers::pi * image / std::max(cycle, 1);
  const double build = 1.0 + 0.06 * (creature % kArtCreatures);
  const double cx = 48.3 * s + 0.8 * std::sin(swing_angle) * s, cy = 52.6 * s + 0.5 * std::cos(swing_angle) * s;
  // Seen from the side the body is long, from the front narrow.
  const double body_rx = (11.5 + 8.5 * std::abs(side)) * s * build, body_ry = 13.2 * s;
  FigureSpec spec;
  spec.width = size;
  spec.height = size;
  using Kind = FigureShape::Kind;
  auto add = [&](Kind kind, double x0, double y0, double x1, double y1, double half_width, std::uint32_t colour) {
    spec.shapes.push_back(FigureShape{kind, x0, y0, x1, y1, half_width, colour});
  };
  // The head lies the way the creature faces: to the side, or up (away)
  // and down (towards) on the screen.
  const double head_x = cx + 22.0 * side * s, head_y = cy - 16.0 * s + 8.0 * towards * s;
  const bool head_behind = towards < -0.3;
  auto head = [&] {
    add(Kind::Ellipse, head_x, head_y, 8.6 * s, 7.4 * s * build, 0, c.head);
    if (towards > -0.3) add(Kind::Ellipse, head_x + 3.1 * side * s, head_y - 1.3 * s, 1.6 * s, 1.3 * s, 0, c.eye);
  };
  if (head_behind) head();
  // Four legs, spread along the body as it is seen, swinging with the cycle.
  for (int leg = 0; leg < 4; ++leg) {
    const double along = (-1.0 + 2.0 * leg / 3.0);
    const double top_x = cx + along * (4.0 + 9.0 * std::abs(side)) * s + 3.0 * towards * (leg % 2 ? 1 : -1) * s;
    const double swing = 2.0 * std::sin(swing_angle + leg * std::numbers::pi / 2) * s;
    add(Kind::Stroke, top_x, cy + 7.3 * s, top_x + swing * (0.3 + std::abs(side)), cy + 30.2 * s, (2.2 + 0.4 * (leg % 2)) * s,
        c.legs);
  }
  // A tail as thin as a hair, opposite the head.
  add(Kind::Stroke, cx - 14.0 * side * s, cy - 2.0 * s, cx - 30.0 * side * s - 4.0 * towards * s,
      cy - 18.0 * s + 3.0 * std::sin(swing_angle) * s, 0.6 * s, c.tail);
  add(Kind::Ellipse, cx, cy, body_rx, body_ry, 0, c.body);
  // A patch of near-gray on the back, showing where the body is seen from.
  add(Kind::Ellipse, cx - 2.5 * side * s, cy - 2.0 * s - 2.0 * towards * s, body_rx * 0.45, body_ry * 0.42, 0, c.patch);
  if (!head_behind) head();
  return spec;
}

std::vector<int> DirectionStarts(const std::vector<int>& lengths) {
  std::vector<int> starts;
  int at = 0;
  for (const int n : lengths) {
    starts.push_back(at);
    at += n;
  }
  return starts;
}

std::vector<RenderedFigure> TurningAction(int creature, const std::vector<int>& lengths, int size, int cycle) {
  std::vector<RenderedFigure> renders;
  for (std::size_t d = 0; d < lengths.size(); ++d)
    for (int n = 0; n < lengths[d]; ++n)
      renders.push_back(RenderFigure(
          TurningCreature(creature, static_cast<int>(d), n, cycle > 0 ? cycle : lengths[d], size)));
  return renders;
}

RenderedFigure PixelArtCreature(int creature, int direction, int image, int cycle, int size) {
  FigureSpec spec = TurningCreature(creature, direction, image, cycle, size);
  spec.antialiased = false;
  // Holes through the body: the gray shows through them.
  const std::uint32_t body_colour = ColoursOf(creature).body;
  const FigureShape body = *std::find_if(spec.shapes.begin(), spec.shapes.end(),
                                         [&](const FigureShape& shape) { return shape.colour == body_colour; });
  const double s = size / 96.0;
  for (const auto& [dx, dy, r] : {std::array{-0.45, 0.25, 2.6}, std::array{0.4, 0.35, 1.7}})
    spec.shapes.push_back(FigureShape{FigureShape::Kind::Ellipse, body.x0 + dx * body.x1, body.y0 + dy * body.y1,
                                      r * s, r * s, 0, kGray});
  RenderedFigure r = RenderFigure(spec);
  // The texture: each colour in shades, some of them between the colour and
  // the gray.
  const int seed = creature * 131 + direction * 17 + image;
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const std::size_t at = r.At(x, y);
      if (r.pixels[at] == kGray) {
        r.coverage[at] = 0;
        continue;
      }
      r.coverage[at] = kSamples;
      const std::uint32_t f = r.pixels[at];
      const std::uint32_t h = Hash(x, y, seed) % 64;
      if (h < 2)
        r.pixels[at] = Mix(f, kGray, 0.3 + 0.3 * h);  // near the gray, on its line
      else if (h < 10)
        r.pixels[at] = Mix(f, 0x000000, 0.18);
      else if (h < 14)
        r.pixels[at] = Mix(f, 0xFFFFFF, 0.15);
      r.figure[at] = r.pixels[at];
    }
  return r;
}

std::vector<RenderedFigure> PixelArtAction(int creature, const std::vector<int>& lengths, int size) {
  std::vector<RenderedFigure> renders;
  for (std::size_t d = 0; d < lengths.size(); ++d)
    for (int n = 0; n < lengths[d]; ++n)
      renders.push_back(PixelArtCreature(creature, static_cast<int>(d), n, lengths[d], size));
  return renders;
}

}  // namespace testing_support
