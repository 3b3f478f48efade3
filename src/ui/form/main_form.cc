#include "ui/form/main_form.h"

#include "engine/conversion_run.h"
#include "platform/system.h"

namespace ui::form {
namespace {

// Gives the focus back to Convert after a run, normal or failed, when the
// run took it from Convert and no other control has it now. Disabling the
// focused button leaves the window without a focus on some toolkits (Win32),
// and the keyboard would do nothing until the user clicked somewhere.
class FocusBackToConvert {
 public:
  FocusBackToConvert(FormView& view, const ControlDescription& convert)
      : view_(view), convert_(convert), had_it_(view.FocusedControl() == &convert) {}
  FocusBackToConvert(const FocusBackToConvert&) = delete;
  FocusBackToConvert& operator=(const FocusBackToConvert&) = delete;

  ~FocusBackToConvert() {
    if (!had_it_) return;
    // Also while an error leaves the run: that error is the one to show, so
    // one from here is dropped.
    try {
      if (view_.FocusedControl() == nullptr) view_.SetFocus(convert_);
    } catch (...) {
    }
  }

 private:
  FormView& view_;
  const ControlDescription& convert_;
  bool had_it_;
};

}  // namespace

void MainForm::FormCreate() {
  view_.SetCaption(view_.Caption() + std::u16string(Settings().caption_suffix));
  view_.SetPreviewColor(Settings().preview_color);
}

void MainForm::Button1Click() {
  const FocusBackToConvert focus(view_, *FindControl("Button1"));
  // A run begins from the look of a finished one: every field in its normal
  // colour, the preview background gray. A failed run keeps its colours (the
  // failing slot yellow) and its last frame for the failure box to be read
  // against; without this a later run that fails early would leave lime on
  // slots it never reached and an old frame in the preview.
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) SetSlotColor(slot, engine::SlotColor::Window);
  PreviewRaster().Clear(platform::kBackgroundGray);
  const CloseRule::RunScope running(close_rule_);
  engine::Button1Click(*this);
}

void MainForm::PickerClick(int slot) { PickSlot(slot, dialog_, *this); }

void MainForm::Button15Click() { ResetSlots(*this); }

void MainForm::SetSlotColor(int slot, engine::SlotColor color) { view_.SetFieldColor(slot, SlotFieldColor(color)); }

std::filesystem::path MainForm::ExeName() { return exe_name_.empty() ? platform::ExeName() : exe_name_; }

int ClickHandlerNumber(const ControlDescription& control) {
  switch (control.command) {
    case Command::Convert:
      return 1;
    case Command::Pick:
      return control.slot + 1;
    case Command::Reset:
      return kButtonCount;
    case Command::None:
      break;
  }
  return 0;
}

}  // namespace ui::form
