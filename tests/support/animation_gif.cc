/*
 * Turns lists of pictures into GIF bytes through a GifBuilder, and draws simple pictures to feed
 * in. One route stores each picture whole with its own colour table. The other shares one global
 * table and keeps a model of the played screen, so that later images hold only what changed. Both
 * set the screen size first, then add the images, then the trailer, and only then take the bytes.
 */
#include "support/animation_gif.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "platform/rect.h"
#include "support/temp_dir.h"

namespace testing_support {

// Nothing is clipped, so the rectangle must lie inside the picture; an empty or inverted one draws
// nothing.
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
    // Tested before the insertion, so the 256th colour still gets index 255, the last that fits a
    // byte.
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
  // Starting at 1 gives an empty list a 1 x 1 screen.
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
  // Encoded before the path is used, so a picture with too many colours throws before anything is
  // written.
  const GifBytes bytes = AnimationGif(frames);
  WriteBytes(path, bytes);
}

// Every frame must be at least as large as the first, whose size sets the screen, because pixels
// are read unchecked.
GifBytes OptimisedAnimationGif(const std::vector<Picture>& frames, const Optimising& how) {
  std::map<std::uint32_t, std::uint8_t> index_of;
  std::vector<std::uint32_t> table;
  for (const Picture& frame : frames)
    for (std::uint32_t colour : frame.pixels)
      if (index_of.count(colour) == 0) {
        // One entry fewer than a byte can index, leaving 255 at most for the transparent index.
        if (table.size() == 255) throw std::invalid_argument("more than 255 colours");
        index_of.emplace(colour, static_cast<std::uint8_t>(table.size()));
        table.push_back(colour);
      }
  const auto transparent = static_cast<std::uint8_t>(table.size());
  table.push_back(0xFF00FF);  // never shown: the transparent index
  const int width = frames.empty() ? 1 : frames.front().width;
  const int height = frames.empty() ? 1 : frames.front().height;
  GifBuilder builder;
  builder.Screen(width, height).GlobalTable(table);
  // The screen as a player shows it, and the rectangle of the image before
  // with what lay under it.
  Picture screen(width, height);
  platform::Rect before;
  Picture under;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Picture& target = frames[i];
    // Undo the previous image first, since the new rectangle is measured against what remains on
    // screen.
    if (i > 0 && how.disposal == 2)
      screen.Fill(before.left, before.top, before.right, before.bottom, kGifGray);
    if (i > 0 && how.disposal == 3)
      for (int y = before.top; y < before.bottom; ++y)
        for (int x = before.left; x < before.right; ++x)
          screen.at(x, y) = under.at(x - before.left, y - before.top);
    // Starts inside out so that min and max can shrink it onto the changes: on a 48 x 44 screen, a
    // lone change at (5, 7) turns {48, 44, 0, 0} into {5, 7, 6, 8}.
    platform::Rect r{width, height, 0, 0};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (i == 0 || target.at(x, y) != screen.at(x, y)) {
          r.left = std::min(r.left, x);
          r.top = std::min(r.top, y);
          r.right = std::max(r.right, x + 1);
          r.bottom = std::max(r.bottom, y + 1);
        }
    if (r.Empty()) r = platform::Rect{0, 0, 1, 1};  // nothing changed: one pixel
    GifImage image;
    image.left = r.left;
    image.top = r.top;
    image.width = r.Width();
    image.height = r.Height();
    image.interlaced = how.interlaced;
    under = Picture(image.width, image.height);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        // The old pixel must be saved and compared before the screen takes the new one below.
        under.at(x - r.left, y - r.top) = screen.at(x, y);
        const bool same = i > 0 && target.at(x, y) == screen.at(x, y);
        image.indices.push_back(how.transparency && same ? transparent : index_of.at(target.at(x, y)));
        screen.at(x, y) = target.at(x, y);
      }
    before = r;
    builder.GraphicControl(10, how.transparency ? transparent : -1, how.disposal).Image(image);
  }
  builder.Trailer();
  return builder.Bytes();
}

// The direction must be 0 to 7 and the phase not negative, as both index tables. The foot is drawn
// last, so it stays visible where the head overlaps it.
Picture TurningFigure(int direction, int phase, int motion) {
  static constexpr int kHeadX[8] = {20, 30, 36, 30, 20, 10, 4, 10};
  static constexpr int kHeadY[8] = {2, 4, 16, 28, 32, 28, 16, 4};
  const auto d = static_cast<std::size_t>(direction);
  Picture p(48, 44);
  p.Fill(16, 14, 32, 32, 0x806040);
  p.Fill(kHeadX[d], kHeadY[d], kHeadX[d] + 9, kHeadY[d] + 9, 0x2050A0 + static_cast<std::uint32_t>(direction) * 0x140A00);
  // Forth and back in even steps: no step of the cycle is larger than another.
  static constexpr int kStep[4] = {0, 1, 2, 1};
  // With a motion of 2 the offsets run 0, 2, 4, 2.
  const int foot = kStep[phase % 4] * motion;
  p.Fill(17 + foot, 32, 21 + foot, 40, 0x303030);
  return p;
}

std::vector<Picture> TurningAnimation(const std::vector<int>& lengths, int motion, bool turns) {
  std::vector<Picture> frames;
  // The phase restarts with each direction: lengths {2, 3} give directions 0, 0, 1, 1, 1 at phases
  // 0, 1, 0, 1, 2.
  for (std::size_t b = 0; b < lengths.size(); ++b)
    for (int n = 0; n < lengths[b]; ++n) frames.push_back(TurningFigure(turns ? static_cast<int>(b) : 0, n, motion));
  return frames;
}

std::uint32_t MarkerColour(int index) {
  // Adds the index to each channel, so 5 gives 0x152535; beyond 207 the blue channel would carry
  // into green.
  return 0x102030u + static_cast<std::uint32_t>(index) * 0x010101u;
}

Picture MarkedFrame(int index, int width, int height) {
  Picture picture(width, height);
  // Index 3 fills columns 1 to 4, so the width must be at least index + 2 and the height at least
  // 3.
  picture.Fill(1, 1, 1 + index + 1, 3, MarkerColour(index));
  return picture;
}

}  // namespace testing_support
