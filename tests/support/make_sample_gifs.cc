// make_sample_gifs FOLDER
// Writes a few small animations into FOLDER, made like the ones the program
// meets: eight direction blocks, a figure on the background gray, frames of
// several sizes, black and near-black, white and near-white pixels, holes of
// gray in the figure, interlace, local colour tables, a trailing extension
// and a GIF too short for one direction block; a figure turning between
// directions of which one is a frame short and one a frame long, and the
// same creature saved optimised. The Windows check converts them with the
// Linux and the Windows build and compares the outputs.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <vector>

#include "support/animation_gif.h"
#include "support/gif_writer.h"
#include "support/temp_dir.h"

namespace {

using testing_support::GifBuilder;
using testing_support::GifImage;

// A fixed sequence, so that every run writes the same files.
class Lcg {
 public:
  std::uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

 private:
  std::uint32_t state_ = 12345;
};

// Index 0 is the background gray; the rest run from black to white with the
// colours near both ends of the packed order among them.
std::vector<std::uint32_t> Palette(Lcg& random, int size) {
  std::vector<std::uint32_t> colours{0xAAAAAA, 0x000000, 0x030303, 0x080808, 0xFFFFFF, 0xFAFAFA,
                                     0xF7F7F7, 0xADADAD, 0x0000FF, 0xFF0000};
  while (static_cast<int>(colours.size()) < size) colours.push_back(random.Next() & 0xFFFFFF);
  colours.resize(static_cast<std::size_t>(size));
  return colours;
}

// A frame of its own size with a figure somewhere inside: a filled block of
// colours with a gray hole, the rest background.
GifImage Frame(Lcg& random, int width, int height, int colours) {
  GifImage image;
  image.width = width;
  image.height = height;
  image.indices.assign(static_cast<std::size_t>(width * height), 0);
  const int figure_width = 1 + random.Below(width);
  const int figure_height = 1 + random.Below(height);
  const int left = random.Below(width - figure_width + 1);
  const int top = random.Below(height - figure_height + 1);
  for (int y = top; y < top + figure_height; ++y)
    for (int x = left; x < left + figure_width; ++x)
      image.indices[static_cast<std::size_t>(y * width + x)] =
          static_cast<std::uint8_t>(random.Below(colours));
  return image;
}

GifBuilder Animation(Lcg& random, int frames, bool interlaced, bool local_tables) {
  GifBuilder gif;
  gif.Screen(40, 30).GlobalTable(Palette(random, 32));
  for (int i = 0; i < frames; ++i) {
    GifImage image = Frame(random, 4 + random.Below(36), 3 + random.Below(27), 32);
    image.interlaced = interlaced;
    if (local_tables && i % 2 == 1) image.local_table = Palette(random, 16);
    for (std::uint8_t& index : image.indices) index = static_cast<std::uint8_t>(index % (image.local_table.empty() ? 32 : 16));
    gif.GraphicControl(10, i % 3 == 0 ? 1 : -1).Image(image);
  }
  return gif;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_sample_gifs FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  Lcg random;
  Animation(random, 16, false, false).Trailer().WriteTo(folder / "walk.gif");
  Animation(random, 24, true, true).Trailer().WriteTo(folder / "run.gif");
  Animation(random, 17, false, true).Comment("made for the Windows check").Trailer().WriteTo(
      folder / "idle.gif");
  Animation(random, 41, false, false).Trailer().WriteTo(folder / "die.gif");
  Animation(random, 7, false, false).Trailer().WriteTo(folder / "short.gif");
  testing_support::WriteBytes(folder / "turns.gif", testing_support::AnimationGif(testing_support::TurningAnimation(
                                                        {5, 5, 5, 4, 5, 5, 6, 5})));
  testing_support::WriteBytes(
      folder / "optimised.gif",
      testing_support::OptimisedAnimationGif(testing_support::TurningAnimation({3, 3, 3, 3, 3, 3, 3, 3}),
                                             {1, true, false}));
  return 0;
}
