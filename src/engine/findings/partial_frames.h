// Frames drawn over frames: the images whose picture when the GIF plays is
// not the image alone. The conversion reads every image alone, as a GIF
// saved optimised (each frame cut to the rectangle that changed, unchanged
// pixels transparent over the frame before) must not be read: its frame
// files would be fragments.
#pragma once

#include <functional>
#include <vector>

#include "formats/gif_compose.h"
#include "formats/gif_image.h"

namespace engine {

struct PartialImage {
  // The picture when the GIF plays differs from the image alone: other than
  // the image inside the image's rectangle (what lies below shows through
  // its transparent pixels), or other than background gray around it.
  bool differs = false;
  // Whether the figure, as the GIF plays it, touches the screen's border:
  // an image smaller than the screen may have its figure at its own edge
  // without the figure being cut off.
  bool figure_at_border = false;
  // False where the image covers the screen without transparency: then its
  // picture is the image alone and nothing above was looked at.
  bool looked_at = false;
  bool operator==(const PartialImage&) const = default;
};

// One entry per frame item of the GIF, in file order. Empty when the
// pictures could not be looked at (a frame that cannot be decoded, pictures
// beyond the findings' limit): the finding then says nothing.
std::vector<PartialImage> FindPartialFrames(const formats::TGIFImage& gif);

// The same on a composer the caller keeps (the conversion's, so that the
// states it remembers are passed here once); `composed` is shown each
// picture the finding composes, and the image's indices when it was drawn
// from them (else null), so that the conversion and the other findings
// need not decode or compose it again. The finding draws every item that
// does not cover the screen, in order, each decoded once.
using ComposedPicture =
    std::function<void(int image, const platform::TBitmap32& picture, const formats::IndexedPixels* indices)>;
std::vector<PartialImage> FindPartialFrames(const formats::TGIFImage& gif, formats::GifComposer& composer,
                                            const ComposedPicture& composed);

// The same comparison for one item: its picture as the GIF plays (screen
// size) against the image alone as the reader gives it, at (left, top).
PartialImage ComparePictures(const platform::TBitmap32& composed, const platform::TBitmap32& alone,
                             int left, int top);
// The same with the image alone given as its indices.
PartialImage ComparePictures(const platform::TBitmap32& composed, const formats::IndexedPixels& alone, int left,
                             int top);

}  // namespace engine
