/*
 * Answers a run's questions from values fixed at construction, except that skipped slots read as
 * their default text.
 */
#include "cli/console_host.h"

#include "platform/system.h"

namespace cli {

ConsoleHost::ConsoleHost(std::array<std::u16string, engine::kSlotCount> slot_texts, bool clamp)
    : slot_texts_(std::move(slot_texts)), clamp_(clamp) {}

std::u16string ConsoleHost::SlotText(int slot) {
  // With skipped_through_ at 3, slots 1 to 3 take the default before skipped_ is looked at.
  if (slot <= skipped_through_ || skipped_.at(static_cast<std::size_t>(slot - 1)))
    return std::u16string(engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]);
  return slot_texts_.at(static_cast<std::size_t>(slot - 1));
}

std::filesystem::path ConsoleHost::ExeName() { return platform::ExeName(); }

}  // namespace cli
