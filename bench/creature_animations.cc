/*
 * Draws the benchmarks' input from arithmetic alone, so no sample files are needed. For each
 * creature a palette is made from a seeded generator, then each frame is painted as palette
 * indices and handed to the GIF builder, and the finished bytes go to disk. Painter and palette
 * share one index layout: 0 to 5 are the fixed colours and 6 to 63 the body shades, so a change to
 * one needs the other changed too.
 */
#include "bench/creature_animations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <random>

namespace bench {
namespace {

// A palette of a creature: background gray first, the second gray, black
// outlines, near-white highlights, and shaded body colours.
std::vector<std::uint32_t> CreaturePalette(std::mt19937& random) {
  std::vector<std::uint32_t> palette = {0xAAAAAA, 0xADADAD, 0x000000, 0xFFFFFF, 0x040404, 0xFAFAFA};
  const int hue_r = 60 + static_cast<int>(random() % 150),
            hue_g = 40 + static_cast<int>(random() % 150),
            hue_b = 30 + static_cast<int>(random() % 150);
  // Adds 58 shades after the six fixed entries, from 0.35 to about 0.99 of the hue: a hue of 150
  // starts at 52. The total of 64 is a power of two, as a GIF colour table requires.
  for (int shade = 0; palette.size() < 64; ++shade) {
    const double f = 0.35 + 0.65 * shade / 58.0;
    auto c = [&](int v) {
      return static_cast<std::uint32_t>(std::clamp(static_cast<int>(v * f), 0, 255));
    };
    palette.push_back(c(hue_r) << 16 | c(hue_g) << 8 | c(hue_b));
  }
  return palette;
}

// One frame: a body, a head, four swinging limbs and a shadow, drawn for
// direction block `block` at phase `phase`.
std::vector<std::uint8_t> CreatureFrame(int creature, int block, int phase) {
  std::vector<std::uint8_t> pixels(kSize * kSize, 0);  // background gray
  // Twelve phases make one full turn, so phase 11 leads smoothly back into phase 0.
  const double angle = 2 * std::numbers::pi * phase / kFramesPerBlock;
  const double cx = 100 + 6 * std::sin(angle) + (block - 4) * 2;
  const double cy = 105 + 3 * std::cos(2 * angle);
  const double body_w = 28 + creature % 5 * 3, body_h = 38 + creature % 4 * 4;
  auto put = [&](int x, int y, std::uint8_t c) {
    if (x >= 0 && y >= 0 && x < kSize && y < kSize)
      pixels[static_cast<std::size_t>(y * kSize + x)] = c;
  };
  // Shadow of gray 173 on the ground.
  for (int y = 160; y < 170; ++y)
    for (int x = static_cast<int>(cx) - 35; x < static_cast<int>(cx) + 35; ++x) put(x, y, 1);
  auto ellipse = [&](double ex, double ey, double rx, double ry, int shade_base) {
    for (int y = static_cast<int>(ey - ry) - 1; y <= static_cast<int>(ey + ry) + 1; ++y)
      for (int x = static_cast<int>(ex - rx) - 1; x <= static_cast<int>(ex + rx) + 1; ++x) {
        // 0 at the centre and 1 on the rim; the band above 0.85 becomes the outline.
        const double d = std::pow((x - ex) / rx, 2) + std::pow((y - ey) / ry, 2);
        if (d > 1.0) continue;
        if (d > 0.85) {
          put(x, y, 2);  // outline
        } else {
          const int shade = shade_base + static_cast<int>((1 - d) * 30 + (x - ex) / rx * 10);
          // Body shades stay clear of the fixed entries. A limb's centre, base 10 and d = 0, gets
          // 10 + 30 = 40.
          put(x, y, static_cast<std::uint8_t>(std::clamp(shade, 6, 63)));
        }
      }
  };
  // Limbs come first so that the body covers their tops. At phase 0 they swing by 0, 14, 0 and -14
  // pixels.
  for (int limb = 0; limb < 4; ++limb) {
    const double swing = std::sin(angle + limb * std::numbers::pi / 2) * 14;
    ellipse(cx - 18 + limb * 12 + swing, cy + body_h * 0.8, 6, 20, 10);
  }
  ellipse(cx, cy, body_w, body_h, 20);
  ellipse(cx + (block % 2 ? 20 : -20), cy - body_h - 8, 16, 14, 25);
  put(static_cast<int>(cx) + (block % 2 ? 24 : -24), static_cast<int>(cy - body_h - 12),
      3);  // eye highlight
  put(static_cast<int>(cx) + (block % 2 ? 25 : -25), static_cast<int>(cy - body_h - 12), 5);
  return pixels;
}

}  // namespace

testing_support::GifBytes CreatureGif(int creature) {
  // The seed depends on the creature alone, which keeps its palette the same in every run.
  std::mt19937 random(static_cast<unsigned>(creature) * 7919u + 1u);
  testing_support::GifBuilder builder;
  builder.Screen(kSize, kSize).GlobalTable(CreaturePalette(random));
  // Frames are stored block after block: block 4 begins at frame 4 * 12 = 48.
  for (int block = 0; block < kBlocks; ++block)
    for (int phase = 0; phase < kFramesPerBlock; ++phase) {
      builder.GraphicControl(8);
      testing_support::GifImage image;
      image.width = kSize;
      image.height = kSize;
      image.indices = CreatureFrame(creature, block, phase);
      builder.Image(image);
    }
  builder.Trailer();
  return builder.Bytes();
}

std::vector<std::filesystem::path> WriteCreatureGifs(const std::filesystem::path& folder,
                                                     std::uintmax_t* bytes) {
  std::vector<std::filesystem::path> gifs;
  for (int creature = 0; creature < engine::kSlotCount; ++creature) {
    gifs.push_back(folder / ("creature" + std::to_string(creature + 1) + ".gif"));
    const auto gif = CreatureGif(creature);
    // Binary mode keeps Windows from altering newline bytes. The folder must already exist.
    std::ofstream out(gifs.back(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(gif.data()), static_cast<std::streamsize>(gif.size()));
    if (bytes != nullptr) *bytes += gif.size();
  }
  return gifs;
}

}  // namespace bench
