// Who watches a run: events named for what happens, in the order they
// happen. For each converted slot: SlotStarted, AnimationLoaded,
// AnimationRead (when the run reads the pictures), then per
// kept frame FrameConverted and (once its file is in the sink) FrameWritten,
// DirectionsFound after the last of them (when the run finds the directions
// but converts the even split), GroupFinished after each of its five groups,
// and SlotFinished when its last group is done. A slot whose conversion fails
// gets no SlotFinished. Slots left at their default text get no event.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/findings/directions.h"
#include "engine/findings/partial_frames.h"
#include "engine/frame_passes.h"
#include "engine/halo_mend.h"
#include "formats/gif_image.h"
#include "platform/bitmap32.h"

namespace engine {

// The source frame of an observation: its descriptor's size and the reader's
// pixels (kDamagedPixelColor for colours beyond the table, background gray
// where the data ended early), either as assigned to the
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
  Rect box;  // the crop box
  bool has_figure = false;  // false: written as one black pixel
  formats::FrameDamage damage;
  const platform::TBitmap32& written;  // the frame as it goes into its file
  int image = -1;  // the source frame's index in the GIF
  // When the run mends the halo: every pixel the mend changed (none, for a
  // frame without a fringe), where it lies in the frame file. Null when the
  // run does not mend.
  const std::vector<MendedPixel>* mended = nullptr;
  // The part of the source frame the frame file holds: the crop box, or
  // with RunHooks::steady the box widened and raised around the scope's
  // anchor (engine/steady.h), the added pixels key black.
  Rect placed{};
};

// What the run read from a slot's pictures before converting it.
struct AnimationFindings {
  // Known here only when the conversion takes the found blocks; otherwise
  // DirectionsFound tells them after the slot's last frame.
  bool directions_known = false;
  Directions directions;
  // The blocks the conversion takes: the found ones with blocks_found when
  // they are found, else the even split.
  BlockPlan blocks;
  bool blocks_found = false;  // blocks are the found ones
  std::vector<PartialImage> partial;  // per frame item; empty: not looked at
  bool composed = false;  // every image converted as the GIF plays it
};

class ConversionObserver {
 public:
  virtual ~ConversionObserver() = default;
  // The run begins converting the slot (1 to 13).
  virtual void SlotStarted(int /*slot*/) {}
  // The GIF of the slot whose groups begin at first_group_number is loaded.
  virtual void AnimationLoaded(std::uint8_t /*first_group_number*/, const formats::TGIFImage& /*gif*/) {}
  // What the run read from the pictures, before the slot's first frame.
  virtual void AnimationRead(const AnimationFindings& /*findings*/) {}
  virtual void FrameConverted(const FrameObservation& /*frame*/) {}
  // Where the directions begin, after the slot's last frame, when the
  // conversion took the even split (AnimationRead told them otherwise).
  virtual void DirectionsFound(const Directions& /*directions*/) {}
  // The frame's file has gone to the sink without an error.
  virtual void FrameWritten(int /*slot*/, int /*group*/, int /*frame_number*/) {}
  // Every frame of the output group has gone to the sink.
  virtual void GroupFinished(int /*slot*/, int /*group*/) {}
  // Every group of the slot is written.
  virtual void SlotFinished(int /*slot*/) {}
};

// The observers of one run, each told every event in the order they were
// added. A single observer (or none) converts to a list of its own, so a
// run with one watcher is given it as it is.
class ObserverList : public ConversionObserver {
 public:
  ObserverList() = default;
  ObserverList(ConversionObserver* observer) {  // NOLINT: a lone observer is a list
    Add(observer);
  }
  void Add(ConversionObserver* observer) {
    if (observer != nullptr) observers_.push_back(observer);
  }
  bool Empty() const { return observers_.empty(); }

  void SlotStarted(int slot) override {
    for (ConversionObserver* o : observers_) o->SlotStarted(slot);
  }
  void AnimationLoaded(std::uint8_t first_group_number, const formats::TGIFImage& gif) override {
    for (ConversionObserver* o : observers_) o->AnimationLoaded(first_group_number, gif);
  }
  void AnimationRead(const AnimationFindings& findings) override {
    for (ConversionObserver* o : observers_) o->AnimationRead(findings);
  }
  void FrameConverted(const FrameObservation& frame) override {
    for (ConversionObserver* o : observers_) o->FrameConverted(frame);
  }
  void DirectionsFound(const Directions& directions) override {
    for (ConversionObserver* o : observers_) o->DirectionsFound(directions);
  }
  void FrameWritten(int slot, int group, int frame_number) override {
    for (ConversionObserver* o : observers_) o->FrameWritten(slot, group, frame_number);
  }
  void GroupFinished(int slot, int group) override {
    for (ConversionObserver* o : observers_) o->GroupFinished(slot, group);
  }
  void SlotFinished(int slot) override {
    for (ConversionObserver* o : observers_) o->SlotFinished(slot);
  }

 private:
  std::vector<ConversionObserver*> observers_;
};

}  // namespace engine
