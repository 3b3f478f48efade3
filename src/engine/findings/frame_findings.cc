#include "engine/findings/frame_findings.h"

#include "engine/findings/halo.h"
#include "platform/bitmap32.h"

namespace engine {

bool TouchesBorder(const Rect& box, int width, int height) {
  return box.left == 0 || box.top == 0 || box.right == width || box.bottom == height;
}

unsigned FrameFindings::Marks() const {
  unsigned marks = 0;
  if (empty) marks |= kMarkEmpty;
  if (edge) marks |= kMarkEdge;
  if (damaged) marks |= kMarkDamaged;
  if (halo_pixels > 0) marks |= halo_mended ? kMarkMended : kMarkHalo;
  if (partial) marks |= kMarkPartial;
  return marks;
}

FrameFindings FindInFrame(const FrameObservation& frame, const PartialImage* played, bool composed) {
  FrameFindings found;
  found.damaged = frame.damage.Any();
  found.partial = played != nullptr && played->differs;
  if (!frame.has_figure) {
    found.empty = true;
    return found;
  }
  const bool at_border_as_played =
      composed || played == nullptr || !played->looked_at || played->figure_at_border;
  // The black of colours beyond the table is no figure of the file's own;
  // the rest an image's data never reached is background, outside the box.
  found.edge = frame.damage.pixels_beyond_table == 0 && at_border_as_played &&
               TouchesBorder(frame.box, frame.source.Width(), frame.source.Height());
  // A run that mends has found the fringe already: every fringe pixel is
  // mended, so the count and the mend always agree.
  found.halo_mended = frame.mended != nullptr;
  found.halo_pixels = frame.mended != nullptr ? static_cast<long long>(frame.mended->size())
                                              : CountHaloPixels(frame.source, frame.box);
  return found;
}

bool ImageDataEndsEarly(const formats::TGIFFrame& frame) {
  try {
    formats::FrameDamage damage;
    // Indices are given only where every pixel is decoded: a quarter of the
    // memory of the assign, and the usual answer.
    formats::IndexedPixels indices;
    if (frame.DecodeIndices(indices, damage)) return false;
    platform::TBitmap32 scratch;
    frame.AssignTo(scratch, damage);
    return damage.data_ended_early;
  } catch (...) {
    return false;
  }
}

}  // namespace engine
