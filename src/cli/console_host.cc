#include "cli/console_host.h"

#include <algorithm>

#include "cli/slot_arguments.h"
#include "platform/system.h"

namespace cli {

ConsoleHost::ConsoleHost(std::array<std::u16string, engine::kSlotCount> slot_texts, bool clamp,
                         Progress progress, std::ostream& out, const ReportCollector* report)
    : slot_texts_(std::move(slot_texts)),
      clamp_(clamp),
      progress_(progress),
      out_(out),
      report_(report) {}

std::u16string ConsoleHost::SlotText(int slot) {
  return slot_texts_.at(static_cast<std::size_t>(slot - 1));
}

void ConsoleHost::SetSlotColor(int slot, engine::SlotColor color) {
  // Yellow opens a slot's conversion, the lime that follows closes it; a
  // skipped slot goes straight to lime.
  if (color == engine::SlotColor::Yellow) {
    converting_slot_ = slot;
    slot_frames_ = 0;
    return;
  }
  if (color != engine::SlotColor::Lime || converting_slot_ != slot) return;
  converting_slot_ = 0;
  ++converted_slots_;
  if (progress_ == Progress::Lines) {
    const int first_group = engine::FirstGroupNumber(slot);
    out_ << "slot " << slot << " (" << kSlotNames[static_cast<std::size_t>(slot - 1)]
         << "): " << slot_frames_ << (slot_frames_ == 1 ? " frame" : " frames") << ", groups "
         << first_group << " to " << first_group + 4 << '\n'
         << std::flush;
  }
  PrintWarnings(slot);
}

void ConsoleHost::PrintWarnings(int slot) {
  if (report_ == nullptr) return;
  const SlotReport* report = report_->Find(slot);
  if (report == nullptr) return;
  const std::vector<std::string> lines = Warnings(*report);
  if (lines.empty()) return;
  // The bar is redrawn after the next group, on the line below.
  FinishOutput();
  for (const std::string& line : lines) out_ << "tessevar-convert: " << line << '\n';
  out_ << std::flush;
}

void ConsoleHost::SetProgressPosition(int position) {
  // The position names the output group just finished; the run's last call
  // sets the maximum.
  if (progress_ == Progress::Bar) DrawBar(std::clamp(position + 1, 0, kGroupCount));
}

// Called once for every frame, just before the frame's file is written.
void ConsoleHost::ProcessMessages() {
  ++frames_;
  ++slot_frames_;
}

std::filesystem::path ConsoleHost::ExeName() { return platform::ExeName(); }

void ConsoleHost::DrawBar(int groups_done) {
  constexpr int kWidth = 40;
  const int filled = groups_done * kWidth / kGroupCount;
  out_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(kWidth - filled), '.') << "] " << groups_done << '/'
       << kGroupCount << " groups" << std::flush;
  bar_open_ = true;
}

void ConsoleHost::FinishOutput() {
  if (!bar_open_) return;
  out_ << '\n' << std::flush;
  bar_open_ = false;
}

}  // namespace cli
