// TForm1's meaning, written once: what the window does with its controls
// (the creation event, the click of each button, a close request, the end
// after a run) and the operations the conversion run reaches it through.
// A toolkit supplies the few widget operations of this one window, the
// view, and forwards its events here; drawing is all that is left to it.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/window_operations.h"
#include "platform/bitmap32.h"
#include "ui/form/close_rule.h"
#include "ui/form/form_description.h"
#include "ui/form/slot_pickers.h"

namespace ui::form {

// What the form asks of a toolkit's window: each operation a line or three
// on its controls. Slots are numbered 1 to 13.
class FormView {
 public:
  virtual ~FormView() = default;

  // A slot field's text and background colour.
  virtual std::u16string FieldText(int slot) = 0;
  virtual void SetFieldText(int slot, std::u16string_view text) = 0;
  virtual void SetFieldColor(int slot, FieldColor color) = 0;
  // Convert (Button1), the one control a run disables.
  virtual void SetConvertEnabled(bool enabled) = 0;
  // The clamp check box.
  virtual bool CheckBoxChecked() = 0;
  // The progress bar's maximum and position.
  virtual int ProgressMax() = 0;
  virtual void SetProgressPosition(int position) = 0;
  // The preview pane: its raster and its background colour.
  virtual platform::TBitmap32& PreviewRaster() = 0;
  virtual void SetPreviewColor(ColorValue color) = 0;
  // The window's caption.
  virtual std::u16string Caption() = 0;
  virtual void SetCaption(std::u16string_view caption) = 0;
  // The control with the keyboard focus, null when none has it. While the
  // window is not active: the control that gets the focus back when it is.
  virtual const ControlDescription* FocusedControl() = 0;
  virtual void SetFocus(const ControlDescription& control) = 0;
  // The open dialog, modal, with the title, the file types of the form's
  // dialog filter and the proposed file name (empty for none). The chosen
  // file's full path; nothing when the user cancelled.
  virtual std::optional<std::u16string> ShowOpenDialog(std::u16string_view title,
                                                       std::u16string_view proposed) = 0;
  // Handles every pending window message, repaints included, and returns.
  virtual void ProcessMessages() = 0;
};

// Button1 to Button15, the buttons with a click handler.
inline constexpr int kButtonCount = engine::kSlotCount + 2;

// The keys that press a button from the keyboard.
enum class Key {
  Enter,  // Return or the keypad's Enter
  Space,
};

// The button a key press clicks: the focused control when it is a button
// (Convert, Reset, a picker), as on Windows and in the form library the
// window was designed for; nothing when the focus is on a slot field, the
// check box or nowhere. The window has no default button, so Enter never
// reaches past the focused control. Both toolkits' buttons press on Space
// by themselves; Enter is the toolkit's to forward here.
const ControlDescription* ButtonPressedBy(Key key, const ControlDescription* focused);

class MainForm final : public engine::WindowOperations, public SlotFieldTexts {
 public:
  explicit MainForm(FormView& view) : view_(view), dialog_(view) {}
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;

  // The creation event, once every control exists with its designed
  // settings: the caption gains " (x64)", the preview its background gray.
  void FormCreate();

  // Convert: the conversion run into Export beside the program. Errors pass
  // out to the failure display.
  void Button1Click();
  // The pickers of slots 1 to 13.
  void Button2Click() { PickerClick(1); }
  void Button3Click() { PickerClick(2); }
  void Button4Click() { PickerClick(3); }
  void Button5Click() { PickerClick(4); }
  void Button6Click() { PickerClick(5); }
  void Button7Click() { PickerClick(6); }
  void Button8Click() { PickerClick(7); }
  void Button9Click() { PickerClick(8); }
  void Button10Click() { PickerClick(9); }
  void Button11Click() { PickerClick(10); }
  void Button12Click() { PickerClick(11); }
  void Button13Click() { PickerClick(12); }
  void Button14Click() { PickerClick(13); }
  // Reset: every field back to its slot's default text; nothing else.
  void Button15Click();

