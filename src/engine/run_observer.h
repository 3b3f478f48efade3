// Who watches a run: events named for what happens, in the order they
// happen. For each converted slot: SlotStarted, AnimationLoaded, then per
// kept frame FrameConverted and (once its file is in the sink) FrameWritten,
// and SlotFinished when its last group is done. A slot whose conversion fails
// gets no SlotFinished. Slots left at their default text get no event.
#pragma once

#include <cstdint>

#include <vector>

#include "engine/frame_passes.h"
#include "engine/halo_mend.h"
#include "formats/gif_image.h"
#include "platform/bitmap32.h"

namespace engine {

// The source frame of an observation: its descriptor's size and the reader's
// pixels (kDamagedPixelColor where damaged), either as assigned to the
// preview raster or, where the host shows no preview, as the frame's
// indices with their colours. Both give the same colours.
class SourceFrame {
 public:
  explicit SourceFrame(const platform::TBitmap32& raster) : raster_(&raster) {}
  explicit SourceFrame(const formats::IndexedPixels& indexed) : indexed_(&indexed) {}

  int Width() const { return raster_ != nullptr ? raster_->Width() : indexed_->width; }
  int Height() const { return raster_ != nullptr ? raster_->Height() : indexed_->height; }
  // One of the two is set.
  const platform::TBitmap32* Raster() const { return raster_; }
  const formats::IndexedPixels* Indexed() const { return indexed_; }

 private:
  const platform::TBitmap32* raster_ = nullptr;
  const formats::IndexedPixels* indexed_ = nullptr;
};

// One kept frame, seen after its recolouring and before its file is written.
// The references are valid only during the call.
struct FrameObservation {
  int group = 0;
  int frame_number = 0;
  SourceFrame source;
  CropBox box;
  bool has_figure = false;  // false: written as one black pixel
  formats::FrameDamage damage;
  const platform::TBitmap32& written;  // the frame as it goes into its file
  // When the run mends the halo: every pixel the mend changed (none, for a
  // frame without a fringe). Null when the run does not mend.
  const std::vector<MendedPixel>* mended = nullptr;
};

class ConversionObserver {
 public:
  virtual ~ConversionObserver() = default;
  // The run begins converting the slot (1 to 13).
  virtual void SlotStarted(int /*slot*/) {}
  // The GIF of the slot whose groups begin at first_group_number is loaded.
  virtual void AnimationLoaded(std::uint8_t first_group_number, const formats::TGIFImage& gif) = 0;
  virtual void FrameConverted(const FrameObservation& frame) = 0;
  // The frame's file has gone to the sink without an error.
  virtual void FrameWritten(int /*slot*/, int /*group*/, int /*frame_number*/) {}
  // Every group of the slot is written.
  virtual void SlotFinished(int /*slot*/) {}
};

}  // namespace engine
