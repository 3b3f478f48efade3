// The mend of the fringe (--mend-halo): what the game should have been given
// where the figure was anti-aliased against the background gray. Each
// fringe pixel becomes the background gray where the figure covers less
// than half of it, so that the gray-to-black pass turns it into the key
// black, and the figure's own colour where it covers half or more (as far
// as the rounding of the pixel's colour lets one tell, fringe.h), which
// then goes through the passes as any pixel does (with the clamp, a black
// figure colour is raised to near-black and never becomes the key). Every
// other pixel, and the crop box, stay as they are.
#pragma once

#include <vector>

#include "engine/findings/fringe.h"
#include "engine/frame_passes.h"
#include "platform/bitmap32.h"

namespace engine {

// What the fringe pixel becomes before the passes.
constexpr TColor32 MendedColour(const FringePixel& p) {
  return p.HalfOrMore() ? p.figure : kBackgroundGray;
}

// One mended pixel of a frame file: where it lies in the frame (the crop
// box's corner at 0, 0; the steady box's, when the run pads the frames to
// one, engine/steady.h) and what the file holds there without and with the
// mend, both after the passes.
struct MendedPixel {
  int x = 0;
  int y = 0;
  TColor32 before = 0;
  TColor32 after = 0;
  bool operator==(const MendedPixel&) const = default;
};

// Mends the fringe of the source frame (found in it with its crop box) in
// `frame`, the box's pixels already through the passes with `clamp`: the
// same as mending the source before the passes. Returns what it changed, in
// the fringe's order.
std::vector<MendedPixel> MendHalo(platform::TBitmap32& frame, const Rect& box,
                                  const std::vector<FringePixel>& fringe, bool clamp);

}  // namespace engine