  // A request to close the window: true when it may close now. During a run
  // it is only noted; EndPending() then tells when the program is to end.
  bool CloseRequested() { return close_rule_.CloseRequested(); }
  bool Running() const { return close_rule_.Running(); }
  // A close was noted during a run that has returned: the toolkit ends its
  // message loop, with exit code 0.
  bool EndPending() const { return close_rule_.EndPending(); }

  // The failure display has shown an error and its box has closed. When it
  // was the error that ended a run, the window leaves the look of a run:
  // the fields of the slots visited before the failing one go back to
  // their normal colour, the failing slot's field stays yellow (the slot
  // the message was about) until the next run starts, and the preview is
  // cleared to background gray. The progress bar keeps its position, how
  // far the run came. An error shown while a run goes on (one of a picker's
  // dialog) ended no run and changes nothing here.
  void FailureShown();

  // The dialog the pickers share: the last title and the remembered path.
  const RememberingPictureDialog& OpenPictureDialog() const { return dialog_; }

  // The program's own path, beside which Export lies: platform::ExeName()
  // unless set here (the tests and benchmarks put it into a folder of
  // their own).
  void SetExeName(std::filesystem::path exe_name) { exe_name_ = std::move(exe_name); }

  // engine::WindowOperations
  std::u16string SlotText(int slot) override { return view_.FieldText(slot); }
  void SetSlotColor(int slot, engine::SlotColor color) override;
  void SetConvertEnabled(bool enabled) override { view_.SetConvertEnabled(enabled); }
  int ProgressMax() override { return view_.ProgressMax(); }
  void SetProgressPosition(int position) override { view_.SetProgressPosition(position); }
  bool ClampChecked() override { return view_.CheckBoxChecked(); }
  platform::TBitmap32& PreviewRaster() override { return view_.PreviewRaster(); }
  // The preview pane shows every frame.
  bool ShowsPreview() override { return true; }
  void ProcessMessages() override { view_.ProcessMessages(); }
  std::filesystem::path ExeName() override;

  // SlotFieldTexts: what the pickers and Reset write.
  void SetSlotFieldText(int slot, std::u16string_view text) override { view_.SetFieldText(slot, text); }

 private:
  // The form's memory of the dialog, shown by the view.
  class Dialog final : public RememberingPictureDialog {
   public:
    explicit Dialog(FormView& view) : view_(view) {}

   protected:
    std::optional<std::u16string> ShowOpenDialog(std::u16string_view title, std::u16string_view proposed) override {
      return view_.ShowOpenDialog(title, proposed);
    }

   private:
    FormView& view_;
  };

  void PickerClick(int slot);

  FormView& view_;
  Dialog dialog_;
  CloseRule close_rule_;
  std::filesystem::path exe_name_;
  // The slot whose field the run coloured yellow and has not yet coloured
  // lime: after a failure, the slot that failed; 0 for none.
  int converting_slot_ = 0;
  // A run ended in an error that the failure display has yet to show.
  bool failed_run_unshown_ = false;
};

// The number of the button whose click handler a control runs, ButtonNClick:
// 1 for Convert, the slot's number plus one for a picker, 15 for Reset; 0
// for a control without a handler.
int ClickHandlerNumber(const ControlDescription& control);

// Runs the click handler the description binds to a control, Button1Click
// to Button15Click, on a window of either toolkit (or on the form itself):
// the one way by which a click reaches the handlers.
template <typename Form>
void Click(Form& form, const ControlDescription& control) {
  using Handler = void (Form::*)();
  static constexpr std::array<Handler, kButtonCount> kHandlers = {
      &Form::Button1Click,  &Form::Button2Click,  &Form::Button3Click,  &Form::Button4Click,  &Form::Button5Click,
      &Form::Button6Click,  &Form::Button7Click,  &Form::Button8Click,  &Form::Button9Click,  &Form::Button10Click,
      &Form::Button11Click, &Form::Button12Click, &Form::Button13Click, &Form::Button14Click, &Form::Button15Click,
  };
  const int number = ClickHandlerNumber(control);
  if (number > 0) (form.*kHandlers[static_cast<std::size_t>(number - 1)])();
}

}  // namespace ui::form
