#include "ui/form/main_form.h"

#include <exception>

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

// Gives the focus back, once a picker's dialog has closed, to the control
// that had it when the dialog opened: the picker button itself, in the
// normal case. The toolkit's own choice on reactivation is not always that
// one (Win32 falls back to the first field while Convert is disabled).
class FocusBackAfterDialog {
 public:
  explicit FocusBackAfterDialog(FormView& view) : view_(view), had_it_(view.FocusedControl()) {}
  FocusBackAfterDialog(const FocusBackAfterDialog&) = delete;
  FocusBackAfterDialog& operator=(const FocusBackAfterDialog&) = delete;

  ~FocusBackAfterDialog() {
    if (had_it_ == nullptr) return;
    // Also when the dialog failed: that error is the one to show.
    try {
      if (view_.FocusedControl() != had_it_) view_.SetFocus(*had_it_);
    } catch (...) {
    }
  }

 private:
  FormView& view_;
  const ControlDescription* had_it_;
};

// Notes that the run's handler was left by an error, for the failure
// display to end the run's look once it has shown it.
class FailedRunNote {
 public:
  explicit FailedRunNote(bool& failed) : failed_(failed), errors_at_start_(std::uncaught_exceptions()) {}
  FailedRunNote(const FailedRunNote&) = delete;
  FailedRunNote& operator=(const FailedRunNote&) = delete;
  ~FailedRunNote() { failed_ = std::uncaught_exceptions() > errors_at_start_; }

 private:
  bool& failed_;
  int errors_at_start_;
};

}  // namespace

const ControlDescription* ButtonPressedBy(Key /*key*/, const ControlDescription* focused) {
  if (focused == nullptr || focused->kind != ControlKind::Button) return nullptr;
  return focused;
}

void MainForm::FormCreate() {
  view_.SetCaption(view_.Caption() + std::u16string(Settings().caption_suffix));
  view_.SetPreviewColor(Settings().preview_color);
}

void MainForm::Button1Click() {
  const FocusBackToConvert focus(view_, *FindControl("Button1"));
  // A run begins from the look of a finished one: every field in its normal
  // colour, the preview background gray. A failed run keeps the yellow of
  // its failing slot until now; a box not yet closed may also have left
  // its colours and its last frame up (a run started from a script).
  failed_run_unshown_ = false;
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) SetSlotColor(slot, engine::SlotColor::Window);
  PreviewRaster().Clear(platform::kBackgroundGray);
  const CloseRule::RunScope running(close_rule_);
  const FailedRunNote failed(failed_run_unshown_);
  engine::Button1Click(*this);
}

void MainForm::FailureShown() {
  if (!failed_run_unshown_ || Running()) return;
  failed_run_unshown_ = false;
  // A failure that belongs to no slot (liste.txt could not be written) has
  // every slot lime by now, and leaves every field its normal colour.
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    SetSlotColor(slot, slot == converting_slot_ ? engine::SlotColor::Yellow : engine::SlotColor::Window);
  PreviewRaster().Clear(platform::kBackgroundGray);
}

void MainForm::PickerClick(int slot) {
  const FocusBackAfterDialog focus(view_);
  PickSlot(slot, dialog_, *this);
}

void MainForm::Button15Click() { ResetSlots(*this); }

void MainForm::SetSlotColor(int slot, engine::SlotColor color) {
  view_.SetFieldColor(slot, SlotFieldColor(color));
  if (color == engine::SlotColor::Yellow) {
    converting_slot_ = slot;
  } else if (slot == converting_slot_) {
    converting_slot_ = 0;
  }
}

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
