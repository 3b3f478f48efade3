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

// 5 x (slot - 1): the first of the slot's five output groups.
constexpr std::uint8_t FirstGroupNumber(int slot) { return static_cast<std::uint8_t>(5 * (slot - 1)); }

// Output groups of all slots together, 0 to 64: the progress bar's range.
inline constexpr int kGroupCount = 5 * kSlotCount;

}  // namespace engine
