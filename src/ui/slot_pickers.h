// The title each slot's picker gives the file dialog. Fixed texts of their
// own: several differ in wording from the slot's default text, and they
// write the slash without spaces.
#pragma once

#include <QString>
#include <array>

#include "engine/window_operations.h"

namespace ui {

inline constexpr const char16_t* kPickerTitles[engine::kSlotCount] = {
    u"Vyberte obrázek pro Walk/Chůzi:",
    u"Vyberte obrázek pro Run/Běh:",
    u"Vyberte obrázek pro Idle/Stání na místě:",
    u"Vyberte obrázek pro Eat/Jedení:",
    u"Vyberte obrázek pro Alert:",
    u"Vyberte obrázek pro Attack 1/Útok:",
    u"Vyberte obrázek pro Attack 2/Útok:",
    u"Vyberte obrázek pro Get Hit/Dostal zásah:",
    u"Vyberte obrázek pro Die 1/Umření:",
    u"Vyberte obrázek pro Idle/Stání na místě:",
    u"Vyberte obrázek pro Fidget/Vrtění se:",
    u"Vyberte obrázek pro Lie Down/Lehnutí:",
    u"Vyberte obrázek pro Die 2/Umření:",
};

inline QString PickerTitle(int slot) { return QString::fromUtf16(kPickerTitles[slot - 1]); }

}  // namespace ui
