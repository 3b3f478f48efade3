// The converter's report: for every converted slot, what the conversion met
// on its way, gathered by watching the run frame by frame (nothing is
// converted a second time). The findings themselves are the engine's
// (engine/findings/); the collector counts them per slot and keeps every
// written frame for the contact sheet.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/findings/drift.h"
#include "engine/halo_mend.h"
#include "engine/run_observer.h"
#include "engine/slot_table.h"

namespace cli {

struct SlotReport {
  int slot = 0;
  std::string gif;  // absolute; UTF-8 unless gif_exact is false
  bool gif_exact = true;  // false: the name's bytes are not UTF-8
  int first_group = 0;
  int frames = 0;          // N, as the reader counts the frames
  int images = 0;          // N without the image-less item after the last image
  int block_length = 0;    // D = N div 8
  int frames_written = 0;  // 5 x D
  int unused_frames = 0;   // N - 8 x D
  int unused_images = 0;   // images beyond the eighth block: what is lost
  bool ends_early = false;  // the reader ran out of data: probably cut off
  int empty_frames = 0;    // kept frames of background gray alone
  int edge_frames = 0;     // undamaged kept frames whose figure touches the border
  int damaged_frames = 0;  // kept frames whose data ends early or uses colours beyond the table
  long long halo_pixels = 0;  // fringe pixels (engine/findings/fringe.h)
  int halo_frames = 0;  // kept frames holding halo pixels
  bool mend_halo = false;     // the run mended the fringe (--mend-halo)
  long long halo_mended = 0;  // pixels the mend changed
  // The "g:n" labels of the kept frames behind each count, in run order.
  std::vector<std::string> empty_list, edge_list, damaged_list, halo_list;
  std::vector<std::string> cut_list;  // the kept frame the file ends in, if any
  // The largest drift (engine/findings/drift.h) over the slot's groups:
  // figures, not warnings.
  int drift_x = 0;
  int drift_y = 0;
  // What the pictures say (with the run's find_in_pictures): where each
  // direction begins, and the kept frames whose picture when the GIF plays
  // is not the image alone.
  bool pictures_read = false;
  engine::Directions directions;
  engine::BlockPlan even;    // the even split, b x D
  bool blocks_asked = false;  // --blocks found: the conversion was to take the found blocks
  bool blocks_found = false;  // the conversion took the found blocks
  std::array<int, engine::kGroupsPerSlot> group_lengths{};  // the frames of each output group
  // Under the even split, the kept frames whose image the found blocks give
  // to another direction ("g:n"), and the groups holding them.
  std::vector<std::string> other_direction_list;
  std::vector<int> mixed_groups;
  int partial_frames = 0;
  std::vector<std::string> partial_list;
  bool composed = false;  // every image converted as the GIF plays it
  // With --steady: the pixels the padding to the steady boxes added to the
  // slot's frame files (4 bytes each).
  long long steady_added_pixels = 0;
};

// One frame file the run wrote, for the contact sheet.
struct WrittenFrame {
  int slot = 0;
  int group = 0;
  int frame_number = 0;
  int width = 0;
  int height = 0;
  // Where the frame came from: the source frame's size and the top-left
  // corner in it of the box the frame file holds (the crop box, or with
  // --steady the steady box; 0, 0 for an empty frame), and the source
  // frame's delay in hundredths of a second (-1: the GIF gives none).
  int source_width = 0;
  int source_height = 0;
  int left = 0;
  int top = 0;
  bool has_figure = false;
  int delay = -1;
  unsigned marks = 0;  // engine::FrameMark bits
  // What the mend changed in the frame file, for the sheet's before and
  // after; empty without the mend.
  std::vector<engine::MendedPixel> mended;
};

// Watches a run and keeps a report per converted slot.
class ReportCollector : public engine::ConversionObserver {
 public:
  // The fields' texts name each slot's GIF.
  explicit ReportCollector(std::array<std::u16string, engine::kSlotCount> slot_texts);

  void AnimationLoaded(std::uint8_t first_group_number, const formats::TGIFImage& gif) override;
  void AnimationRead(const engine::AnimationFindings& findings) override;
  void FrameConverted(const engine::FrameObservation& frame) override;
  void DirectionsFound(const engine::Directions& directions) override;
  void GroupFinished(int slot, int group) override;

  // In the order the run converted the slots.
  const std::vector<SlotReport>& Slots() const { return slots_; }
  const std::vector<WrittenFrame>& Frames() const { return frames_; }
  // The report of the slot, if the run has loaded its GIF.
  const SlotReport* Find(int slot) const;
  // Forgets what was seen of the slot (the one a failure stopped in, whose
  // numbers would be partial).
  void Drop(int slot);

 private:
  std::array<std::u16string, engine::kSlotCount> slot_texts_;
  std::vector<SlotReport> slots_;
  std::vector<WrittenFrame> frames_;
  std::string last_image_label_;  // the loading slot's last image, if kept
  // Of the slot being converted: each image's delay, and the drift of the
  // group being converted.
  std::vector<int> delays_;
  engine::DriftRange group_drift_;
  std::vector<engine::PartialImage> partial_;  // per frame item, from AnimationRead
  const engine::PartialImage* PartialOf(int image) const;
  const formats::TGIFImage* gif_ = nullptr;  // the loading slot's, until its frames are done
};

}  // namespace cli
