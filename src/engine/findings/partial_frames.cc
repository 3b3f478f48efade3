#include "engine/findings/partial_frames.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "engine/findings/picture_limit.h"
#include "engine/frame_passes.h"
#include "formats/gif_compose.h"

namespace engine {

PartialImage ComparePictures(const platform::TBitmap32& composed, const platform::TBitmap32& alone,
                             int left, int top) {
  PartialImage result;
  result.looked_at = true;
  const int width = composed.Width();
  const int height = composed.Height();
  for (int y = 0; y < height && !result.differs; ++y) {
    const platform::TColor32* row = composed.ScanLine(y);
    const bool image_row = y >= top && y < top + alone.Height();
    for (int x = 0; x < width; ++x) {
      const bool inside = image_row && x >= left && x < left + alone.Width();
      const platform::TColor32 expected = inside ? alone.ScanLine(y - top)[x - left] : kBackgroundGray;
      if (row[x] != expected) {
        result.differs = true;
        break;
      }
    }
  }
  const Rect box = ScanCropBox(composed, width, height);
  const bool figure = !box.Empty();
  result.figure_at_border = figure && (box.left == 0 || box.top == 0 || box.right == width ||
                                       box.bottom == height);
  return result;
}

std::vector<PartialImage> FindPartialFrames(const formats::TGIFImage& gif) {
  const formats::TGIFImages& images = gif.Images();
  std::vector<PartialImage> found(static_cast<std::size_t>(images.Count()));
  // Like every finding, this one never fails the conversion: what it cannot
  // look at, it does not tell.
  try {
    formats::GifComposer composer(gif);
    if (!WithinFindingLimit(composer.Width(), composer.Height())) return {};
    platform::TBitmap32 alone;
    formats::FrameDamage damage;
    for (int i = 0; i < images.Count(); ++i) {
      const formats::TGIFFrame& frame = images.Frames(i);
      if (!frame.HasImage() || composer.CoversScreen(i)) continue;
      const platform::TBitmap32& composed = composer.Compose(i, damage);
      frame.AssignTo(alone, damage);
      found[static_cast<std::size_t>(i)] = ComparePictures(composed, alone, frame.Left(), frame.Top());
    }
  } catch (const std::exception&) {
    return {};
  }
  return found;
}

}  // namespace engine
