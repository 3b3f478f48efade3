#include "support/gif_bombs.h"

namespace testing_support {
namespace {

constexpr std::uint32_t kGray = 0xAAAAAA;

// `count` images of width x height at the screen's corner, each with a
// graphic control extension (a delay of 0.1 s) and the data of one code:
// literal 2 at minimum code size 2, three bits, in one sub-block.
GifBytes OneCodeImages(int width, int height, int count, int transparent_index = -1) {
  GifBuilder gif;
  gif.Screen(width, height).GlobalTable({kGray, 0x000000, kBombPixel, 0x00FF00});
  const auto lo = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
  const auto hi = [](int v) { return static_cast<std::uint8_t>(v >> 8); };
  for (int i = 0; i < count; ++i) {
    gif.GraphicControl(10, transparent_index);
    gif.Raw({0x2C, 0, 0, 0, 0, lo(width), hi(width), lo(height), hi(height), 0});
    gif.Raw({2}).Raw(SubBlocks({0x02}));
  }
  return gif.Trailer().Bytes();
}

}  // namespace

GifBytes EightHugeImagesOfOneCode() { return OneCodeImages(16384, 16384, 8); }

GifBytes ManyLargeImagesOfOneCode() { return OneCodeImages(4000, 4000, 200); }

GifBytes EightHugeTransparentImagesOfOneCode() { return OneCodeImages(16384, 16384, 8, 3); }

}  // namespace testing_support
