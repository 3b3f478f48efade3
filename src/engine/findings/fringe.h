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
//   render), with a by projection onto that line. A pixel more than two
//   steps from the background cannot be a blend: of the fitting colours,
//   one of such a pixel wins, and of several of those the one C lies
//   closest to the line of (two colours of a figure can lie almost on one
//   line from the gray, a dark body beside black legs, and taking the
//   stronger would make a pixel the body covers mostly look covered less
//   than half). Without one, the colour farthest from the gray wins: a
//   blend of a blend lies on the same line, and only the figure's own
//   colour ends it. A fit with a at 1 or beyond (C as strong as F or
//   stronger) tells nothing, and a pixel of the colour of one just inside
//   it (within kFitSlack) is figure.
// - The share a is known only as well as the rounding of C to whole numbers
//   allows: each channel may be off by less than kRoundingError, whichever
//   way it was rounded, which moves a by up to kRoundingError x (|F - G| in
//   the three channels summed) / |F - G|^2 (FringePixel::rounding). The
//   figure "covers half or more" where a lies within that reach of 1/2 or
//   above it, so a pixel of true coverage 1/2 is never keyed however its
//   colour was rounded (at 16 levels of coverage, a colour 40 or more from
//   the gray in its strongest channel still keys 7/16 both ways).
// - The pixel is fringe when the fit has 0 < a < 1 and either it covers
//   less than half (the game should not draw it at all) or C lies more than
//   kVisibleTint from F in some channel. A blend within kVisibleTint of its
//   figure colour reads as that colour: mending it would change nothing the
//   eye sees, and counting it would tell of a rim nobody sees.
// - F must lie at least kMinContrast from the gray in some channel: closer
//   to it, the share a cannot be told from the rounding of the blend.
// - A fringe is a property of an outline, not of one pixel: a frame has
//   fringe only where at least one in kOutlineShare of its outline pixels
//   (figure pixels with background among their eight neighbours) are
//   fringe; else it has none. Hard-edged pixel art has texture colours that
//   happen to lie between a colour and the gray, and shades of a near-gray
//   colour that lie on one line from the gray, some of them beside the
//   background or a hole: at most 12 % of a frame's outline on the tests'
//   pixel art, against at least 31 % on every anti-aliased creature of
//   theirs (the near-gray ones, whose faint blends read as the figure, the
//   lowest) and over half on the others; one in five lies between.
#pragma once

#include <vector>

#include "engine/frame_passes.h"
#include "formats/gif_image.h"
#include "platform/bitmap32.h"

namespace engine {

inline constexpr int kVisibleTint = 24;
inline constexpr int kFitSlack = 3;
inline constexpr int kMinContrast = 6;
inline constexpr int kRoundingError = 1;
inline constexpr int kOutlineShare = 5;

// One fringe pixel of a source frame.
struct FringePixel {
  int x = 0;  // in the source frame
  int y = 0;
  float coverage = 0;  // the estimated share a of the figure, 0 < a < 1
  TColor32 colour = 0;  // the pixel as the source frame has it
  TColor32 figure = 0;  // the figure's colour F it is a blend of
  // How far the rounding of the pixel's colour to whole numbers can have
  // moved the estimate (kRoundingError, through the projection).
  float rounding = 0;
  // Whether the figure may cover half of the pixel or more: so it is drawn
  // in the figure's colour, and keyed only where even the rounding cannot
  // bring the coverage to a half.
  constexpr bool HalfOrMore() const { return coverage + rounding >= 0.5f; }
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
