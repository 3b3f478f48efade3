#include "support/animation_gif.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "support/temp_dir.h"

namespace testing_support {

Picture& Picture::Fill(int left, int top, int right, int bottom, std::uint32_t colour) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) at(x, y) = colour;
  return *this;
}

void AddPicture(GifBuilder& builder, const Picture& picture, bool interlaced) {
  GifImage image;
  image.width = picture.width;
  image.height = picture.height;
  image.interlaced = interlaced;
  std::map<std::uint32_t, std::uint8_t> index_of;
  for (std::uint32_t colour : picture.pixels) {
    if (index_of.count(colour) != 0) continue;
    if (index_of.size() == 256) throw std::invalid_argument("a picture of more than 256 colours");
    index_of.emplace(colour, static_cast<std::uint8_t>(image.local_table.size()));
    image.local_table.push_back(colour);
  }
  // A table of at least two entries, so that even a one-colour frame or a
  // frame without pixels carries a local table.
  while (image.local_table.size() < 2) image.local_table.push_back(0x000000);
  image.indices.reserve(picture.pixels.size());
  for (std::uint32_t colour : picture.pixels) image.indices.push_back(index_of.at(colour));
  builder.Image(image);
}

GifBytes AnimationGif(const std::vector<Picture>& frames, bool interlaced) {
  GifBuilder builder;
  int width = 1, height = 1;
  for (const Picture& frame : frames) {
    width = std::max(width, frame.width);
    height = std::max(height, frame.height);
  }
  builder.Screen(width, height);
  for (const Picture& frame : frames) AddPicture(builder, frame, interlaced);
  builder.Trailer();
  return builder.Bytes();
}

void WriteAnimation(const std::filesystem::path& path, const std::vector<Picture>& frames) {
  const GifBytes bytes = AnimationGif(frames);
  WriteBytes(path, bytes);
}

std::uint32_t MarkerColour(int index) {
  return 0x102030u + static_cast<std::uint32_t>(index) * 0x010101u;
}

Picture MarkedFrame(int index, int width, int height) {
  Picture picture(width, height);
  picture.Fill(1, 1, 1 + index + 1, 3, MarkerColour(index));
  return picture;
}

}  // namespace testing_support
