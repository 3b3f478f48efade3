// The converter's console: prints the run's events as they come (a line per
// converted slot, or a bar over the given slots' groups redrawn in place on
// a terminal, or nothing) and each finished slot's warnings, and counts what
// the summary tells. It only prints: the findings come from the report.
#pragma once

#include <ostream>

#include "cli/report/report_collector.h"
#include "engine/run_observer.h"

namespace cli {

class ConsolePrinter : public engine::ConversionObserver {
 public:
  enum class Progress {
    None,   // --quiet
    Lines,  // one line per converted slot, for logs and pipes
    Bar,    // a bar over the output groups, redrawn in place on a terminal
  };

  // given_slots: how many slots the run is to convert, the bar's whole. With
  // a report, each converted slot's warnings follow its progress line (and
  // come whatever the progress, none included).
  ConsolePrinter(Progress progress, int given_slots, std::ostream& out, const ReportCollector* report = nullptr);

  void SlotStarted(int slot) override;
  void FrameWritten(int slot, int group, int frame_number) override;
  void GroupFinished(int slot, int group) override;
  void SlotFinished(int slot) override;

  // Ends a bar that is still open, so that what follows starts on a line of
  // its own.
  void FinishOutput();

  int ConvertedSlots() const { return converted_slots_; }
  // The slot whose conversion has begun and not ended: after a failure, the
  // one that failed; 0 between slots.
  int ConvertingSlot() const { return converting_slot_; }
  int WrittenFrames() const { return frames_; }

 private:
  void DrawBar();
  void PrintWarnings(int slot);

  Progress progress_;
  int bar_groups_;  // the given slots' groups
  std::ostream& out_;
  const ReportCollector* report_;

  int converting_slot_ = 0;  // started and not finished, 0 between slots
  int started_slots_ = 0;
  int slot_groups_ = 0;  // of the slot being converted
  int slot_frames_ = 0;
  int frames_ = 0;
  int converted_slots_ = 0;
  bool bar_open_ = false;
};

}  // namespace cli
