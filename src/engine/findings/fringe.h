// The fringe of a figure that was anti-aliased against the background gray:
// along its outline each pixel is a blend C = a * F + (1 - a) * G of the
// figure's colour F and the gray G, with a the share of the pixel the figure
// covers. The game keys only pure black and draws every other pixel opaque,
// so that blend shows as a gray rim around the creature.
//
// The rule, and why its thresholds are what they are:
//
// - A candidate is a pixel of the figure (neither background gray nor gray
//   173) with a background pixel among its eight neighbours, or one step
//   further in, next to such a candidate that is fringe itself. An edge
//   rendered at any angle blends at most two pixels deep; a pixel deeper than
//   that is inside the figure and never fringe, whatever its colour (armour
//   of near-gray inside a body is figure).
// - Its figure colour F is looked for among the pixels up to two steps away
//   that lie farther from the background than itself; on a part too thin to
//   have an inside, among the pixels around it. C fits F when it lies on the
//   line from G to F within kFitSlack + |F - G| / 24 in every channel
//   (integer rounding of the blend, and the slight shading of a real
//   render), with a by projection onto that line. Of several fitting
//   colours the one farthest from the gray wins: a blend of a blend lies on
//   the same line, and only the figure's own colour ends it. A fit with a at
//   1 or beyond (C as strong as F or stronger) tells nothing, and a pixel of
//   the colour of one just inside it (within kFitSlack) is figure.
// - The pixel is fringe when the fit has 0 < a < 1 and either a < 1/2 (the
//   game should not draw it at all) or C lies more than kVisibleTint from F
//   in some channel. A blend within kVisibleTint of its figure colour reads
//   as that colour: mending it would change nothing the eye sees, and
//   counting it would tell of a rim nobody sees.
// - F must lie at least kMinContrast from the gray in some channel: closer
//   to it, the share a cannot be told from the rounding of the blend.
#pragma once

#include <vector>

#include "engine/frame_passes.h"
#include "formats/gif_image.h"
#include "platform/bitmap32.h"

namespace engine {

inline constexpr int kVisibleTint = 24;
inline constexpr int kFitSlack = 3;
inline constexpr int kMinContrast = 6;

// One fringe pixel of a source frame.
struct FringePixel {
  int x = 0;  // in the source frame
  int y = 0;
  float coverage = 0;  // the estimated share a of the figure, 0 < a < 1
  TColor32 colour = 0;  // the pixel as the source frame has it
  TColor32 figure = 0;  // the figure's colour F it is a blend of
  bool operator==(const FringePixel&) const = default;
};

// The fringe pixels inside the box (a crop box that holds a figure; a box
// without one gives none), row by row from the top, left to right. Pixels
// beyond the frame's edges are no background: a figure cut off by the edge
// has no fringe there.
std::vector<FringePixel> FindFringe(const platform::TBitmap32& source, const Rect& box);
// The same on a frame given as indices, with the same result as on the
// colours of its pixels.
std::vector<FringePixel> FindFringe(const formats::IndexedPixels& source, const Rect& box);
// How many pixels FindFringe gives, without keeping them.
long long CountFringe(const platform::TBitmap32& source, const Rect& box);
long long CountFringe(const formats::IndexedPixels& source, const Rect& box);

}  // namespace engine
