/*
 * Lays out the slot reports as fixed-width text, with the failures as plain lines below. The
 * header and the slot lines go through the same row lambda, so their columns stay aligned.
 */
#include "cli/report/report_table.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "cli/report/warning_words.h"
#include "engine/slot_table.h"

namespace cli {
namespace {

// The block column: D, or where the conversion took the found blocks the
// lengths of the groups it wrote ("5-6" from the shortest to the longest).
std::string BlockColumn(const SlotReport& r) {
  if (!r.blocks_found) return std::to_string(r.block_length);
  const auto [shortest, longest] = std::minmax_element(r.group_lengths.begin(), r.group_lengths.end());
  return *shortest == *longest ? std::to_string(*shortest)
                               : std::to_string(*shortest) + "-" + std::to_string(*longest);
}

}  // namespace

std::string ReportTable(const std::vector<SlotReport>& slots, const std::vector<Failure>& failures) {
  std::ostringstream out;
  // The parameters are generic because the header passes words and the slots pass numbers. A width
  // from setw holds for one value only, while left and right stay in force until changed. Widths
  // are minimums: a longer value shifts the rest of its line and is not cut.
  auto row = [&out](const auto& slot, const auto& action, const auto& groups, const auto& frames,
                    const auto& block, const auto& written, const auto& unused, const auto& empty,
                    const auto& edge, const auto& damaged, const auto& halo, const auto& gif) {
    out << std::right << std::setw(4) << slot << "  " << std::left << std::setw(8) << action
        << std::setw(7) << groups << std::right << std::setw(7) << frames << std::setw(6) << block
        << std::setw(8) << written << std::setw(7) << unused << std::setw(6) << empty
        << std::setw(5) << edge << std::setw(8) << damaged << std::setw(7) << halo << "  " << gif
        << '\n';
  };
  row("slot", "action", "groups", "frames", "block", "written", "unused", "empty", "edge",
      "damaged", "halo", "gif");
  // The group range includes both ends: first_group 10 with five groups per slot prints "10-14".
  for (const SlotReport& r : slots)
    row(r.slot, engine::kSlotNames[static_cast<std::size_t>(r.slot - 1)],
        std::to_string(r.first_group) + "-" + std::to_string(r.first_group + engine::kGroupsPerSlot - 1),
        r.frames, BlockColumn(r), r.frames_written, r.unused_frames, r.empty_frames, r.edge_frames,
        r.damaged_frames, r.halo_pixels, r.gif);
  for (const Failure& failure : failures) {
    out << "failed: ";
    // SlotName reads the name at slot - 1, so a failure outside any slot (0) must skip it.
    if (failure.slot > 0) out << SlotName(failure.slot) << ": ";
    out << failure.message << '\n';
  }
  return out.str();
}

}  // namespace cli
