#include "engine/slot_table.h"

namespace engine {

// Written precomposed (each accented letter one code unit), exactly as the
// window shows them and Reset writes them back.
const std::array<std::u16string_view, kSlotCount> SlotDefaultTexts = {
    u"Walk / Chůze",
    u"Run / Běh",
    u"Idle / Stání na místě",
    u"Eat / Jedení, dávání do pusy",
    u"Alert / Zpozornění",
    u"Attack 1 / Útok",
    u"Attack 2 / Útok",
    u"Get Hit / Dostat zásah",
    u"Die 1 / Umření",
    u"Idle / Stání na místě",
    u"Fidget / Vtrtění",
    u"Lie Down / Lehnutí",
    u"Die 2 / Umření",
};

const std::array<const char*, kSlotCount> kSlotNames = {
    "walk",   "run",  "idle",  "eat",    "alert",   "attack1", "attack2",
    "gethit", "die1", "idle2", "fidget", "liedown", "die2",
};

}  // namespace engine
