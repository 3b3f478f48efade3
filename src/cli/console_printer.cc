/*
 * Turns a run's events into counts and console text. SlotStarted clears the per-slot counts, the
 * frame and group events raise them, and SlotFinished reports them, so the events must come in
 * that order. Warnings are looked up as the slot finishes: a report that does not hold the slot by
 * then prints none.
 */
#include "cli/console_printer.h"

#include <algorithm>
#include <string>

#include "cli/report/warning_words.h"
#include "engine/slot_table.h"

namespace cli {

ConsolePrinter::ConsolePrinter(Progress progress, int given_slots, std::ostream& out, const ReportCollector* report)
    : progress_(progress), bar_groups_(engine::kGroupsPerSlot * given_slots), out_(out), report_(report) {}

void ConsolePrinter::SlotStarted(int slot) {
  converting_slot_ = slot;
  ++started_slots_;
  // Cleared here and not at the finish, so groups of a slot that failed midway do not count
  // towards the next.
  slot_groups_ = 0;
  slot_frames_ = 0;
}

void ConsolePrinter::FrameWritten(int, int, int) {
  ++frames_;
  ++slot_frames_;
}

void ConsolePrinter::GroupFinished(int, int) {
  ++slot_groups_;
  if (progress_ == Progress::Bar) DrawBar();
}

void ConsolePrinter::SlotFinished(int slot) {
  converting_slot_ = 0;
  ++converted_slots_;
  if (progress_ == Progress::Lines) {
    const int first_group = engine::FirstGroupNumber(slot);
    out_ << SlotName(slot) << ": " << Counted(slot_frames_, "frame", "frames") << ", groups " << first_group
         << " to " << first_group + engine::kGroupsPerSlot - 1 << '\n'
         << std::flush;
  }
  PrintWarnings(slot);
}

void ConsolePrinter::PrintWarnings(int slot) {
  if (report_ == nullptr) return;
  const SlotReport* report = report_->Find(slot);
  if (report == nullptr) return;
  const std::vector<engine::Warning> warnings = Warnings(*report);
  // Returning before FinishOutput leaves an open bar to be redrawn in place.
  if (warnings.empty()) return;
  // The bar is redrawn after the next group, on the line below.
  FinishOutput();
  for (const engine::Warning& warning : warnings) out_ << "tessevar-convert: " << WarningLine(*report, warning) << '\n';
  out_ << std::flush;
}

void ConsolePrinter::DrawBar() {
  constexpr int kWidth = 40;
  // The slots before this one count whole, a slot that failed included: the
  // run goes on after it only under --check, which then skips its rest.
  const int done = std::min(engine::kGroupsPerSlot * (started_slots_ - 1) + slot_groups_, bar_groups_);
  // Rounds down: 3 of 10 groups fill 12 of 40 cells. With no groups the bar is full, which also
  // avoids dividing by zero.
  const int filled = bar_groups_ > 0 ? done * kWidth / bar_groups_ : kWidth;
  out_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(kWidth - filled), '.') << "] " << done << '/' << bar_groups_
       << " groups" << std::flush;
  bar_open_ = true;
}

void ConsolePrinter::FinishOutput() {
  // Only DrawBar sets the flag, so repeated calls, or calls without a bar, print no blank line.
  if (!bar_open_) return;
  out_ << '\n' << std::flush;
  bar_open_ = false;
}

}  // namespace cli
