// The converter's report: for every converted slot, what the conversion met
// on its way, gathered by watching the run frame by frame (nothing is
// converted a second time), and the warnings an artist should see.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/run_hooks.h"
#include "engine/slot_table.h"
#include "platform/bitmap32.h"

namespace cli {

struct SlotReport {
  int slot = 0;
  std::string gif;  // absolute, UTF-8
  int first_group = 0;
  int frames = 0;          // N, as the reader counts the frames
  int block_length = 0;    // D = N div 8
  int frames_written = 0;  // 5 x D
  int unused_frames = 0;   // N - 8 x D
  int empty_frames = 0;    // kept frames of background gray alone
  int edge_frames = 0;     // kept frames whose figure's box touches the border
  int damaged_frames = 0;  // kept frames the reader had to patch with black
  long long halo_pixels = 0;
  int halo_frames = 0;  // kept frames holding halo pixels
  // How far the game moves a figure that stood still in the GIF: the
  // largest, over the slot's groups, of the range of the crop box's centre
  // (left + width div 2, where CenterX places the frame) and of its top
  // (CenterY:0), among frames with a figure. Figures, not warnings.
  int drift_x = 0;
  int drift_y = 0;
};

// What the report marks in one written frame, as bits.
enum FrameMark : unsigned {
  kMarkEmpty = 1,    // background gray alone, written as 1 x 1 black
  kMarkEdge = 2,     // the figure's box touches the border
  kMarkDamaged = 4,  // the reader patched it with black
  kMarkHalo = 8,     // halo pixels
};

// One frame file the run wrote, for the contact sheet.
struct WrittenFrame {
  int slot = 0;
  int group = 0;
  int frame_number = 0;
  int width = 0;
  int height = 0;
  // Where the frame came from: the source frame's size and the crop box's
  // top-left corner in it (0, 0 for an empty frame), and the source frame's
  // delay in hundredths of a second (-1: the GIF gives none).
  int source_width = 0;
  int source_height = 0;
  int left = 0;
  int top = 0;
  bool has_figure = false;
  int delay = -1;
  unsigned marks = 0;  // FrameMark bits
};

// "<group>_<frame>.bmp", as the run names the file.
std::string FrameFileName(const WrittenFrame& frame);

// A failed run: the slot being converted (0 when the failure came after the
// last slot, with liste.txt) and the message as shown.
struct Failure {
  int slot = 0;
  std::string message;
};

// Pixels inside the box whose red, green and blue each lie within 8 of 170,
// that are neither of the two background grays, and that have a background
// gray (170 or 173) among their four neighbours inside the raster: the
// fringe an anti-aliased figure leaves on the gray, which the conversion
// keeps.
long long CountHaloPixels(const platform::TBitmap32& source, const engine::CropBox& box);

// Watches a run and keeps a report per converted slot.
class ReportCollector : public engine::ConversionObserver {
 public:
  // The fields' texts name each slot's GIF.
  explicit ReportCollector(std::array<std::u16string, engine::kSlotCount> slot_texts);

  void AnimationLoaded(std::uint8_t first_group_number, const formats::TGIFImage& gif) override;
  void FrameConverted(const engine::FrameObservation& frame) override;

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
  // Of the slot being converted: each image's delay, and the range of the
  // crop box's centre and top over the group being converted.
  std::vector<int> delays_;
  int drift_group_ = -1;
  int min_centre_ = 0, max_centre_ = 0, min_top_ = 0, max_top_ = 0;
};

// "slot 5 (alert)": a slot and its action.
std::string SlotName(int slot);

// "slot 5 (alert), "/path/alert.gif"": how warnings and errors name a slot.
std::string SlotLabel(int slot, const std::string& gif);

// "1 frame", "2 frames": a number with the word that goes with it.
std::string Counted(long long n, const char* one, const char* many);

// The warning lines for the slot, each without the program's name before it
// or a line end after it; none when all is well.
std::vector<std::string> Warnings(const SlotReport& report);

// The report as a table with a header line, for people.
std::string ReportTable(const std::vector<SlotReport>& slots,
                        const std::optional<Failure>& failure);

// What the run did besides its slots, for the JSON report.
struct RunFacts {
  std::vector<int> not_reached;  // slots given but never reached, rising
  bool liste_written = false;
  std::optional<std::string> sheet;  // the contact sheet's path, when one was written
};

// The version of the JSON report's keys (docs/report-json.md): raised only
// when a key changes its meaning or goes; new keys may come within one.
inline constexpr int kReportFormat = 1;

// The report as one JSON object (indented, ending in a line end).
std::string ReportJson(const std::string& export_folder, const std::vector<SlotReport>& slots,
                       const std::optional<Failure>& failure, const RunFacts& facts = {});

}  // namespace cli
