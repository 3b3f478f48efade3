// What a kept frame tells about its animation, found from the frame and its
// crop box: nothing but background gray (empty), a figure that touches the
// frame's border (edge, probably cut off), data that ends early or colours
// beyond the table (damaged), the fringe blended with the background (halo,
// findings/halo.h, mended or not), and a picture that differs when the GIF plays (partial,
// findings/partial_frames.h). The run's observers collect these; the report and the
// contact sheet only count and show them.
#pragma once

#include <array>
#include <string_view>

#include "engine/findings/partial_frames.h"
#include "engine/frame_passes.h"
#include "engine/run_observer.h"
#include "formats/gif_image.h"

namespace engine {

// The marks a kept frame can carry, as bits of one set.
enum FrameMark : unsigned {
  kMarkEmpty = 1,    // background gray alone, written as 1 x 1 black
  kMarkEdge = 2,     // the figure's box touches the border
  kMarkDamaged = 4,  // data ends early (the rest is background) or colours beyond the table (black)
  kMarkHalo = 8,     // halo pixels
  kMarkOtherDirection = 16,  // the found blocks give its image to another direction
  kMarkPartial = 32,         // its picture when the GIF plays is not the image alone
  kMarkMended = 64,          // halo pixels, mended (instead of kMarkHalo)
};

// Every mark with the name the report's warnings give its kind, in the
// order the page shows them; "mended" is the halo warning's frame once the
// run mended it.
struct FrameMarkName {
  FrameMark mark;
  std::string_view kind;
};
inline constexpr std::array<FrameMarkName, 7> kFrameMarks = {{
    {kMarkEmpty, "empty"},
    {kMarkEdge, "edge"},
    {kMarkDamaged, "damaged"},
    {kMarkHalo, "halo"},
    {kMarkMended, "mended"},
    {kMarkOtherDirection, "directions"},
    {kMarkPartial, "partial"},
}};

// Whether the box (of a frame with a figure) reaches any of the four borders
// of a frame of the given size.
bool TouchesBorder(const Rect& box, int width, int height);

// Everything found in one kept frame.
struct FrameFindings {
  bool empty = false;
  bool edge = false;
  bool damaged = false;
  long long halo_pixels = 0;
  bool halo_mended = false;  // the run mended those pixels (RunHooks::mend_halo)
  bool partial = false;
  unsigned Marks() const;  // FrameMark bits
};

// The findings of a frame as the run saw it. The black that stands for
// colours beyond the table counts as figure and often reaches the border,
// so such a frame is told as damaged, not as cut off; an image whose data
// ends early crops to the pixels it gave (the rest is background) and is
// told as cut off where those reach the border; an empty frame has neither edge nor
// halo. `played` is how the frame's image looks when the GIF plays (null:
// not looked at). An image smaller than the screen may have its figure at
// its own edge while the figure the GIF shows goes on beyond it, so it is
// cut off only where the picture as it plays reaches the screen's border
// too, unless the frame was converted as it plays (`composed`): then its
// box is the played figure's own.
FrameFindings FindInFrame(const FrameObservation& frame, const PartialImage* played = nullptr,
                          bool composed = false);

// Whether the image's data ends before its last pixel, decoded here for an
// image the run does not keep. A frame whose raster cannot be had (a
// declared size beyond the limit) tells nothing here.
bool ImageDataEndsEarly(const formats::TGIFFrame& frame);

}  // namespace engine
