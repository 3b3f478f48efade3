// The thirteen animation slots.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/window_operations.h"

namespace engine {

// Default text of each slot's field, index 0 for slot 1. UTF-16, precomposed:
// the run compares a field's text with it code unit for code unit.
extern const std::array<std::u16string_view, kSlotCount> SlotDefaultTexts;

// Lower-case action names, index 0 for slot 1: how the converter's
// arguments and reports name a slot.
extern const std::array<const char*, kSlotCount> kSlotNames;

// The output groups of one slot: one per kept direction block.
inline constexpr int kGroupsPerSlot = 5;

// 5 x (slot - 1): the first of the slot's five output groups.
constexpr std::uint8_t FirstGroupNumber(int slot) {
  return static_cast<std::uint8_t>(kGroupsPerSlot * (slot - 1));
}

// The slot (1 to 13) whose groups hold the output group.
constexpr int SlotOfGroup(int group) { return group / kGroupsPerSlot + 1; }

// Output groups of all slots together, 0 to 64: the progress bar's range.
inline constexpr int kGroupCount = kGroupsPerSlot * kSlotCount;

}  // namespace engine
