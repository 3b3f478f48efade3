#include "engine/findings/partial_frames.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "engine/findings/picture_limit.h"
#include "engine/frame_passes.h"
#include "formats/gif_compose.h"

namespace engine {

namespace {

bool RowIsGray(const platform::TColor32* row, int from, int to) {
  platform::TColor32 difference = 0;
  for (int x = from; x < to; ++x) difference |= row[x] ^ kBackgroundGray;
  return difference == 0;
}

// The picture as the GIF plays it against the image alone at (left, top),
// where alone_row(y) gives the image's row y as colours (alone(row, x)).
template <class AloneRow, class Alone>
PartialImage Compare(const platform::TBitmap32& composed, int alone_width, int alone_height, int left, int top,
                     AloneRow alone_row, Alone alone) {
  PartialImage result;
  result.looked_at = true;
  const int width = composed.Width();
  const int height = composed.Height();
  // The image's columns on the screen; gray is expected on either side.
  const int from = std::clamp(left, 0, width);
  const int to = std::clamp(left + alone_width, from, width);
  for (int y = 0; y < height && !result.differs; ++y) {
    const platform::TColor32* row = composed.ScanLine(y);
    const bool image_row = y >= top && y < top + alone_height;
    if (!image_row || from == to) {
      result.differs = !RowIsGray(row, 0, width);
      continue;
    }
    if (!RowIsGray(row, 0, from) || !RowIsGray(row, to, width)) {
      result.differs = true;
      break;
    }
    const auto in = alone_row(y - top);
    for (int x = from; x < to; ++x)
      if (row[x] != alone(in, x - left)) {
        result.differs = true;
        break;
      }
  }
  // The figure's box reaches the border exactly where a pixel of the
  // border is figure: only the border is looked at.
  for (int y = 0; y < height && !result.figure_at_border; ++y) {
    const platform::TColor32* row = composed.ScanLine(y);
    result.figure_at_border = y == 0 || y == height - 1
                                  ? !RowIsGray(row, 0, width)
                                  : row[0] != kBackgroundGray || row[width - 1] != kBackgroundGray;
  }
  return result;
}

}  // namespace

PartialImage ComparePictures(const platform::TBitmap32& composed, const platform::TBitmap32& alone,
                             int left, int top) {
  return Compare(
      composed, alone.Width(), alone.Height(), left, top, [&](int y) { return alone.ScanLine(y); },
      [](const platform::TColor32* row, int x) { return row[x]; });
}

PartialImage ComparePictures(const platform::TBitmap32& composed, const formats::IndexedPixels& alone, int left,
                             int top) {
  return Compare(
      composed, alone.width, alone.height, left, top, [&](int y) { return alone.Row(y); },
      [&](const std::uint8_t* row, int x) { return alone.colours[row[x]]; });
}

std::vector<PartialImage> FindPartialFrames(const formats::TGIFImage& gif, formats::GifComposer& composer,
                                            const ComposedPicture& composed_picture) {
  const formats::TGIFImages& images = gif.Images();
  std::vector<PartialImage> found(static_cast<std::size_t>(images.Count()));
  // Like every finding, this one never fails the conversion: what it cannot
  // look at, it does not tell.
  try {
    if (!WithinFindingLimit(composer.Width(), composer.Height())) return {};
    platform::TBitmap32 alone;
    formats::FrameDamage damage;
    for (int i = 0; i < images.Count(); ++i) {
      const formats::TGIFFrame& frame = images.Frames(i);
      if (!frame.HasImage() || composer.CoversScreen(i)) continue;
      const platform::TBitmap32& composed = composer.Compose(i, damage);
      const formats::IndexedPixels* indices = composer.DrawnIndices();
      if (composed_picture) composed_picture(i, composed, indices);
      // The image alone from the indices it was drawn from, else decoded
      // again as the reader gives it.
      if (indices != nullptr) {
        found[static_cast<std::size_t>(i)] = ComparePictures(composed, *indices, frame.Left(), frame.Top());
      } else {
        frame.AssignTo(alone, damage);
        found[static_cast<std::size_t>(i)] = ComparePictures(composed, alone, frame.Left(), frame.Top());
      }
    }
  } catch (const std::exception&) {
    return {};
  }
  return found;
}

std::vector<PartialImage> FindPartialFrames(const formats::TGIFImage& gif) {
  try {
    formats::GifComposer composer(gif);
    return FindPartialFrames(gif, composer, nullptr);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace engine
