// TForm1 in plain Win32: the window and its controls built from the form's
// description, its handlers wired to the form's rules, and the operations
// the conversion run reaches the window through.
#pragma once

#include <windows.h>

#include <array>
#include <memory>

#include "engine/window_operations.h"
#include "ui/form/form_behaviour.h"
#include "ui/form/form_description.h"
#include "ui/win32/open_picture_dialog.h"
#include "ui/win32/preview_pane.h"

namespace ui::win32 {

// The window class of the main window, for a test driver to find it by.
inline constexpr const wchar_t* kFormClassName = L"TForm1";

// Each control's identifier: its place in the form's description plus one.
int ControlId(const form::ControlDescription& control);

class TForm1 : public engine::WindowOperations, public form::SlotFieldTexts {
 public:
  TForm1();
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // The creation event: the caption gains " (x64)", the preview its gray.
  void FormCreate();

  HWND Handle() const { return handle_; }
  HWND Control(const form::ControlDescription& control) const;
  HWND SlotField(int slot) const;
  void Show();

  // Tab and Shift+Tab move the focus in tab order. True when the message
  // was such a key and has been handled.
  bool DialogKey(const MSG& message);

  // The preview pane's pending repaint, done now (see TImage32).
  void PaintPending();

  // Ends the program when a close was noted during a run that has returned.
  void EndIfClosePending();

  // engine::WindowOperations
  std::u16string SlotText(int slot) override;
  void SetSlotColor(int slot, engine::SlotColor color) override;
  void SetConvertEnabled(bool enabled) override;
  int ProgressMax() override;
  void SetProgressPosition(int position) override;
  bool ClampChecked() override;
  platform::TBitmap32& PreviewRaster() override;
  void ProcessMessages() override;
  std::filesystem::path ExeName() override;

  // form::SlotFieldTexts
  void SetSlotFieldText(int slot, std::u16string_view text) override;

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void CreateControls();
  void Click(int id);
  int Scale(int design_pixels) const;

  HWND handle_ = nullptr;
  int dpi_ = 96;
  HFONT font_ = nullptr;
  std::array<HWND, form::kControlCount> controls_{};
  std::array<engine::SlotColor, engine::kSlotCount> slot_colors_{};
  HBRUSH yellow_ = nullptr;
  HBRUSH lime_ = nullptr;
  std::unique_ptr<TImage32> img_;
  std::unique_ptr<TOpenPictureDialog> open_picture_dialog_;
  form::CloseRule close_rule_;
  HWND saved_focus_ = nullptr;
};

// The one main window, set by start-up for the life of the program.
extern TForm1* Form1;

}  // namespace ui::win32
