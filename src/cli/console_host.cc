#include "cli/console_host.h"

#include <algorithm>

#include "cli/slot_arguments.h"
#include "platform/system.h"

namespace cli {

ConsoleHost::ConsoleHost(std::array<std::u16string, engine::kSlotCount> slot_texts, bool clamp,
                         Progress progress, std::ostream& out, ReportCollector* report)
    : slot_texts_(std::move(slot_texts)),
      clamp_(clamp),
      progress_(progress),
      out_(out),
      report_(report) {}

std::u16string ConsoleHost::SlotText(int slot) {
  if (slot <= skipped_through_)
    return std::u16string(engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]);
  return slot_texts_.at(static_cast<std::size_t>(slot - 1));
}

void ConsoleHost::SlotStarted(int slot) {
  converting_slot_ = slot;
  slot_frames_ = 0;
}

void ConsoleHost::AnimationLoaded(std::uint8_t first_group_number, const formats::TGIFImage& gif) {
  if (report_ != nullptr) report_->AnimationLoaded(first_group_number, gif);
}

void ConsoleHost::AnimationRead(const engine::AnimationFindings& findings) {
  if (report_ != nullptr) report_->AnimationRead(findings);
}

void ConsoleHost::DirectionsFound(const engine::Directions& directions) {
  if (report_ != nullptr) report_->DirectionsFound(directions);
}

void ConsoleHost::FrameConverted(const engine::FrameObservation& frame) {
  if (report_ != nullptr) report_->FrameConverted(frame);
}

void ConsoleHost::FrameWritten(int, int, int) {
  ++frames_;
  ++slot_frames_;
}

void ConsoleHost::SlotFinished(int slot) {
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
  const std::vector<Warning> warnings = Warnings(*report);
  if (warnings.empty()) return;
  // The bar is redrawn after the next group, on the line below.
  FinishOutput();
  for (const Warning& warning : warnings) out_ << "tessevar-convert: " << warning.text << '\n';
  out_ << std::flush;
}

void ConsoleHost::SetProgressPosition(int position) {
  // The position names the output group just finished; the run's last call
  // sets the maximum.
  if (progress_ == Progress::Bar) DrawBar(std::clamp(position + 1, 0, kGroupCount));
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
