/*
 * Carries a file choice from the shared dialog into a slot's field, and puts the default texts
 * back. PickSlot calls Execute, which passes the stored title and path to the toolkit's
 * ShowOpenDialog. That path outlives the pick, so a file chosen for slot 3 is proposed for slot 4,
 * even after a Reset.
 */
#include "ui/form/slot_pickers.h"

#include <cstddef>
#include <utility>

#include "engine/slot_table.h"

namespace ui::form {

const std::array<std::u16string_view, engine::kSlotCount> kPickerTitles = {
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

bool RememberingPictureDialog::Execute() {
  // Both arguments are views into the members, so file_name_ is replaced only once the dialog has
  // returned.
  std::optional<std::u16string> chosen = ShowOpenDialog(title_, file_name_);
  if (!chosen || chosen->empty()) return false;
  file_name_ = std::move(*chosen);
  return true;
}

void PickSlot(int slot, PictureDialog& dialog, SlotFieldTexts& fields) {
  // Slot 1 reads index 0; slot 0 wraps to a huge index and slot 14 gives 13, so at() throws before
  // the dialog opens.
  dialog.SetTitle(kPickerTitles.at(static_cast<std::size_t>(slot - 1)));
  if (!dialog.Execute()) return;
  const std::u16string file_name = dialog.FileName();
  // RememberingPictureDialog never confirms an empty path, but another PictureDialog might; the
  // field then keeps its text.
  if (file_name.empty()) return;
  fields.SetSlotFieldText(slot, file_name);
}

void ResetSlots(SlotFieldTexts& fields) {
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    fields.SetSlotFieldText(slot, engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]);
}

}  // namespace ui::form
