// The converter's report: for every converted slot, what the conversion met
// on its way, gathered by watching the run frame by frame (nothing is
// converted a second time), and the warnings an artist should see.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "engine/halo_mend.h"
#include "engine/run_hooks.h"
#include "engine/slot_table.h"
#include "platform/bitmap32.h"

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
  int damaged_frames = 0;  // kept frames the reader had to patch with black
  long long halo_pixels = 0;  // fringe pixels (engine/findings/fringe.h)
  int halo_frames = 0;  // kept frames holding halo pixels
  bool mend_halo = false;     // the run mended the fringe (--mend-halo)
  long long halo_mended = 0;  // pixels the mend changed
  // The "g:n" labels of the kept frames behind each count, in run order.
  std::vector<std::string> empty_list, edge_list, damaged_list, halo_list;
  std::vector<std::string> cut_list;  // the kept frame the file ends in, if any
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
  kMarkMended = 16,  // halo pixels, mended
};

// One warning of a slot: its kind (the JSON name), its count, every frame it
// is about ("g:n", none for what concerns unkept images), and its line.
struct Warning {
  std::string kind;
  long long count = 0;
  std::vector<std::string> frames;
  std::string text;  // the line without the program's name before it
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
  // What the mend changed in the frame file, for the sheet's before and
  // after; empty without the mend.
  std::vector<engine::MendedPixel> mended;
};

// "<group>_<frame>.bmp", as the run names the file.
std::string FrameFileName(const WrittenFrame& frame);

// A failed run: the slot being converted (0 when the failure came after the
// last slot, with liste.txt) and the message as shown.
struct Failure {
  int slot = 0;
  std::string message;
  std::string gif;  // the slot's GIF as shown, empty for slot 0
};

// The fringe pixels inside the box (engine/findings/fringe.h): the blend of
// the figure and the gray that an anti-aliased figure leaves along its
// outline, which the game shows as a gray rim unless the run mends it.
long long CountHaloPixels(const platform::TBitmap32& source, const engine::CropBox& box);
// The same of a source frame in either of its forms.
long long CountHaloPixels(const engine::SourceFrame& source, const engine::CropBox& box);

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
  std::string last_image_label_;  // the loading slot's last image, if kept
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

// The slot's warnings; none when all is well.
std::vector<Warning> Warnings(const SlotReport& report);

// "0:1, 0:2 and 3 more": up to eight labels, then how many more.
std::string NamedFrames(const std::vector<std::string>& labels);

// The report as a table with a header line, for people; a line per failure
// after it.
std::string ReportTable(const std::vector<SlotReport>& slots, const std::vector<Failure>& failures);

// What --clean did: the names removed, and those it could not remove with
// the system's reason.
struct CleanOutcome {
  std::vector<std::string> removed;
  std::vector<std::pair<std::string, std::string>> not_removed;
};

// Everything the JSON report tells besides the slots.
struct RunSummary {
  std::filesystem::path export_folder;  // empty when it was never formed
  std::vector<Failure> failures;        // the first is "failed"
  std::vector<int> not_reached;         // given slots a failure kept the run from
  bool liste_written = false;
  std::optional<std::filesystem::path> sheet;
  std::vector<std::string> leftovers;
  std::optional<CleanOutcome> clean;
  bool mend_halo = false;  // --mend-halo
};

// The version of the JSON report's keys (docs/report-json.md): raised only
// when a key changes its meaning or goes; new keys may come within one.
// 2: halo_pixels counts the fringe as engine/findings/fringe.h finds it
// (before, only pixels within 8 of the gray), and halo_mended is new.
inline constexpr int kReportFormat = 2;

// The report as one JSON object (indented, ending in a line end).
std::string ReportJson(const std::vector<SlotReport>& slots, const RunSummary& run);

}  // namespace cli
