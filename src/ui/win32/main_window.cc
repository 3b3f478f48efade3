#include "ui/win32/main_window.h"

#include <commctrl.h>

#include <span>

#include "ui/win32/application.h"
#include "ui/win32/open_picture_dialog.h"
#include "ui/win32/os_error.h"
#include "ui/win32/wide_text.h"
#include "ui/win32/window_object.h"

namespace ui::win32 {

TForm1* Form1 = nullptr;

namespace {

using form::ControlDescription;
using form::ControlKind;

std::size_t IndexOf(const ControlDescription& control) {
  return static_cast<std::size_t>(&control - form::Controls().data());
}

}  // namespace

int ControlId(const ControlDescription& control) { return static_cast<int>(IndexOf(control)) + 1; }

TForm1::TForm1() {
  Form1 = this;
  const form::FormSettings& settings = form::Settings();
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);

  // Positions, sizes and the font are kept at 96 dots per inch and grow with
  // the screen's resolution (the program declares itself aware of it), so
  // the text stays sharp and the layout keeps its proportions; the preview
  // still shows one raster pixel per screen pixel.
  if (HDC screen = ::GetDC(nullptr)) {
    dpi_ = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
  }
  if (dpi_ <= 0) dpi_ = settings.design_dpi;

  static const ATOM form_class = [instance] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &TForm1::WindowProcedure;
    window_class.hInstance = instance;
    window_class.hIcon = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                         ::GetSystemMetrics(SM_CXICON),
                                                         ::GetSystemMetrics(SM_CYICON), 0));
    window_class.hIconSm = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                           ::GetSystemMetrics(SM_CXSMICON),
                                                           ::GetSystemMetrics(SM_CYSMICON), 0));
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);  // clBtnFace
    window_class.lpszClassName = kFormClassName;
    return ::RegisterClassExW(&window_class);
  }();
  if (form_class == 0) RaiseLastOSError();

  // A sizeable frame with the system menu, close and minimise, no maximise
  // box. Unowned, so the window itself is the program's taskbar entry.
  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  constexpr DWORD kExStyle = WS_EX_APPWINDOW;
  const int client_width = Scale(settings.client_width);
  const int client_height = Scale(settings.client_height);
  RECT frame{0, 0, client_width, client_height};
  ::AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  if (!::CreateWindowExW(kExStyle, kFormClassName, Wide(settings.design_caption).c_str(), kStyle, CW_USEDEFAULT,
                         CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                         instance, this))
    RaiseLastOSError();

  // The frame the system really draws may differ from what AdjustWindowRectEx
  // said (a caption of another height, say): the client area is what counts.
  RECT client{};
  ::GetClientRect(handle_, &client);
  RECT window{};
  ::GetWindowRect(handle_, &window);
  const int width = (window.right - window.left) + client_width - client.right;
  const int height = (window.bottom - window.top) + client_height - client.bottom;
  // Centred on the screen, the whole window with its frame.
  const platform::Rect place = form::CentredOnScreen(
      {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)}, width, height);
  ::SetWindowPos(handle_, nullptr, place.left, place.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

  LOGFONTW font{};
  // Rounded toward zero, so the text grows no faster than the rectangles it
  // sits in (at 144 dots per inch a rounded -17 would overrun the check box).
  font.lfHeight = settings.font_height * dpi_ / settings.design_dpi;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  const std::wstring face = Wide(settings.font_name);
  face.copy(font.lfFaceName, LF_FACESIZE - 1);
  font_ = ::CreateFontIndirectW(&font);
  CreateControls();

  // The creation event, handled like every other: an error in it goes to the
  // failure display and start-up carries on.
  try {
    FormCreate();
  } catch (...) {
    Application().HandleException(std::current_exception());
  }
}

