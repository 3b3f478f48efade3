// A steady figure: every frame of a scope (a group, a slot, or the whole
// run) cropped to a box whose top row and centre column are the same source
// row and column for every frame of the scope, so that the game, which
// places a frame by its top-centre (CenterX = width div 2, CenterY 0),
// shows the figure where the source has it instead of moving it with each
// frame's own crop box. A frame's box is its figure's crop box widened to
// the left or right and raised to the anchor row, never narrowed: every
// figure pixel stays, and the added pixels are the key black that a
// background pixel inside the box becomes after the passes.
//
// Coordinates are those the conversion crops in: each source frame's own
// (for a GIF whose images cover the screen, the screen's), and the frames
// of several groups or GIFs are laid over one another by those frames'
// top-left corners.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "engine/findings/directions.h"
#include "engine/frame_passes.h"
#include "formats/gif_image.h"
#include "platform/bitmap32.h"

namespace engine {

// Which frames share one anchor: none (each frame its own box, the
// default), each output group, each slot's five groups, or every group of
// the run.
enum class SteadyScope { None, Group, Slot, All };

// The scope's name as the command line and the report give it ("group",
// "slot", "all"; empty for None).
std::string_view SteadyScopeName(SteadyScope scope);

// The source row and column every frame of a scope is placed by.
struct SteadyAnchor {
  bool any = false;  // false: the scope has no frame with a figure
  int column = 0;    // crop left + width div 2 of every steady box
  int row = 0;       // the top of every steady box
  bool operator==(const SteadyAnchor&) const = default;
};

// The anchor of the figures' crop boxes:
//
// - the row is the smallest top among them;
// - the column is the one that adds the fewest pixels over the scope, the
//   leftmost of several such. A box of width W and left L has its centre at
//   L + W div 2, so to hold the figure's columns [l, r) with its centre on
//   column c it needs W = 2 (c - l) where c - l >= r - c (an even width,
//   the figure reaching c - l columns left of c), else W = 2 (r - c) - 1
//   (odd, reaching r - c - 1 right of c); at the figure's own centre that
//   is its own width. Each frame's cost H x W (H its height from the
//   anchor row) falls by steps of 2H up to its own centre and rises by
//   steps of 2H after it, so the sum over the scope is convex in c, and
//   its smallest value is found by a binary search over the columns
//   between the leftmost and the rightmost own centre, for the first
//   column whose next one adds no fewer pixels.
SteadyAnchor FindAnchor(const std::vector<Rect>& figures);

// The box a frame with the figure's crop box is written with: raised to
// the anchor's row (a figure above it, which a scope's own anchor never
// has, keeps its top) and widened so that left + width div 2 is the
// anchor's column.
Rect SteadyBox(const Rect& figure, const SteadyAnchor& anchor);

// The pixels SteadyBox adds to the figure's box.
long long AddedPixels(const Rect& figure, const Rect& steady);

// The cut-out of the figure's box, after the passes (and the mend), padded
// to the steady box with the key black.
void PadToSteadyBox(platform::TBitmap32& frame, const Rect& figure, const Rect& steady);

// A kept frame as the look for the boxes decoded it, and the crop box it
// found, held for its conversion, which then neither decodes the frame nor
// looks for its box a second time. Where one index alone has the
// background's colour (the usual case) every index outside the crop box is
// that one, so only the box's indices are held and the rest is filled in
// again: a figure's box is a fraction of its frame, and what is held costs
// fresh memory. Otherwise the whole frame is held.
class HeldFrame {
 public:
  // Holds the decoded frame's indices; `pixels` keeps its memory, for the
  // next frame to be decoded into.
  HeldFrame(int image, const formats::IndexedPixels& pixels, const formats::FrameDamage& damage,
            bool has_figure, const Rect& box);

  int Image() const { return image_; }  // the frame item's index in the GIF
  const formats::FrameDamage& Damage() const { return damage_; }
  bool HasFigure() const { return has_figure_; }
  const Rect& Box() const { return box_; }  // as FindCropBox gives it
  // The frame's indices and colours into `pixels`, as the frame's decoding
  // gives them, in memory `pixels` already has where it is large enough;
  // the held indices' memory is given up.
  void RestoreInto(formats::IndexedPixels& pixels);
  // The bytes HeldFrame would hold for the frame.
  static std::size_t BytesFor(const formats::IndexedPixels& pixels, bool has_figure, const Rect& box);

 private:
  int image_ = -1;
  formats::FrameDamage damage_;
  bool has_figure_ = false;
  Rect box_;
  int width_ = 0;
  int height_ = 0;
  std::array<platform::TColor32, 256> colours_{};
  Rect held_;  // the part of the frame held: the crop box (none without figure) or the whole frame
  std::uint8_t background_ = 0;  // every index outside held_
  std::vector<std::uint8_t> indices_;  // held_'s rows, back to back
};
// The most bytes a slot holds (a full creature's 60 kept frames of
// 200 x 200 take 2.4 MB of indices, their boxes' indices about a quarter
// of it): beyond it a frame is decoded again.
inline constexpr std::size_t kHeldBytes = std::size_t{64} << 20;

// The crop boxes of a slot's kept frames with a figure, per output group,
// found as the conversion finds them (from the indices, or from the picture
// when it is damaged or, with compose, as the GIF plays it) without cutting
// anything out: what the anchor needs before the first frame is written.
// A frame whose box cannot be had (its colour table missing, say) is left
// out: its conversion then fails as it would. With `held`, the indices of
// the frames read from indices go there, in the conversion's order, while
// their bytes fit in *budget.
std::array<std::vector<Rect>, 5> KeptFigureBoxes(const formats::TGIFImage& gif, const BlockPlan& blocks,
                                                 bool compose, std::vector<HeldFrame>* held = nullptr,
                                                 std::size_t* budget = nullptr);

}  // namespace engine
