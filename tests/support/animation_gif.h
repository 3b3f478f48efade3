// Animations for the conversion tests, built on the test GIF writer: each
// frame is given as a picture of 0xRRGGBB colours and stored with a local
// colour table of its own colours.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/gif_writer.h"

namespace testing_support {

inline constexpr std::uint32_t kGifGray = 0xAAAAAA;     // background gray
inline constexpr std::uint32_t kGifGray173 = 0xADADAD;  // the second gray

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row

  Picture() = default;
  Picture(int w, int h, std::uint32_t fill = kGifGray)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
  std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // Fills the rectangle [left, right) x [top, bottom).
  Picture& Fill(int left, int top, int right, int bottom, std::uint32_t colour);
};

// Appends the picture as one image block with a local table of at most 256
// colours (the first colour of the picture is index 0).
void AddPicture(GifBuilder& builder, const Picture& picture, bool interlaced = false);

// A whole file: the pictures in order, then the trailer.
GifBytes AnimationGif(const std::vector<Picture>& frames, bool interlaced = false);
void WriteAnimation(const std::filesystem::path& path, const std::vector<Picture>& frames);

// The same pictures saved the way GIF editors optimise an animation: the
// first whole, every later one cut to the rectangle in which it differs
// from what the screen shows before it (after the disposal of the image
// before), each image stored with `disposal` (0 to 3). With `transparency`
// the pixels inside the rectangle that the screen already shows are the
// transparent index (one spare entry of the global table); `interlaced`
// stores every image interlaced. Played, it shows exactly the pictures;
// read image by image, it holds fragments.
struct Optimising {
  int disposal = 1;
  bool transparency = true;
  bool interlaced = false;
};
GifBytes OptimisedAnimationGif(const std::vector<Picture>& frames, const Optimising& how);

// A figure seen from direction `direction` (0 to 7) at step `phase` of its
// cycle: a body, a head on the side it faces in a colour of its own, and a
// foot that moves `motion` pixels a step.
Picture TurningFigure(int direction, int phase, int motion = 2);
// Eight directions of the given lengths one after another; without `turns`
// the figure faces direction 0 throughout.
std::vector<Picture> TurningAnimation(const std::vector<int>& lengths, int motion = 2, bool turns = true);

// A picture on background gray holding a marker for source frame `index`:
// a block of (index + 1) x 2 pixels of a colour of its own, so that the file
// it becomes tells by its width and its colour which frame it came from.
Picture MarkedFrame(int index, int width = 64, int height = 8);
std::uint32_t MarkerColour(int index);

}  // namespace testing_support
