// The window operations of the headless converter: the slot fields are plain
// texts, the check box a fixed state, and the status output goes to a stream
// as progress instead of onto controls. It watches the run through the
// observer's events (a slot started or finished, a frame written) and hands
// what it sees on to the report.
#pragma once

#include <array>
#include <filesystem>
#include <ostream>
#include <string>

#include "cli/slot_report.h"
#include "engine/run_observer.h"
#include "engine/slot_table.h"
#include "engine/window_operations.h"
#include "platform/bitmap32.h"

namespace cli {

class ConsoleHost : public engine::WindowOperations, public engine::ConversionObserver {
 public:
  enum class Progress {
    None,   // --quiet
    Lines,  // one line per converted slot, for logs and pipes
    Bar,    // a bar over the output groups, redrawn in place on a terminal
  };

  // With a report, each converted slot's warnings follow its progress line
  // (and come whatever the progress, none included).
  ConsoleHost(std::array<std::u16string, engine::kSlotCount> slot_texts, bool clamp,
              Progress progress, std::ostream& out, ReportCollector* report = nullptr);

  std::u16string SlotText(int slot) override;
  void SetSlotColor(int, engine::SlotColor) override {}
  void SetConvertEnabled(bool) override {}
  int ProgressMax() override { return kGroupCount; }
  void SetProgressPosition(int position) override;
  bool ClampChecked() override { return clamp_; }
  platform::TBitmap32& PreviewRaster() override { return preview_; }
  // Nothing is shown: the run may leave the raster alone.
  bool ShowsPreview() override { return false; }
  void ProcessMessages() override {}
  std::filesystem::path ExeName() override;

  void SlotStarted(int slot) override;
  void AnimationLoaded(std::uint8_t first_group_number, const formats::TGIFImage& gif) override;
  void AnimationRead(const engine::AnimationFindings& findings) override;
  void DirectionsFound(const engine::Directions& directions) override;
  void FrameConverted(const engine::FrameObservation& frame) override;
  void FrameWritten(int slot, int group, int frame_number) override;
  void SlotFinished(int slot) override;

  // From now on the slots up to `slot` read as left at their default text,
  // so that a run started again goes on after them (--check past a failing
  // slot).
  void SkipThrough(int slot) { skipped_through_ = slot; }

  // Ends a bar that is still open, so that what follows starts on a line of
  // its own.
  void FinishOutput();

  int ConvertedSlots() const { return converted_slots_; }
  // The slot whose conversion has begun and not ended: after a failure, the
  // one that failed; 0 between slots.
  int ConvertingSlot() const { return converting_slot_; }
  int WrittenFrames() const { return frames_; }

  static constexpr int kGroupCount = engine::kGroupCount;

 private:
  void DrawBar(int groups_done);
  void PrintWarnings(int slot);

  std::array<std::u16string, engine::kSlotCount> slot_texts_;
  bool clamp_;
  Progress progress_;
  std::ostream& out_;
  platform::TBitmap32 preview_;
  ReportCollector* report_;

  int converting_slot_ = 0;  // started and not finished, 0 between slots
  int skipped_through_ = 0;
  int slot_frames_ = 0;
  int frames_ = 0;
  int converted_slots_ = 0;
  bool bar_open_ = false;
};

}  // namespace cli