TForm1::~TForm1() {
  if (handle_) ::DestroyWindow(handle_);
  img_.reset();
  if (font_) ::DeleteObject(font_);
  for (const auto& [color, brush] : brushes_) ::DeleteObject(brush);
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::CreateControls() {
  const form::FormSettings& settings = form::Settings();
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  // In the declared order; each new control goes on top of the ones before,
  // so where a picker button overlaps its field it is the button that shows.
  for (const ControlDescription& control : form::Controls()) {
    const RECT bounds{Scale(control.bounds.left), Scale(control.bounds.top), Scale(control.bounds.right),
                      Scale(control.bounds.bottom)};
    const int id = ControlId(control);
    if (control.kind == ControlKind::Image32) {
      img_ = std::make_unique<TImage32>(handle_, id, bounds);
      img_->SetColor(settings.preview_design_color);
      controls_[IndexOf(control)] = img_->Handle();
      continue;
    }
    const wchar_t* window_class = L"BUTTON";
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | (control.tab_stop ? WS_TABSTOP : 0u);
    DWORD ex_style = 0;
    switch (control.kind) {
      case ControlKind::Edit:
        window_class = L"EDIT";
        // Read-only: the text can be selected and copied, typing changes it not.
        style |= ES_AUTOHSCROLL | ES_READONLY;
        ex_style = WS_EX_CLIENTEDGE;
        break;
      case ControlKind::Button:
        style |= BS_PUSHBUTTON;
        break;
      case ControlKind::CheckBox:
        style |= BS_AUTOCHECKBOX;
        break;
      case ControlKind::ProgressBar:
        window_class = PROGRESS_CLASSW;
        style |= PBS_SMOOTH;
        break;
      case ControlKind::Image32:
        break;
    }
    HWND window = ::CreateWindowExW(ex_style, window_class, Wide(control.caption).c_str(), style, bounds.left,
                                    bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, handle_,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (!window) RaiseLastOSError();
    controls_[IndexOf(control)] = window;
    ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (control.kind == ControlKind::CheckBox)
      ::SendMessageW(window, BM_SETCHECK, settings.check_box_checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (control.kind == ControlKind::ProgressBar) {
      ::SendMessageW(window, PBM_SETRANGE32, static_cast<WPARAM>(settings.progress_min),
                     static_cast<LPARAM>(settings.progress_max));
      ::SendMessageW(window, PBM_SETPOS, static_cast<WPARAM>(settings.progress_min), 0);
    }
  }
  ::SetWindowPos(img_->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

int TForm1::Scale(int design_pixels) const { return ::MulDiv(design_pixels, dpi_, form::Settings().design_dpi); }

HWND TForm1::Control(const ControlDescription& control) const { return controls_[IndexOf(control)]; }

HWND TForm1::SlotField(int slot) const { return Control(form::SlotField(slot)); }

const ControlDescription* TForm1::Description(HWND window) const {
  for (const ControlDescription& control : form::Controls())
    if (window != nullptr && Control(control) == window) return &control;
  return nullptr;
}

void TForm1::Show() {
  ::ShowWindow(handle_, SW_SHOW);
  ::UpdateWindow(handle_);
}

bool TForm1::DialogKey(const MSG& message) {
  if (message.message != WM_KEYDOWN || (message.wParam != VK_TAB && message.wParam != VK_RETURN)) return false;
  if (message.hwnd != handle_ && !::IsChild(handle_, message.hwnd)) return false;
  if (message.wParam == VK_RETURN) {
    // A held key presses once (bit 30: the key was down already), so a run
    // that has ended does not start again from the repeat.
    if ((message.lParam & (1 << 30)) != 0) return false;
    const ControlDescription* pressed = form::ButtonPressedBy(form::Key::Enter, Description(::GetFocus()));
    if (!pressed) return false;
    // What a click sends the window: the button's notification.
    ::SendMessageW(handle_, WM_COMMAND, MAKEWPARAM(ControlId(*pressed), BN_CLICKED),
                   reinterpret_cast<LPARAM>(Control(*pressed)));
    return true;
  }
  const bool backwards = ::GetKeyState(VK_SHIFT) < 0;
  const ControlDescription* next =
      form::NextTabStop(Description(::GetFocus()), backwards, [this](const ControlDescription& control) {
        return ::IsWindowEnabled(Control(control)) && ::IsWindowVisible(Control(control));
      });
  if (!next) return true;
  ::SetFocus(Control(*next));
  // A field entered with Tab shows its whole text selected, as in a dialog.
  if (next->kind == ControlKind::Edit) ::SendMessageW(Control(*next), EM_SETSEL, 0, -1);
  return true;
}

void TForm1::EndIfClosePending() {
  if (handle_ && form_.EndPending()) ::DestroyWindow(handle_);
}

LRESULT CALLBACK TForm1::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  TForm1* form = WindowObject(window, message, lparam, &TForm1::handle_);
  if (!form) return ::DefWindowProcW(window, message, wparam, lparam);
  return Guarded([&] { return form->HandleMessage(message, wparam, lparam); });
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED && lparam != 0) {
        const ControlDescription* control = Description(reinterpret_cast<HWND>(lparam));
        // A disabled button cannot be clicked, also not by a BM_CLICK sent
        // to it: that is what keeps a second run from starting inside the
        // first.
        if (control && ::IsWindowEnabled(Control(*control))) form::Click(*this, *control);
        // A click sent from another program returns to it from here, and
        // it may ask the bar for its position next.
        ShowProgressPending();
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
      // Read-only fields ask for their colours here: the slot's status.
      const ControlDescription* control = Description(reinterpret_cast<HWND>(lparam));
      if (!control || control->kind != ControlKind::Edit) break;
      const form::FieldColor color = field_colors_[static_cast<std::size_t>(control->slot - 1)];
      const HDC dc = reinterpret_cast<HDC>(wparam);
      ::SetBkColor(dc, color.system_window ? ::GetSysColor(COLOR_WINDOW) : color.value);
      ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(FieldBrush(color));
    }
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        const HWND focus = ::GetFocus();
        if (focus && ::IsChild(handle_, focus)) saved_focus_ = focus;
      } else if (HIWORD(wparam) == 0) {
        // The control that had the focus gets it back; the first time, the
        // first control in tab order that takes it: Convert.
        HWND target = saved_focus_ && ::IsWindow(saved_focus_) && ::IsWindowEnabled(saved_focus_) ? saved_focus_
                                                                                                 : nullptr;
        if (!target) {
          const ControlDescription* first = form::NextTabStop(
              nullptr, false, [this](const ControlDescription& control) { return ::IsWindowEnabled(Control(control)) != FALSE; });
          if (first) target = Control(*first);
        }
        if (target) ::SetFocus(target);
      }
      return 0;
    case WM_CLOSE:
      // During a run the close is only noted: the run finishes and the
      // program ends after it.
      if (form_.CloseRequested()) ::DestroyWindow(handle_);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(handle_, message, wparam, lparam);
}

HBRUSH TForm1::FieldBrush(form::FieldColor color) {
  if (color.system_window) return ::GetSysColorBrush(COLOR_WINDOW);
  for (const auto& [value, brush] : brushes_)
    if (value == color.value) return brush;
  const HBRUSH brush = ::CreateSolidBrush(color.value);
  if (!brush) RaiseLastOSError();
  brushes_.emplace_back(color.value, brush);
  return brush;
}

std::u16string TForm1::FieldText(int slot) { return Utf16(WindowText(SlotField(slot))); }

void TForm1::SetFieldText(int slot, std::u16string_view text) {
  ::SetWindowTextW(SlotField(slot), Wide(text).c_str());
}

void TForm1::SetFieldColor(int slot, form::FieldColor color) {
  // Drawn when the field next asks for its colours (WM_CTLCOLORSTATIC). The
  // colour it has already would draw the same pixels: a run sets every
  // field's colour at its start, most of them to the one they have.
  form::FieldColor& field = field_colors_.at(static_cast<std::size_t>(slot - 1));
  if (field == color) return;
  field = color;
  ::InvalidateRect(SlotField(slot), nullptr, TRUE);
}

void TForm1::SetConvertEnabled(bool enabled) {
  ::EnableWindow(Control(*form::FindControl("Button1")), enabled ? TRUE : FALSE);
}

bool TForm1::CheckBoxChecked() {
  return ::SendMessageW(Control(*form::FindControl("CheckBox")), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

int TForm1::ProgressMax() {
  return static_cast<int>(::SendMessageW(Control(*form::FindControl("ProgressBar")), PBM_GETRANGE, FALSE, 0));
}

void TForm1::SetProgressPosition(int position) {
  // The progress bar repaints at once when its position changes (it calls
  // UpdateWindow on itself), in the middle of the run's work on a frame;
  // under Wine that costs more than a frame's conversion. The position is
  // kept until messages are next processed and handed to the bar then, so
  // that it paints there, like every other control. Holding the bar's
  // redrawing while setting it and marking it for a WM_PAINT would cost
  // more: under Wine the four calls and the trip through the queue add half
  // as much again to the bar's own drawing.
  progress_pending_ = position;
}

void TForm1::ShowProgressPending() {
  if (!progress_pending_) return;
  const int position = *progress_pending_;
  progress_pending_.reset();
  ::SendMessageW(Control(*form::FindControl("ProgressBar")), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

platform::TBitmap32& TForm1::PreviewRaster() { return img_->Bitmap(); }

void TForm1::SetPreviewColor(form::ColorValue color) { img_->SetColor(color); }

std::u16string TForm1::Caption() { return Utf16(WindowText(handle_)); }

void TForm1::SetCaption(std::u16string_view caption) { ::SetWindowTextW(handle_, Wide(caption).c_str()); }

// While the window is not active its focus is the control it gives the
// focus back to on activation.
const ControlDescription* TForm1::FocusedControl() {
  return Description(::GetActiveWindow() == handle_ ? ::GetFocus() : saved_focus_);
}

void TForm1::SetFocus(const ControlDescription& control) {
  // Kept also while the window is active: an activation still on its way
  // (the window's own after a dialog has closed) gives the focus to this
  // control, not to the one it had before.
  saved_focus_ = Control(control);
  if (::GetActiveWindow() == handle_) ::SetFocus(saved_focus_);
}

std::optional<std::u16string> TForm1::ShowOpenDialog(std::u16string_view title, std::u16string_view proposed) {
  return ShowOpenPictureDialog(handle_, title, proposed);
}

void TForm1::PaintPending() {
  PaintPreviewPending();
  ShowProgressPending();
}

void TForm1::PaintPreviewPending() {
  if (img_) img_->PaintPending();
}

void TForm1::ProcessMessages() {
  // The preview's pending repaint and the progress bar's position first,
  // straight from here, then every other pending message. The same picture
  // as a WM_PAINT would give, without marking the pane for the system and a
  // trip through the queue once per frame: under Wine each of those is a
  // round trip to its server.
  PaintPending();
  Application().ProcessMessages();
}

}  // namespace ui::win32
