// Writes the seed GIFs that the fuzz targets start from besides the public
// test files: small, well-formed files of the kinds the tests build.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/gif_writer.h"

using testing_support::GifBuilder;
using testing_support::GifImage;

namespace {

// Fills the frame with index 0 and draws a block over its middle half in indices 1 to 3, so any
// colour table used with it needs at least four entries. The step shifts the block's left edge and
// its diagonal stripes, which makes successive frames differ.
GifImage Figure(int width, int height, int step, bool interlaced) {
  GifImage image;
  image.width = width;
  image.height = height;
  image.interlaced = interlaced;
  image.indices.assign(static_cast<std::size_t>(width * height), 0);
  // Integer division sets the edges: 12 x 10 at step 1 gives rows 2 to 6 and columns 4 to 8, and
  // pixel (4, 2) gets 1 + 7 % 3 = 2.
  for (int y = height / 4; y < height * 3 / 4; ++y)
    for (int x = width / 4 + step % 3; x < width * 3 / 4; ++x)
      image.indices[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(1 + (x + y + step) % 3);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::vector<std::uint32_t> palette = {0xAAAAAA, 0x000000, 0xFF0000, 0xADADAD};
  int written = 0;
  for (int frames : {1, 8, 9, 16}) {
    for (bool interlaced : {false, true}) {
      GifBuilder gif;
      gif.Screen(12, 10).GlobalTable(palette);
      // Odd frames pass 0, the index Figure uses as background; even ones pass -1.
      for (int i = 0; i < frames; ++i) gif.GraphicControl(5, i % 2 ? 0 : -1).Image(Figure(12, 10, i, interlaced));
      if (frames == 9) gif.Comment("trailing comment");
      gif.Trailer();
      // Frame count and interlacing together keep the eight names distinct, as in seed-9-i.gif.
      gif.WriteTo(folder / ("seed-" + std::to_string(frames) + (interlaced ? "-i" : "") + ".gif"));
      ++written;
    }
  }
  // No global table is set for this file, so each of its eight identical images carries its own
  // four colours.
  GifImage local = Figure(7, 5, 1, false);
  local.local_table = {0xAAAAAA, 0x00FFFF, 0xF8F8F8, 0x070707};
  GifBuilder without_global;
  for (int i = 0; i < 8; ++i) without_global.Image(local);
  without_global.Extension(0xFF, {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'}).Trailer();
  without_global.WriteTo(folder / "seed-local-tables.gif");
  ++written;
  std::printf("%d seed GIFs written to %s\n", written, folder.string().c_str());
  return 0;
}
