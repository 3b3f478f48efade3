#include "engine/slot_table.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Written here with escapes, so that a table typed in decomposed form (a
// letter followed by a combining accent) cannot pass by looking the same.
TEST(SlotTable, DefaultTextsArePrecomposedCodeUnitForCodeUnit) {
  const std::array<std::u16string_view, kSlotCount> expected = {
      u"Walk / Ch\u016Fze",
      u"Run / B\u011Bh",
      u"Idle / St\u00E1n\u00ED na m\u00EDst\u011B",
      u"Eat / Jeden\u00ED, d\u00E1v\u00E1n\u00ED do pusy",
      u"Alert / Zpozorn\u011Bn\u00ED",
      u"Attack 1 / \u00DAtok",
      u"Attack 2 / \u00DAtok",
      u"Get Hit / Dostat z\u00E1sah",
      u"Die 1 / Um\u0159en\u00ED",
      u"Idle / St\u00E1n\u00ED na m\u00EDst\u011B",
      u"Fidget / Vtrt\u011Bn\u00ED",
      u"Lie Down / Lehnut\u00ED",
      u"Die 2 / Um\u0159en\u00ED",
  };
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    const std::size_t index = static_cast<std::size_t>(slot - 1);
    EXPECT_EQ(SlotDefaultTexts[index], expected[index]) << "slot " << slot;
  }
  EXPECT_EQ(SlotDefaultTexts[0].size(), 12u);  // "ů" is one code unit
}

TEST(SlotTable, SlotsThreeAndTenShareTheirText) {
  EXPECT_EQ(SlotDefaultTexts[2], SlotDefaultTexts[9]);
}

TEST(SlotTable, FirstGroupNumbersCoverZeroToSixtyFourWithoutOverlap) {
  for (int slot = 1; slot <= kSlotCount; ++slot) EXPECT_EQ(FirstGroupNumber(slot), 5 * (slot - 1));
  EXPECT_EQ(FirstGroupNumber(13) + 4, 64);
}

}  // namespace
}  // namespace engine
