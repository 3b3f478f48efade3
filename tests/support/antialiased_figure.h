// Figures anti-aliased against the background gray, as a 3D or paint program
// renders them, with the truth kept beside the picture: each pixel is drawn
// from 4 x 4 samples, and its coverage (the samples the figure covers) and
// the figure's colour there are kept, so that a frame file can be measured
// against the frame the game should have been given. Shared by the tests and
// the benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/gif_writer.h"

namespace testing_support {

// One shape of a figure in one flat colour (0xRRGGBB). Later shapes are drawn
// over earlier ones.
struct FigureShape {
  enum class Kind { Ellipse, Stroke, Box };
  Kind kind = Kind::Ellipse;
  // Ellipse: centre (x0, y0), radii (x1, y1). Stroke: a line from (x0, y0) to
  // (x1, y1) with round ends, `half_width` either side of it. Box: the
  // corners (x0, y0) and (x1, y1).
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double half_width = 0;
  std::uint32_t colour = 0;
};

struct FigureSpec {
  int width = 0;
  int height = 0;
  std::vector<FigureShape> shapes;
  // False: drawn with hard edges (a pixel is the figure where it covers at
  // least half), so there is no fringe at all.
  bool antialiased = true;
};

inline constexpr int kSamples = 16;  // per pixel: 4 x 4
inline constexpr std::uint32_t kGray = 0xAAAAAA;

// The figure as rendered onto the gray, and its truth.
struct RenderedFigure {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;    // 0xRRGGBB, as the GIF holds them
  std::vector<std::uint8_t> coverage;   // samples covered, 0 to kSamples
  std::vector<std::uint32_t> figure;    // the figure's colour, where covered

  std::size_t At(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
  }
};

// Renders the figure: where a pixel's samples fall on several shapes, the
// colour most of them show is the figure's colour there, and the pixel is
// that colour blended with the gray by its coverage, rounded per channel.
RenderedFigure RenderFigure(const FigureSpec& spec);

// An animation of the renders, one image each, sharing one global colour
// table (gray first); a delay of 8 per frame.
GifBytes FigureGif(const std::vector<RenderedFigure>& frames);

// A few whole creatures (a body, a head, legs, a tail or a spear as thin
// parts, armour of near-gray inside the body), `phase` moving their limbs:
// creature 0 to 3, each in colours of its own (near the gray and far from
// it).
FigureSpec Creature(int creature, int phase, int size = 200);
std::string CreatureName(int creature);

// What a frame file gives of the figure's outline (the pixels it covers in
// part): how many are as the game should show them (the figure's colour
// within 24 in every channel where the coverage is half or more, the key
// black elsewhere), and how many show gray-tinted (drawn, and either more
// than 24 from the figure's colour or where it covers less than half).
struct OutlineMeasure {
  long long outline = 0;
  long long as_ideal = 0;
  long long tinted = 0;
  // Pixels of full coverage that differ between two frame files of the
  // same frame (MeasureChanged).
  long long full_changed = 0;
  OutlineMeasure& operator+=(const OutlineMeasure& m);
  double ShareAsIdeal() const { return outline == 0 ? 1.0 : static_cast<double>(as_ideal) / static_cast<double>(outline); }
};

// The frame file's pixels (0xAARRGGBB, width x height, top row first) whose
// top-left corner lies at (left, top) of the rendered frame; the figure's
// colours are taken through the clamp where `clamp` is set, as the frame
// file holds them.
struct FramePixels {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

OutlineMeasure MeasureOutline(const RenderedFigure& truth, const FramePixels& frame, bool clamp);
// Full-coverage pixels where the two files of one frame differ.
long long MeasureChanged(const RenderedFigure& truth, const FramePixels& plain, const FramePixels& mended);

}  // namespace testing_support
