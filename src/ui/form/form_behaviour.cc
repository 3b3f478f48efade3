/*
 * Carries out the window's behaviour through small interfaces, so that each toolkit supplies only
 * the dialog, the field setter and the window operations. A picker click passes from PickSlot
 * through the dialog to one slot field, and a Convert click runs the engine inside a RunScope that
 * the close rule consults. The rest is arithmetic for the preview and the wording of errors, with
 * no state of its own.
 */
#include "ui/form/form_behaviour.h"

#include <memory>
#include <typeinfo>

#include "engine/conversion_run.h"
#include "engine/slot_table.h"
#include "platform/display_text.h"
#include "platform/errors.h"

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>

#include <cstdlib>
#endif

namespace ui::form {

// Indexed by slot - 1. Slots 3 and 10 share a title. A missing entry would still compile and leave
// an empty title at the end.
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
  std::optional<std::u16string> chosen = ShowOpenDialog(title_, file_name_);
  // Leaving before the assignment keeps the earlier path, which the next call proposes again.
  if (!chosen || chosen->empty()) return false;
  file_name_ = std::move(*chosen);
  return true;
}

void PickSlot(int slot, PictureDialog& dialog, SlotFieldTexts& fields) {
  // The title goes first because Execute shows it. at() checks the range: slot 0 wraps to a huge
  // index and throws std::out_of_range before a dialog opens.
  dialog.SetTitle(kPickerTitles.at(static_cast<std::size_t>(slot - 1)));
  if (!dialog.Execute()) return;
  const std::u16string file_name = dialog.FileName();
  // RememberingPictureDialog never confirms an empty path, but another PictureDialog might, and
  // that would blank the field.
  if (file_name.empty()) return;
  fields.SetSlotFieldText(slot, file_name);
}

void ResetSlots(SlotFieldTexts& fields) {
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    fields.SetSlotFieldText(slot, engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]);
}

bool CloseRule::CloseRequested() {
  // Nothing is noted here, so a close granted at once never makes EndPending true.
  if (running_ == 0) return true;
  close_noted_ = true;
  return false;
}

void ConvertClick(engine::WindowOperations& window, CloseRule& close_rule) {
  // Must outlive the call below: the count drops on return and on an exception alike, and only
  // then can EndPending become true. The event handler should therefore test it after this
  // function has ended either way.
  const CloseRule::RunScope scope(close_rule);
  engine::Button1Click(window);
}

// In a pane 265 wide, a raster of 100 gets the offset 165 / 2 = 82, leaving 83 on the right. A
// raster of 300 gets -35 / 2 = -17, where a right shift would give -18.
Rect RasterPlace(int pane_width, int pane_height, int raster_width, int raster_height) {
  // C++ integer division truncates toward zero, as the placement asks, also
  // for the negative offsets of a raster larger than the pane.
  return {(pane_width - raster_width) / 2, (pane_height - raster_height) / 2, raster_width, raster_height};
}

namespace {

std::string MessageOf(const std::exception& error) {
  if (const auto* ours = dynamic_cast<const platform::Exception*>(&error)) return ours->Message();
  return error.what();
}

// The innermost message that is not empty, following std::nested_exception.
std::string InnermostMessage(const std::exception& error) {
  // Kept when the nested causes have only empty messages or are not std::exception objects.
  std::string message = MessageOf(error);
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& inner) {
    std::string inner_message = InnermostMessage(inner);
    if (!inner_message.empty()) message = std::move(inner_message);
  } catch (...) {
  }
  return message;
}

std::string TypeName(const std::type_info& type) {
#if defined(__GNUC__) || defined(__clang__)
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  if (status == 0 && demangled) return demangled.get();
#endif
  return type.name();
}

}  // namespace

std::string FailureText(std::exception_ptr error) {
  std::string message;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    message = InnermostMessage(e);
  } catch (...) {
    // Stands in for a thrown object that is not a std::exception and so offers no message.
    message = "Unknown error";
  }
  return platform::DisplayText(message);
}

std::string StartupErrorText(std::exception_ptr error, std::string_view module) {
  std::string kind;
  std::string message;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    // The type is that of the exception caught here, even when the message below comes from one
    // nested inside it.
    kind = TypeName(typeid(e));
    message = InnermostMessage(e);
  } catch (...) {
    kind = "unknown exception";
  }
  return "Exception " + kind + " in module " + std::string(module) + ".\n" + platform::DisplayText(message);
}

}  // namespace ui::form
