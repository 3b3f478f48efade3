// What a kept frame tells about its animation, found from the frame and its
// crop box: nothing but background gray (empty), a figure that touches the
// frame's border (edge, probably cut off), pixels the reader patched with
// black (damaged), and the near-gray fringe beside the background (halo,
// findings/halo.h). The run's observers collect these; the report and the
// contact sheet only count and show them.
#pragma once

#include <array>
#include <string_view>

#include "engine/frame_passes.h"
#include "engine/run_observer.h"
#include "formats/gif_image.h"

namespace engine {

// The four marks a kept frame can carry, as bits of one set.
enum FrameMark : unsigned {
  kMarkEmpty = 1,    // background gray alone, written as 1 x 1 black
  kMarkEdge = 2,     // the figure's box touches the border
  kMarkDamaged = 4,  // the reader patched it with black
  kMarkHalo = 8,     // halo pixels
};

// Every mark with the name the report's warnings give its kind, in the
// order the page shows them.
struct FrameMarkName {
  FrameMark mark;
  std::string_view kind;
};
inline constexpr std::array<FrameMarkName, 4> kFrameMarks = {{
    {kMarkEmpty, "empty"},
    {kMarkEdge, "edge"},
    {kMarkDamaged, "damaged"},
    {kMarkHalo, "halo"},
}};

// Whether the box (of a frame with a figure) reaches any of the four borders
// of a frame of the given size.
bool TouchesBorder(const CropBox& box, int width, int height);

// Everything found in one kept frame.
struct FrameFindings {
  bool empty = false;
  bool edge = false;
  bool damaged = false;
  long long halo_pixels = 0;
  unsigned Marks() const;  // FrameMark bits
};

// The findings of a frame as the run saw it. The black that stands for
// damage counts as figure and often reaches the border, so a damaged frame
// is told as damaged, not as cut off; an empty frame has neither edge nor
// halo.
FrameFindings FindInFrame(const FrameObservation& frame);

// Whether the image's data ends before its last pixel, decoded here for an
// image the run does not keep. A frame whose raster cannot be had (a
// declared size beyond the limit) tells nothing here.
bool ImageDataEndsEarly(const formats::TGIFFrame& frame);

}  // namespace engine
