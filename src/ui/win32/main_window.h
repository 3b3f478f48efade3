// TForm1 in plain Win32: the window and its controls built from the form's
// description, scaled for the screen's resolution, and the colours, the
// preview and the focus drawn. What the window does is the form's
// (form::MainForm); this class is its view: a few lines per control
// operation, and the handlers' names as forwards into the form.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/form/form_description.h"
#include "ui/form/main_form.h"
#include "ui/win32/preview_pane.h"

namespace ui::win32 {

// The window class of the main window, for a test driver to find it by.
inline constexpr const wchar_t* kFormClassName = L"TForm1";

// Each control's identifier: its place in the form's description plus one.
int ControlId(const form::ControlDescription& control);

class TForm1 : public form::FormView {
 public:
  TForm1();
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // What the window does and holds beyond its controls.
  form::MainForm& Form() { return form_; }

  // The handlers the description names, each run by the form.
  void FormCreate() { form_.FormCreate(); }
  void Button1Click() { form_.Button1Click(); }
  void Button2Click() { form_.Button2Click(); }
  void Button3Click() { form_.Button3Click(); }
  void Button4Click() { form_.Button4Click(); }
  void Button5Click() { form_.Button5Click(); }
  void Button6Click() { form_.Button6Click(); }
  void Button7Click() { form_.Button7Click(); }
  void Button8Click() { form_.Button8Click(); }
  void Button9Click() { form_.Button9Click(); }
  void Button10Click() { form_.Button10Click(); }
  void Button11Click() { form_.Button11Click(); }
  void Button12Click() { form_.Button12Click(); }
  void Button13Click() { form_.Button13Click(); }
  void Button14Click() { form_.Button14Click(); }
  void Button15Click() { form_.Button15Click(); }

  HWND Handle() const { return handle_; }
  HWND Control(const form::ControlDescription& control) const;
  HWND SlotField(int slot) const;
  void Show();

  // Tab and Shift+Tab move the focus to the form's next tab stop; Enter
  // presses the button the form says it presses (a focused button: the
  // control itself takes only Space). True when the message was such a key
  // and has been handled.
  bool DialogKey(const MSG& message);

  // What changes during a run left to be shown when messages are next
  // processed, shown now: the preview pane's pending repaint (see TImage32)
  // and the progress bar's new position, which it paints at once.
  void PaintPending();
  void PaintPreviewPending();
  void ShowProgressPending();

  // Ends the program when a close was noted during a run that has returned.
  void EndIfClosePending();

  // form::FormView
  std::u16string FieldText(int slot) override;
  void SetFieldText(int slot, std::u16string_view text) override;
  void SetFieldColor(int slot, form::FieldColor color) override;
  void SetConvertEnabled(bool enabled) override;
  bool CheckBoxChecked() override;
  int ProgressMax() override;
  void SetProgressPosition(int position) override;
  platform::TBitmap32& PreviewRaster() override;
  void SetPreviewColor(form::ColorValue color) override;
  std::u16string Caption() override;
  void SetCaption(std::u16string_view caption) override;
  const form::ControlDescription* FocusedControl() override;
  void SetFocus(const form::ControlDescription& control) override;
  std::optional<std::u16string> ShowOpenDialog(std::u16string_view title, std::u16string_view proposed) override;
  void ProcessMessages() override;

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void CreateControls();
  int Scale(int design_pixels) const;
  // The description of one of the window's controls, null for any other
  // window.
  const form::ControlDescription* Description(HWND window) const;
  // A brush of the field colour, made once per colour.
  HBRUSH FieldBrush(form::FieldColor color);

  HWND handle_ = nullptr;
  int dpi_ = 96;
  HFONT font_ = nullptr;
  std::array<HWND, form::kControlCount> controls_{};
  std::array<form::FieldColor, engine::kSlotCount> field_colors_{};
  std::vector<std::pair<COLORREF, HBRUSH>> brushes_;
  std::unique_ptr<TImage32> img_;
  // The progress bar's position set since messages were last processed.
  std::optional<int> progress_pending_;
  // The control that had the focus when the window was last deactivated;
  // it gets the focus back on activation.
  HWND saved_focus_ = nullptr;
  form::MainForm form_{*this};
};

// The one main window, set by start-up for the life of the program.
extern TForm1* Form1;

}  // namespace ui::win32
