// Whole creatures as artists draw them, with the truth known: anti-aliased
// renders that turn through the eight directions (the images of each
// direction and where each begins known), and hard-edged pixel art (every
// pixel wholly the figure or wholly the gray) with holes in the body and
// texture colours that happen to lie between the gray and a colour beside
// them. For the findings' tests, and the benchmarks that measure them.
#pragma once

#include <string>
#include <vector>

#include "support/antialiased_figure.h"

namespace testing_support {

inline constexpr int kArtCreatures = 6;  // creatures 0 to 5, each in colours of its own
std::string ArtCreatureName(int creature);

// Creature `creature` facing direction `direction` (0 to 7, a turn of 45
// degrees each), at image `image` of a cycle of `cycle` images (the limbs
// swing through a whole cycle, so that a short cycle moves far between its
// images), on a screen of size x size.
FigureSpec TurningCreature(int creature, int direction, int image, int cycle, int size = 96);

// An action: direction b drawn in lengths[b] images, one render each, all
// of one screen. `cycle` is the images of the walk cycle (0: each
// direction's own length).
std::vector<RenderedFigure> TurningAction(int creature, const std::vector<int>& lengths, int size = 96,
                                          int cycle = 0);
// The first image of each direction in such an action.
std::vector<int> DirectionStarts(const std::vector<int>& lengths);

// The creature as pixel art: hard edges, a hole or two through the body
// (the gray showing through), and a texture of shades of each colour, some
// of them between the colour and the gray (as a blend with the gray would
// be) and some beside the holes. Its truth: every pixel drawn is figure
// wholly (coverage kSamples), the rest background.
RenderedFigure PixelArtCreature(int creature, int direction, int image, int cycle, int size = 96);
std::vector<RenderedFigure> PixelArtAction(int creature, const std::vector<int>& lengths, int size = 96);

}  // namespace testing_support
