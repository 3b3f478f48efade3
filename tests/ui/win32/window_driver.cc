// window_driver SCENARIO FOLDER [ARGUMENTS...]
// Starts FOLDER\tessevar.exe, drives its window from outside as a user or
// a test tool would (messages to its controls, the screen's pixels, the
// system's open dialog and message boxes) and checks what it shows against
// the form's description. Prints one line per check that fails and exits
// with 1 then, with 0 when all held. The Windows check runs it under Wine
// on a virtual X display; the frame files the runs write are compared with
// the Linux converter's by the script.
//
//   start FOLDER SHOT.png            the state after start, Tab order, close
//   fonts -                          the window's font and how its captions fit
//   convert FOLDER [--no-clamp] [--enter] SLOT=GIF...   one run, clicked or by Enter
//   missing FOLDER GOOD.gif MISSING.gif SHOTS   the failure display, the marks it
//                                    leaves, a pick and Reset after it (SHOTS: a
//                                    file name's start, "-box.png" and so on added)
//   picker FOLDER GIF1 GIF2          the open dialog: type, confirm, proposed, cancel
//   long FOLDER LONG.gif             long paths typed into the open dialog, whole in
//                                    the field, then a run from LONG.gif
//   during FOLDER STILL.gif GIF2 GIF3 SHOT.png   picker, colours, preview during a run
//   reset FOLDER GIF                 Reset in the middle of a run
//   close FOLDER GIF                 a close request in the middle of a run
//   transaction FOLDER OLD.gif NEW.gif MISSING.gif CONVERTER.exe   a run as one transaction over
//                                    an older export: failures change nothing, the
//                                    folder's lock, kills at random moments settled
//   export-file FOLDER GIF           Export a file: the first file's "Cannot create file"
//   resources EXE                    version record, icon and manifest of the file
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/slot_table.h"
#include "platform/folder_lock.h"
#include "platform/version.h"
#include "support/gif_writer.h"
#include "tests/ui/win32/screen.h"
#include "ui/form/preview_place.h"
#include "ui/form/slot_pickers.h"
#include "ui/form/form_description.h"
#include "ui/win32/application.h"
#include "ui/win32/main_window.h"
#include "ui/win32/wide_text.h"

namespace {

using ui::form::ControlDescription;
using ui::form::ControlKind;
using ui::win32::Wide;
using window_driver::CaptureScreen;

int failures = 0;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                        nullptr);
  return result;
}

bool Check(bool condition, const std::string& what) {
  if (!condition) {
    std::printf("FAILED: %s\n", what.c_str());
    std::fflush(stdout);
    ++failures;
  }
  return condition;
}

template <typename Value>
bool CheckEqual(const Value& actual, const Value& expected, const std::string& what) {
  if constexpr (std::is_same_v<Value, std::wstring>) {
    return Check(actual == expected, what + ": \"" + Utf8(actual) + "\", expected \"" + Utf8(expected) + "\"");
  } else {
    return Check(actual == expected,
                 what + ": " + std::to_string(actual) + ", expected " + std::to_string(expected));
  }
}

// Polls until the condition holds; false after the time limit.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

[[noreturn]] void Abort(const std::string& what) {
  std::printf("FAILED: %s\n", what.c_str());
  std::fflush(stdout);
  std::exit(1);
}

// A window's text, also a control's of another process (GetWindowText gives
// only captions of top-level windows there).
std::wstring Text(HWND window) {
  const auto length = static_cast<std::size_t>(::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(length + 1, L'\0');
  const auto copied = static_cast<std::size_t>(
      ::SendMessageW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data())));
  text.resize(std::min(copied, length));
  return text;
}

std::wstring ClassName(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

// A pixel colour as text.
std::string Rgb(COLORREF color) {
  char text[32];
  std::snprintf(text, sizeof text, "(%d, %d, %d)", GetRValue(color), GetGValue(color), GetBValue(color));
  return text;
}

// The program under test, started from its folder.
class Program {
 public:
  explicit Program(const std::wstring& folder) {
    std::wstring command = L"\"" + folder + L"\\tessevar.exe\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                          &process_))
      Abort("cannot start " + Utf8(command));
    ::WaitForInputIdle(process_.hProcess, 20000);
    if (!WaitFor([&] { return (form_ = FindForm()) != nullptr && ::IsWindowVisible(form_); }))
      Abort("the main window did not appear");
    // Settled: active, the focus on Convert. A click that came while the
    // window is still being activated could lose its button press to the
    // focus moving (the start scenario checks the focus itself).
    WaitFor([&] { return Focus() == Control("Button1"); }, 5000);
  }
  ~Program() {
    if (Running()) ::TerminateProcess(process_.hProcess, 99);
    ::CloseHandle(process_.hThread);
    ::CloseHandle(process_.hProcess);
  }

  HWND Form() const { return form_; }
  HWND Control(const ControlDescription& control) const {
    return ::GetDlgItem(form_, ui::win32::ControlId(control));
  }
  HWND Control(std::string_view name) const { return Control(*ui::form::FindControl(name)); }
  HWND Field(int slot) const { return Control(ui::form::SlotField(slot)); }
  DWORD ThreadId() const { return process_.dwThreadId; }

  bool Running() const { return ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  // Ends the program at once, as a crash or the task manager would.
  void Kill() const {
    ::TerminateProcess(process_.hProcess, 99);
    ::WaitForSingleObject(process_.hProcess, 20000);
  }
  // Exit code once the program has ended, or -1 if it does not end in time.
  long WaitForExit(int milliseconds = 30000) const {
    if (::WaitForSingleObject(process_.hProcess, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<long>(code);
  }

  // The keyboard focus of the program's thread.
  HWND Focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetGUIThreadInfo(process_.dwThreadId, &info)) return nullptr;
    return info.hwndFocus;
  }

  // A top-level window of the program other than the main window, of the
  // dialog class, with this caption (any caption when empty).
  HWND FindDialog(const std::wstring& caption = {}) const {
    struct Search {
      DWORD process;
      HWND form;
      const std::wstring* caption;
      HWND found;
    } search{process_.dwProcessId, form_, &caption, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
          auto* s = reinterpret_cast<Search*>(parameter);
          DWORD process = 0;
          ::GetWindowThreadProcessId(window, &process);
          if (process != s->process || window == s->form || !::IsWindowVisible(window)) return TRUE;
          if (ClassName(window) != L"#32770") return TRUE;
          if (!s->caption->empty() && Text(window) != *s->caption) return TRUE;
          s->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  // Clicks a button the way a test tool does, without waiting for the
  // handler: a run goes on long after the click.
  void Click(HWND button) const { ::PostMessageW(button, BM_CLICK, 0, 0); }
  void Click(std::string_view name) const { Click(Control(name)); }
  // A click that returns once the button and its parent have handled it,
  // for a control whose state is checked right after.
  void ClickAndWait(std::string_view name) const {
    ::SendMessageTimeoutW(Control(name), BM_CLICK, 0, 0, SMTO_NORMAL, 20000, nullptr);
  }

  void SetField(int slot, const std::wstring& text) const {
    ::SendMessageW(Field(slot), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }

  // Waits until the program's thread has handled everything sent so far.
  // Not what was posted: a thread takes the messages sent to it before those
  // in its queue, so a posted click may still be waiting when this returns.
  void Sync() const { ::SendMessageTimeoutW(form_, WM_NULL, 0, 0, SMTO_NORMAL, 20000, nullptr); }

  bool ConvertEnabled() const { return ::IsWindowEnabled(Control("Button1")) != FALSE; }
  int Progress() const { return static_cast<int>(::SendMessageW(Control("ProgressBar"), PBM_GETPOS, 0, 0)); }

  // Waits for the end of a run whose click on Convert may still wait in the
  // queue: Convert enabled is no sign of the end until the run has been seen
  // to start, by Convert disabled or, for a run over before we looked, by
  // the full progress bar. Every scenario starts its runs with the bar short
  // of full (a new window, or after a failed run).
  bool WaitForRun() const {
    const int full = ui::form::Settings().progress_max;
    return WaitFor([&] { return !ConvertEnabled() || Progress() == full; }, 20000) &&
           WaitFor([&] { return ConvertEnabled(); }, 120000);
  }
  // A run clicked through Convert, waited for to its end.
  bool ConvertAndWait() const {
    Click("Button1");
    return WaitForRun();
  }

  // A control's rectangle on the screen.
  RECT ScreenRect(HWND window) const {
    RECT rect{};
    ::GetClientRect(window, &rect);
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }

  // The background colour the field shows: its client area near the right
  // edge, where no text reaches.
  COLORREF FieldColor(int slot) const {
    const RECT rect = ScreenRect(Field(slot));
    return CaptureScreen({rect.right - 4, rect.bottom - 3, rect.right - 3, rect.bottom - 2}).At(0, 0);
  }

 private:
  HWND FindForm() const {
    HWND found = nullptr;
    while ((found = ::FindWindowExW(nullptr, found, ui::win32::kFormClassName, nullptr)) != nullptr) {
      DWORD process = 0;
      ::GetWindowThreadProcessId(found, &process);
      if (process == process_.dwProcessId) return found;
    }
    return nullptr;
  }

  PROCESS_INFORMATION process_{};
  HWND form_ = nullptr;
};

constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kLime = RGB(0, 255, 0);
constexpr COLORREF kGray = RGB(170, 170, 170);
COLORREF WindowColor() { return ::GetSysColor(COLOR_WINDOW); }

// The field colours expected, slot 1 first; waits a while for the screen to
// show them, since the program paints when it next processes messages.
void CheckFieldColors(const Program& program, const std::vector<COLORREF>& expected, const std::string& when) {
  auto all_match = [&] {
    for (int slot = 1; slot <= engine::kSlotCount; ++slot)
      if (program.FieldColor(slot) != expected[static_cast<std::size_t>(slot - 1)]) return false;
    return true;
  };
  if (WaitFor(all_match, 5000)) return;
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    Check(program.FieldColor(slot) == expected[static_cast<std::size_t>(slot - 1)],
          when + ": Edit" + std::to_string(slot) + " shows " + Rgb(program.FieldColor(slot)) + ", expected " +
              Rgb(expected[static_cast<std::size_t>(slot - 1)]));
}

std::vector<COLORREF> Colors(std::initializer_list<std::pair<int, COLORREF>> changed) {
  std::vector<COLORREF> colors(engine::kSlotCount, WindowColor());
  for (const auto& [slot, color] : changed) colors[static_cast<std::size_t>(slot - 1)] = color;
  return colors;
}

// The whole preview pane shows background gray.
bool PreviewGray(const Program& program) {
  const window_driver::Capture pane = CaptureScreen(program.ScreenRect(program.Control("img")));
  for (std::uint32_t pixel : pane.pixels)
    if (pixel != 0xAAAAAA) return false;
  return pane.width > 0;
}

// The screen's resolution; the window scales its 96-dpi layout by it.
int Dpi() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi;
}
int Scaled(int design_pixels) { return ::MulDiv(design_pixels, Dpi(), ui::form::Settings().design_dpi); }

// Each control against its description: class, rectangle, caption, styles.
void CheckControls(const Program& program) {
  for (const ControlDescription& control : ui::form::Controls()) {
    const std::string name(control.name);
    HWND window = program.Control(control);
    if (!Check(window != nullptr, name + " exists")) continue;
    RECT rect{};
    ::GetWindowRect(window, &rect);
    ::MapWindowPoints(nullptr, program.Form(), reinterpret_cast<POINT*>(&rect), 2);
    CheckEqual(static_cast<int>(rect.left), Scaled(control.bounds.left), name + " left");
    CheckEqual(static_cast<int>(rect.top), Scaled(control.bounds.top), name + " top");
    CheckEqual(static_cast<int>(rect.right), Scaled(control.bounds.right), name + " right");
    CheckEqual(static_cast<int>(rect.bottom), Scaled(control.bounds.bottom), name + " bottom");
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
    const auto ex_style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE));
    const std::wstring window_class = ClassName(window);
    switch (control.kind) {
      case ControlKind::Edit:
        Check(::lstrcmpiW(window_class.c_str(), L"Edit") == 0, name + " is an EDIT");
        Check((style & ES_READONLY) != 0, name + " is read-only");
        Check((ex_style & WS_EX_CLIENTEDGE) != 0, name + " has the client edge");
        CheckEqual(Text(window), Wide(control.caption), name + " text");
        break;
      case ControlKind::Button:
        Check(::lstrcmpiW(window_class.c_str(), L"Button") == 0, name + " is a BUTTON");
        CheckEqual(static_cast<int>(style & BS_TYPEMASK), static_cast<int>(BS_PUSHBUTTON), name + " push button");
        CheckEqual(Text(window), Wide(control.caption), name + " caption");
        Check(::IsWindowEnabled(window) != FALSE, name + " is enabled");
        break;
      case ControlKind::CheckBox:
        Check(::lstrcmpiW(window_class.c_str(), L"Button") == 0, name + " is a BUTTON");
        CheckEqual(static_cast<int>(style & BS_TYPEMASK), static_cast<int>(BS_AUTOCHECKBOX), name + " auto check box");
        CheckEqual(Text(window), Wide(control.caption), name + " caption");
        Check(::SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED, name + " is ticked");
        break;
      case ControlKind::ProgressBar:
        Check(::lstrcmpiW(window_class.c_str(), PROGRESS_CLASSW) == 0, name + " is a progress bar");
        Check((style & PBS_SMOOTH) != 0, name + " is smooth");
        CheckEqual(static_cast<int>(::SendMessageW(window, PBM_GETRANGE, TRUE, 0)), ui::form::Settings().progress_min,
                   name + " minimum");
        CheckEqual(static_cast<int>(::SendMessageW(window, PBM_GETRANGE, FALSE, 0)),
                   ui::form::Settings().progress_max, name + " maximum");
        CheckEqual(program.Progress(), 0, name + " position");
        break;
      case ControlKind::Image32:
        CheckEqual(window_class, std::wstring(ui::win32::kImageClassName), name + " class");
        Check((style & WS_TABSTOP) == 0, name + " is no tab stop");
        break;
    }
  }
}

// Tab from Convert through every control that takes the focus and back.
void CheckTabOrder(const Program& program) {
  std::vector<HWND> expected;
  for (const ControlDescription* control : ui::form::TabOrder()) expected.push_back(program.Control(*control));
  for (std::size_t step = 1; step <= expected.size(); ++step) {
    HWND focus = program.Focus();
    ::PostMessageW(focus, WM_KEYDOWN, VK_TAB, 1);
    ::PostMessageW(focus, WM_KEYUP, VK_TAB, 0xC0000001);
    HWND want = expected[step % expected.size()];
    WaitFor([&] { return program.Focus() == want; }, 5000);
    if (!Check(program.Focus() == want, "Tab " + std::to_string(step) + " goes to control " +
                                            std::to_string(::GetDlgCtrlID(want)) + ", not to " +
                                            std::to_string(::GetDlgCtrlID(program.Focus()))))
      return;
  }
}

// After a run the focus is on the control expected and the keyboard works:
// Tab moves it on to the next tab stop.
void CheckKeyboardAfterRun(const Program& program, std::string_view expected, const std::string& when) {
  const HWND want = program.Control(expected);
  if (!Check(WaitFor([&] { return program.Focus() == want; }, 5000),
             when + ": the focus is on " + std::string(expected) + ", not on control " +
                 std::to_string(::GetDlgCtrlID(program.Focus()))))
    return;
  const ControlDescription* next =
      ui::form::NextTabStop(ui::form::FindControl(expected), false, [](const ControlDescription&) { return true; });
  ::PostMessageW(want, WM_KEYDOWN, VK_TAB, 1);
  ::PostMessageW(want, WM_KEYUP, VK_TAB, 0xC0000001);
  Check(WaitFor([&] { return program.Focus() == program.Control(*next); }, 5000),
        when + ": Tab moves the focus on to " + std::string(next->name));
}

// Typing into a slot field changes nothing; its text can be selected and
// copied.
void CheckFieldReadOnly(const Program& program) {
  HWND field = program.Field(1);
  const std::wstring before = Text(field);
  for (wchar_t key : {L'x', L'\b'}) ::SendMessageW(field, WM_CHAR, key, 1);
  ::SendMessageW(field, EM_SETSEL, 0, -1);
  ::SendMessageW(field, WM_CLEAR, 0, 0);
  ::SendMessageW(field, WM_CUT, 0, 0);
  CheckEqual(Text(field), before, "Edit1 after typing, deleting and cutting");
  if (!::OpenClipboard(nullptr)) return;
  ::EmptyClipboard();
  ::CloseClipboard();
  ::SendMessageW(field, EM_SETSEL, 0, -1);
  ::SendMessageW(field, WM_COPY, 0, 0);
  std::wstring copied;
  if (::OpenClipboard(nullptr)) {
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* text = static_cast<const wchar_t*>(::GlobalLock(data))) copied = text;
      ::GlobalUnlock(data);
    }
    ::CloseClipboard();
  }
  CheckEqual(copied, before, "Edit1's text copied");
}

int Start(const std::wstring& folder, const std::wstring& shot) {
  Program program(folder);
  const ui::form::FormSettings& settings = ui::form::Settings();
  HWND form = program.Form();
  CheckEqual(Text(form), L"Tessevar " + Wide(platform::kVersionUtf16) + L" (x64)", "caption");
  RECT client{};
  ::GetClientRect(form, &client);
  CheckEqual(static_cast<int>(client.right), Scaled(settings.client_width), "client width");
  CheckEqual(static_cast<int>(client.bottom), Scaled(settings.client_height), "client height");
  RECT frame{};
  ::GetWindowRect(form, &frame);
  const int screen_width = ::GetSystemMetrics(SM_CXSCREEN);
  const int screen_height = ::GetSystemMetrics(SM_CYSCREEN);
  CheckEqual(static_cast<int>(frame.left), static_cast<int>((screen_width - (frame.right - frame.left)) / 2), "window left (centred)");
  CheckEqual(static_cast<int>(frame.top), static_cast<int>((screen_height - (frame.bottom - frame.top)) / 2), "window top (centred)");
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(form, GWL_STYLE));
  Check((style & WS_SYSMENU) && (style & WS_MINIMIZEBOX) && (style & WS_CAPTION),
        "system menu, minimise box and caption");
  Check(!(style & WS_MAXIMIZEBOX), "no maximise box");
  Check((style & WS_THICKFRAME) != 0, "sizeable frame");
  Check(::GetWindow(form, GW_OWNER) == nullptr, "the main window is unowned, its own taskbar entry");
  CheckControls(program);
  {
    // Between the fields and Convert nothing but the window's background.
    POINT point{Scaled(440), Scaled(316)};
    ::ClientToScreen(form, &point);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    Check(WaitFor([&] { return CaptureScreen({point.x, point.y, point.x + 1, point.y + 1}).At(0, 0) == face; }, 5000),
          "button-face background");
  }

  // Focus on Convert once the window is active.
  Check(WaitFor([&] { return program.Focus() == program.Control("Button1"); }, 5000), "focus on Convert at start");
  CheckFieldColors(program, Colors({}), "at start");
  Check(WaitFor([&] { return PreviewGray(program); }, 5000), "the preview is gray at start");
  RECT shot_area{};
  ::GetWindowRect(form, &shot_area);
  window_driver::WritePng(CaptureScreen(shot_area), shot);

  CheckTabOrder(program);
  CheckFieldReadOnly(program);
  ::PostMessageW(form, WM_CLOSE, 0, 0);
  CheckEqual(program.WaitForExit(), 0L, "exit code after close");
  return failures ? 1 : 0;
}

// The window's font and its captions, on a TForm1 built in this process
// the way the program builds it (a font handle means nothing in another
// process). The face the system selected for the window's font must be
// the one the form names; whether each caption fits the room its control
// gives it is printed, as figures: the window keeps the form's font and
// rectangles whatever the face's widths.
int Fonts() {
  ui::win32::TApplication& application = ui::win32::Application();
  application.Initialize();
  ui::win32::TForm1 form;
  const std::wstring face_wanted = Wide(ui::form::Settings().font_name);
  int measured = 0;
  int too_wide = 0;
  std::printf("at %d dots per inch:\n", Dpi());
  for (const ControlDescription& control : ui::form::Controls()) {
    if (control.caption.empty()) continue;
    const std::string name(control.name);
    const HWND window = form.Control(control);
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
    if (!Check(font != nullptr, name + " has a font")) continue;
    const HDC dc = ::GetDC(window);
    const HGDIOBJ old_font = ::SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    ::GetTextFaceW(dc, LF_FACESIZE, face);
    CheckEqual(std::wstring(face), face_wanted, name + "'s face");
    const std::wstring caption = Wide(control.caption);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    ::SelectObject(dc, old_font);
    ::ReleaseDC(window, dc);
    // The room for the text: a push button's client area less its edge and
    // the focus rectangle's pixel on each side; a check box's less the box
    // and the gap before its caption; a field's less its margins.
    RECT client{};
    ::GetClientRect(window, &client);
    int room = client.right;
    switch (control.kind) {
      case ControlKind::Button:
        room -= 2 * (::GetSystemMetrics(SM_CXEDGE) + 1);
        break;
      case ControlKind::CheckBox:
        room -= ::GetSystemMetrics(SM_CXMENUCHECK) + ::GetSystemMetrics(SM_CXEDGE);
        break;
      case ControlKind::Edit: {
        const auto margins = static_cast<DWORD>(::SendMessageW(window, EM_GETMARGINS, 0, 0));
        room -= LOWORD(margins) + HIWORD(margins);
        break;
      }
      default:
        break;
    }
    ++measured;
    if (extent.cx > room) {
      ++too_wide;
      std::printf("  %s \"%s\": %ld px wide, room for %d px\n", name.c_str(), Utf8(caption).c_str(),
                  static_cast<long>(extent.cx), room);
    }
  }
  std::printf("  %d of %d captions fit in %s\n", measured - too_wide, measured, Utf8(face_wanted).c_str());
  std::fflush(stdout);
  return failures ? 1 : 0;
}

int Convert(const std::wstring& folder, const std::vector<std::wstring>& arguments) {
  Program program(folder);
  bool by_enter = false;
  for (const std::wstring& argument : arguments) {
    if (argument == L"--enter") {
      by_enter = true;
      continue;
    }
    if (argument == L"--no-clamp") {
      program.ClickAndWait("CheckBox");
      Check(::SendMessageW(program.Control("CheckBox"), BM_GETCHECK, 0, 0) == BST_UNCHECKED, "check box cleared");
      continue;
    }
    const std::size_t equals = argument.find(L'=');
    program.SetField(std::stoi(argument.substr(0, equals)), argument.substr(equals + 1));
  }
  if (by_enter) {
    // Enter on the focused Convert, as the keyboard sends it.
    const HWND convert = program.Control("Button1");
    Check(WaitFor([&] { return program.Focus() == convert; }, 5000), "the focus is on Convert for Enter");
    ::PostMessageW(convert, WM_KEYDOWN, VK_RETURN, 1);
    ::PostMessageW(convert, WM_KEYUP, VK_RETURN, 0xC0000001);
    Check(program.WaitForRun(), "Enter on Convert runs the conversion, which ends with Convert enabled again");
  } else {
    Check(program.ConvertAndWait(), "the run ends with Convert enabled again");
  }
  CheckEqual(program.Progress(), ui::form::Settings().progress_max, "progress after the run");
  CheckFieldColors(program, Colors({}), "after the run");
  Check(WaitFor([&] { return PreviewGray(program); }, 5000), "the preview is gray after the run");
  // The click on Convert gave it the focus (a button takes the focus when
  // clicked, BM_CLICK too) and the run took it: it is given back.
  CheckKeyboardAfterRun(program, "Button1", "after the run");
  ::PostMessageW(program.Form(), WM_CLOSE, 0, 0);
  CheckEqual(program.WaitForExit(), 0L, "exit code after close");
  return failures ? 1 : 0;
}


// Moves a dialog or box beside the main window, out of the way of what is
// checked and shot there.
void MoveBeside(const Program& program, HWND window) {
  RECT main_rect{}, rect{};
  ::GetWindowRect(program.Form(), &main_rect);
  ::GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int x = main_rect.left >= width ? main_rect.left - width : static_cast<int>(main_rect.right);
  ::SetWindowPos(window, nullptr, x, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The box of the failure display, with its caption, its text and its one
// button.
struct MessageBoxSeen {
  HWND box = nullptr;
  std::wstring text;
  std::vector<std::wstring> buttons;
};

MessageBoxSeen FindMessageBox(const Program& program, const std::wstring& caption) {
  MessageBoxSeen seen;
  WaitFor([&] { return (seen.box = program.FindDialog(caption)) != nullptr; });
  if (!seen.box) return seen;
  // The text is the static control 0xFFFF of the box; the buttons are
  // buttons.
  seen.text = Text(::GetDlgItem(seen.box, 0xFFFF));
  for (HWND child = ::GetWindow(seen.box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    if (::lstrcmpiW(ClassName(child).c_str(), L"Button") == 0 && ::IsWindowVisible(child))
      seen.buttons.push_back(Text(child));
  return seen;
}

// Presses the box's or dialog's button with this identifier and waits for
// the window to go.
bool Press(HWND dialog, int id) {
  ::PostMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
  return WaitFor([&] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); });
}

// The system's open dialog of a picker, found by its title.
class OpenDialog {
 public:
  OpenDialog(const Program& program, int slot) {
    const std::wstring title = Wide(ui::form::kPickerTitles[static_cast<std::size_t>(slot - 1)]);
    WaitFor([&] { return (dialog_ = program.FindDialog(title)) != nullptr; });
    Check(dialog_ != nullptr, "the open dialog of slot " + std::to_string(slot) + " appears with its title");
    if (dialog_) WaitFor([&] { return (name_ = NameBox()) != nullptr; }, 5000);
    Check(name_ != nullptr, "the dialog has a file name box");
  }
  bool Found() const { return dialog_ && name_; }
  HWND Handle() const { return dialog_; }
  std::wstring Name() const { return Text(name_); }
  bool Confirm(const std::wstring& path) const {
    ::SendMessageW(name_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    return Press(dialog_, IDOK);
  }
  bool Cancel() const { return Press(dialog_, IDCANCEL); }
  // Typed into the file name box key by key, as a user types, then Enter
  // there or a click on Open.
  bool Type(const std::wstring& path, bool enter) const {
    ::SendMessageW(name_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    for (const wchar_t c : path) ::PostMessageW(name_, WM_CHAR, c, 1);
    if (!Check(WaitFor([&] { return Text(name_) == path; }, 10000),
               "the file name box holds the " + std::to_string(path.size()) + " characters typed, not " +
                   std::to_string(Text(name_).size())))
      return false;
    if (!enter) return Press(dialog_, IDOK);
    ::PostMessageW(name_, WM_KEYDOWN, VK_RETURN, 1);
    ::PostMessageW(name_, WM_KEYUP, VK_RETURN, 0xC0000001);
    return WaitFor([&] { return !::IsWindow(dialog_) || !::IsWindowVisible(dialog_); });
  }

 private:
  // The edit of the file name: the one whose label reads "File name" or,
  // failing that, the visible edit nearest the dialog's bottom.
  HWND NameBox() const {
    HWND best = nullptr;
    int best_bottom = -1;
    std::function<void(HWND)> visit = [&](HWND parent) {
      for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::lstrcmpiW(ClassName(child).c_str(), L"Edit") == 0 && ::IsWindowVisible(child)) {
          RECT rect{};
          ::GetWindowRect(child, &rect);
          if (rect.bottom > best_bottom) best = child, best_bottom = rect.bottom;
        }
        visit(child);
      }
    };
    visit(dialog_);
    return best;
  }

  HWND dialog_ = nullptr;
  HWND name_ = nullptr;
};

int Picker(const std::wstring& folder, const std::wstring& first, const std::wstring& second) {
  Program program(folder);
  auto defaults = [](int slot) { return Wide(engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]); };
  program.Click(program.Control(ui::form::PickerButton(1)));
  {
    OpenDialog dialog(program, 1);
    if (!dialog.Found()) return 1;
    Check(!::IsWindowEnabled(program.Form()), "the main window is disabled while the dialog is open");
    CheckEqual(dialog.Name(), std::wstring(), "nothing proposed the first time");
    Check(dialog.Confirm(first), "the dialog closes on Open");
  }
  Check(WaitFor([&] { return Text(program.Field(1)) == first; }, 5000), "Edit1 shows the chosen path");
  program.Click(program.Control(ui::form::PickerButton(4)));
  {
    OpenDialog dialog(program, 4);
    if (!dialog.Found()) return 1;
    CheckEqual(dialog.Name(), first, "the next picker proposes the last path");
    Check(dialog.Cancel(), "the dialog closes on Cancel");
  }
  program.Sync();
  CheckEqual(Text(program.Field(4)), defaults(4), "Edit4 after Cancel");
  // A name that exists nowhere is taken as it is.
  const std::wstring nowhere = first.substr(0, first.find_last_of(L'\\')) + L"\\nowhere\\none.gif";
  program.Click(program.Control(ui::form::PickerButton(2)));
  {
    OpenDialog dialog(program, 2);
    if (!dialog.Found()) return 1;
    CheckEqual(dialog.Name(), first, "the picker of slot 2 proposes the last path");
    Check(dialog.Confirm(nowhere), "the dialog takes a file that does not exist");
  }
  Check(WaitFor([&] { return Text(program.Field(2)) == nowhere; }, 5000), "Edit2 shows the typed path");
  program.Click(program.Control(ui::form::PickerButton(13)));
  {
    OpenDialog dialog(program, 13);
    if (!dialog.Found()) return 1;
    CheckEqual(dialog.Name(), nowhere, "the picker of slot 13 proposes the last path");
    Check(dialog.Confirm(second), "the dialog closes on Open");
  }
  Check(WaitFor([&] { return Text(program.Field(13)) == second; }, 5000), "Edit13 shows the chosen path");
  CheckEqual(Text(program.Field(1)), first, "Edit1 keeps its path");
  // Cancel keeps a field that holds a path.
  program.Click(program.Control(ui::form::PickerButton(1)));
  {
    OpenDialog dialog(program, 1);
    if (!dialog.Found()) return 1;
    Check(dialog.Cancel(), "the dialog closes on Cancel");
  }
  program.Sync();
  CheckEqual(Text(program.Field(1)), first, "Edit1 after Cancel");
  ::PostMessageW(program.Form(), WM_CLOSE, 0, 0);
  CheckEqual(program.WaitForExit(), 0L, "exit code after close");
  return failures ? 1 : 0;
}

// Paths too long for the dialog's own buffers of MAX_PATH (260) characters
// reach the field whole, typed as a user types them: at the limit and just
// past it, far past it (where Wine's dialog would crash), with "." and ".."
// parts (made normal, as the dialog makes a shorter path), by Enter or by a
// click on Open. The longest is proposed the next time and Cancel keeps the
// field; a run then reads the GIF from its deep folder (the script compares
// the files it writes with the Linux converter's).
int LongPaths(const std::wstring& folder, const std::wstring& long_gif) {
  Program program(folder);
  // A shallower folder of the same tree for the names at the limit; they
  // need not exist.
  const std::wstring parent = long_gif.substr(0, long_gif.find(L'\\', 100));
  auto named = [&](std::size_t length) {
    return parent + L"\\" + std::wstring(length - parent.size() - 1 - 4, L'a') + L".gif";
  };
  const std::wstring folder_of_gif = long_gif.substr(0, long_gif.find_last_of(L'\\'));
  const std::wstring name_of_gif = long_gif.substr(folder_of_gif.size() + 1);
  struct Case {
    const char* what;
    int slot;
    std::wstring typed;
    std::wstring expected;
    bool enter;
  };
  const Case cases[] = {
      {"259 characters, the longest the dialog takes itself", 2, named(259), named(259), false},
      {"260 characters, the first too long for the dialog", 3, named(260), named(260), true},
      {"261 characters (Wine's dialog cut them to 259)", 4, named(261), named(261), false},
      {"with \".\" and \"..\" parts", 5, folder_of_gif + L"\\.\\x\\..\\" + name_of_gif, long_gif, true},
      {"the GIF's path", 1, long_gif, long_gif, false},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.what) + " (" + std::to_string(c.typed.size()) + " typed)";
    program.Click(program.Control(ui::form::PickerButton(c.slot)));
    OpenDialog dialog(program, c.slot);
    if (!dialog.Found()) return 1;
    Check(dialog.Type(c.typed, c.enter), what + ": the dialog closes on " + (c.enter ? "Enter" : "Open"));
    Check(WaitFor([&] { return Text(program.Field(c.slot)) == c.expected; }, 5000),
          what + ": Edit" + std::to_string(c.slot) + " holds the " + std::to_string(c.expected.size()) +
              " characters chosen, not " + std::to_string(Text(program.Field(c.slot)).size()) + ": \"" +
              Utf8(Text(program.Field(c.slot))) + "\"");
    Check(program.Running(), what + ": the program is still running");
    if (!program.Running()) return 1;
  }
  program.Click(program.Control(ui::form::PickerButton(1)));
  {
    OpenDialog dialog(program, 1);
    if (!dialog.Found()) return 1;
    CheckEqual(dialog.Name(), long_gif, "the next picker proposes the long path");
    Check(dialog.Cancel(), "the dialog closes on Cancel");
  }
  program.Sync();
  CheckEqual(Text(program.Field(1)), long_gif, "Edit1 after Cancel");
  // Only slot 1 holds a GIF; the others are reset to their default texts.
  for (int slot = 2; slot <= 5; ++slot)
    program.SetField(slot, Wide(engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]));
  // A failure box would hold the run up: it is looked for too.
  program.Click("Button1");
  const int full = ui::form::Settings().progress_max;
  WaitFor([&] { return program.FindDialog() != nullptr || (program.Progress() == full && program.ConvertEnabled()); },
          120000);
  if (const HWND box = program.FindDialog()) {
    Check(false, "the run from the long path fails: \"" + Utf8(Text(::GetDlgItem(box, 0xFFFF))) + "\"");
    return 1;
  }
  CheckEqual(program.Progress(), full, "progress after the run from the long path");
  Check(program.ConvertEnabled(), "the run from the long path ends with Convert enabled again");
  ::PostMessageW(program.Form(), WM_CLOSE, 0, 0);
  CheckEqual(program.WaitForExit(), 0L, "exit code after close");
  return failures ? 1 : 0;
}

// A shot of the main window.
void ShootWindow(const Program& program, const std::wstring& shot) {
  RECT shot_area{};
  ::GetWindowRect(program.Form(), &shot_area);
  window_driver::WritePng(CaptureScreen(shot_area), shot);
}

int Missing(const std::wstring& folder, const std::wstring& good, const std::wstring& missing,
            const std::wstring& shots) {
  const std::wstring shot = shots + L"-box.png";
  Program program(folder);
  program.SetField(1, good);
  program.SetField(2, good);
  program.SetField(3, missing);
  program.Click("Button1");
  const MessageBoxSeen seen = FindMessageBox(program, Wide(ui::form::Settings().application_title));
  if (!Check(seen.box != nullptr, "the failure box appears, captioned \"Tessevar\"")) return 1;
  // The system's text for a missing file: Wine's or Windows' wording, then
  // the full stop the display adds after a letter.
  const std::wstring start = L"Cannot open file \"" + missing + L"\". ";
  Check(seen.text == start + L"File not found." || seen.text == start + L"The system cannot find the file specified.",
        "the box's text: \"" + Utf8(seen.text) + "\"");
  Check(seen.buttons == std::vector<std::wstring>{L"OK"}, "one OK button");
  Check(::GetWindow(seen.box, GW_OWNER) == program.Form(), "the box is owned by the main window");
  Check(!::IsWindowEnabled(program.Form()), "the main window is disabled while the box is open");
  MoveBeside(program, seen.box);
  RECT shot_area{};
  ::GetWindowRect(seen.box, &shot_area);
  window_driver::WritePng(CaptureScreen(shot_area), shot);
  // While the box is open the window shows how far the run came: the
  // slots before the failing one lime, the failing one yellow.
  CheckFieldColors(program, Colors({{1, kLime}, {2, kLime}, {3, kYellow}}), "with the failure box open");
  const int progress = program.Progress();
  Check(progress > 0 && progress < ui::form::Settings().progress_max,
        "the progress bar shows how far the run came: " + std::to_string(progress));
  Check(Press(seen.box, IDOK), "OK closes the box");
  Check(WaitFor([&] { return ::IsWindowEnabled(program.Form()) != FALSE; }), "the window is enabled after OK");
  Check(program.ConvertEnabled(), "Convert is enabled after the failed run");
  // Once the box has closed only the failing slot stays marked; the
  // preview is gray, the progress bar where the run stopped.
  const std::vector<COLORREF> failed = Colors({{3, kYellow}});
  CheckFieldColors(program, failed, "after the failure box");
  Check(WaitFor([&] { return PreviewGray(program); }, 5000), "the preview is gray after the failure box");
  CheckEqual(program.Progress(), progress, "the progress bar after the failure box");
  ShootWindow(program, shots + L"-after.png");
  CheckKeyboardAfterRun(program, "Button1", "after the failed run");
  // A GIF chosen now shows in its field's normal colour, and Reset changes
  // no colour: only slot 3 stays yellow.
  const HWND picker = program.Control(ui::form::PickerButton(1));
  program.Click(picker);
  {
    OpenDialog dialog(program, 1);
    if (!dialog.Found()) return 1;
    MoveBeside(program, dialog.Handle());
    Check(dialog.Confirm(good), "the dialog closes on Open");
  }
  Check(WaitFor([&] { return Text(program.Field(1)) == good; }, 5000), "Edit1 shows the chosen path");
  Check(WaitFor([&] { return program.Focus() == picker; }, 5000),
        "the focus is back on Button2 after its dialog, not on control " + std::to_string(::GetDlgCtrlID(program.Focus())));
  CheckFieldColors(program, failed, "after a pick");
  ShootWindow(program, shots + L"-pick.png");
  program.ClickAndWait("Button15");
  CheckEqual(Text(program.Field(1)), Wide(engine::SlotDefaultTexts[0]), "Edit1 after Reset");
  CheckFieldColors(program, failed, "after Reset");
  ShootWindow(program, shots + L"-reset.png");
  // A run that fails at its first slot: only that slot shows a status, and
  // the preview no frame of the earlier run.
  program.SetField(1, missing);
  program.Click("Button1");
  const MessageBoxSeen again = FindMessageBox(program, Wide(ui::form::Settings().application_title));
  if (!Check(again.box != nullptr, "the failure box appears for slot 1")) return 1;
  MoveBeside(program, again.box);
  CheckFieldColors(program, Colors({{1, kYellow}}), "with the box of a run that failed at slot 1");
  Check(WaitFor([&] { return PreviewGray(program); }, 5000), "the preview is gray after a run that failed at slot 1");
  Check(Press(again.box, IDOK), "OK closes the box");
  // The window works on: the slots mended, the next run colours anew.
  program.SetField(1, good);
  program.SetField(2, good);
  program.SetField(3, good);
  Check(program.ConvertAndWait(), "a third run ends");
  CheckFieldColors(program, Colors({}), "after the third run");
  CheckEqual(program.Progress(), ui::form::Settings().progress_max, "progress after the third run");
  CheckKeyboardAfterRun(program, "Button1", "after the third run");
  ::PostMessageW(program.Form(), WM_CLOSE, 0, 0);
  CheckEqual(program.WaitForExit(), 0L, "exit code after close");
  return failures ? 1 : 0;
}

// A GIF of eight direction blocks of one frame each, 100 x 80 of one
// colour: while it is converted the preview shows exactly that rectangle.
constexpr int kStillWidth = 100;
constexpr int kStillHeight = 80;
constexpr COLORREF kStillColor = RGB(200, 30, 60);

void WriteStillGif(const std::wstring& path) {
  testing_support::GifBuilder gif;
  gif.Screen(kStillWidth, kStillHeight).GlobalTable({0xAAAAAA, 0xC81E3C});
  testing_support::GifImage frame;
  frame.width = kStillWidth;
  frame.height = kStillHeight;
  frame.indices.assign(static_cast<std::size_t>(kStillWidth * kStillHeight), 1);
  for (int block = 0; block < 8; ++block) gif.Image(frame);
  gif.Trailer().WriteTo(std::filesystem::path(path));
}

// The pane shows the still frame at (82, 113), one raster pixel to one
// screen pixel, gray around it.
void CheckPreviewShowsStill(const Program& program) {
  RECT pane_rect = program.ScreenRect(program.Control("img"));
  const int width = pane_rect.right - pane_rect.left;
  const int height = pane_rect.bottom - pane_rect.top;
  const platform::Rect place = ui::form::RasterPlace(width, height, kStillWidth, kStillHeight);
  auto shows_still = [&] {
    const window_driver::Capture pane = CaptureScreen(pane_rect);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const bool inside = x >= place.left && x < place.right && y >= place.top && y < place.bottom;
        if (pane.At(x, y) != (inside ? kStillColor : kGray)) return false;
      }
    return true;
  };
  Check(WaitFor(shows_still, 5000), "the preview shows the 100 x 80 frame at (" + std::to_string(place.left) + ", " +
                                        std::to_string(place.top) + ") on gray");
}

int During(const std::wstring& folder, const std::wstring& still, const std::wstring& second,
           const std::wstring& third, const std::wstring& shot) {
  WriteStillGif(still);
  Program program(folder);
  program.SetField(2, still);
  program.SetField(5, second);
  // Both clicks wait in the queue: the picker's is handled at the first
  // frame of slot 2, the run waits while its dialog is open.
  program.Click("Button1");
  program.Click(program.Control(ui::form::PickerButton(13)));
  OpenDialog dialog(program, 13);
  if (!dialog.Found()) return 1;
  MoveBeside(program, dialog.Handle());
  Check(!program.ConvertEnabled(), "Convert is disabled during the run");
  CheckFieldColors(program, Colors({{1, kLime}, {2, kYellow}}), "during slot 2");
  CheckPreviewShowsStill(program);
  RECT shot_area{};
  ::GetWindowRect(program.Form(), &shot_area);
  window_driver::WritePng(CaptureScreen(shot_area), shot);
  // A path chosen now counts for slot 13, which the run has yet to reach.
  Check(dialog.Confirm(third), "the dialog closes on Open");
  // The button that opened the dialog gets the focus back, the run going on.
  const HWND picker = program.Control(ui::form::PickerButton(13));
  Check(WaitFor([&] { return program.Focus() == picker; }, 5000),
        "the focus is back on Button14 after its dialog during the run, not on control " +
            std::to_string(::GetDlgCtrlID(program.Focus())));
  Check(WaitFor([&] { return program.ConvertEnabled(); }, 120000), "the run ends with Convert enabled again");
  CheckEqual(Text(program.Field(13)), third, "Edit13 shows the path chosen during the run");
  CheckEqual(program.Progress(), ui::form::Settings().progress_max, "progress after the run");
  CheckFieldColors(program, Colors({}), "after the run");
  Check(WaitFor([&] { return PreviewGray(program); }, 5000), "the preview is gray after the run");
  ::PostMessageW(program.Form(), WM_CLOSE, 0, 0);
  CheckEqual(program.WaitForExit(), 0L, "exit code after close");
  return failures ? 1 : 0;
}

int ResetDuringRun(const std::wstring& folder, const std::wstring& gif) {
  Program program(folder);
  for (int slot = 1; slot <= 3; ++slot) program.SetField(slot, gif);
  // Reset is handled at the first frame of slot 1: slots 2 and 3 are skipped.
  program.Click("Button1");
  program.Click("Button15");
  Check(program.WaitForRun(), "the run ends with Convert enabled again");
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    CheckEqual(Text(program.Field(slot)), Wide(engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]),
               "Edit" + std::to_string(slot) + " after Reset");
  ::PostMessageW(program.Form(), WM_CLOSE, 0, 0);
  CheckEqual(program.WaitForExit(), 0L, "exit code after close");
  return failures ? 1 : 0;
}

int CloseDuringRun(const std::wstring& folder, const std::wstring& gif) {
  Program program(folder);
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) program.SetField(slot, gif);
  program.Click("Button1");
  if (!Check(WaitFor([&] { return !program.ConvertEnabled(); }, 10000), "the run starts")) return 1;
  // A click sent to the disabled Convert is handled inside the run and
  // starts nothing: a second run there would have ended, and enabled
  // Convert, before the send returns.
  DWORD_PTR result = 0;
  Check(::SendMessageTimeoutW(program.Control("Button1"), BM_CLICK, 0, 0, SMTO_NORMAL, 60000, &result) != 0,
        "the click on the disabled Convert is handled");
  Check(program.Running() && !program.ConvertEnabled(), "a click on the disabled Convert starts no second run");
  // Returns once the window has handled the request, inside the run.
  Check(::SendMessageTimeoutW(program.Form(), WM_CLOSE, 0, 0, SMTO_NORMAL, 20000, &result) != 0,
        "the close request is handled");
  Check(program.Running() && ::IsWindowVisible(program.Form()) && !program.ConvertEnabled(),
        "the run goes on after the close request, the window on screen");
  CheckEqual(program.WaitForExit(120000), 0L, "exit code once the run has ended");
  return failures ? 1 : 0;
}

// Version record, icon and manifest, read back from the file.
int Resources(const std::wstring& exe) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  std::vector<std::uint8_t> version(size);
  if (!Check(size > 0 && ::GetFileVersionInfoW(exe.c_str(), 0, size, version.data()), "a version record")) return 1;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (Check(::VerQueryValueW(version.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed,
            "fixed version values")) {
    CheckEqual(static_cast<unsigned long>(fixed->dwFileVersionMS), static_cast<unsigned long>(MAKELONG(platform::kVersionMinor, platform::kVersionMajor)),
               "file version major.minor");
    CheckEqual(static_cast<unsigned long>(fixed->dwFileVersionLS),
               static_cast<unsigned long>(MAKELONG(0, platform::kVersionPatch)), "file version .patch.0");
    CheckEqual(static_cast<unsigned long>(fixed->dwProductVersionMS), static_cast<unsigned long>(MAKELONG(0, 1)),
               "product version 1.0");
    CheckEqual(static_cast<unsigned long>(fixed->dwProductVersionLS), 0ul, "product version .0.0");
  }
  WORD* translation = nullptr;
  if (Check(::VerQueryValueW(version.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                             &length) && length >= 4,
            "a translation")) {
    CheckEqual(static_cast<int>(translation[0]), 0x0405, "language Czech");
    CheckEqual(static_cast<int>(translation[1]), 1250, "code page 1250");
  }
  for (const auto& [key, expected] : std::initializer_list<std::pair<const wchar_t*, std::wstring>>{
           {L"ProductName", L"Tessevar"}, {L"FileVersion", Wide(platform::kVersionUtf16) + L".0"}, {L"ProductVersion", L"1.0.0.0"}}) {
    wchar_t* value = nullptr;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040504E2\\") + key;
    const bool found = ::VerQueryValueW(version.data(), query.c_str(), reinterpret_cast<void**>(&value), &length);
    CheckEqual(found && value ? std::wstring(value) : std::wstring(), expected, Utf8(key));
  }

  HMODULE module = ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!Check(module != nullptr, "the file loads as data")) return 1;
  int groups = 0;
  ::EnumResourceNamesW(
      module, RT_GROUP_ICON, [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) -> BOOL {
        ++*reinterpret_cast<int*>(count);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&groups));
  CheckEqual(groups, 1, "icon groups");
  auto resource = [&](LPCWSTR name, LPCWSTR type) -> std::pair<const std::uint8_t*, DWORD> {
    HRSRC found = ::FindResourceW(module, name, type);
    if (!found) return {nullptr, 0};
    return {static_cast<const std::uint8_t*>(::LockResource(::LoadResource(module, found))),
            ::SizeofResource(module, found)};
  };
  const auto [group, group_size] = resource(MAKEINTRESOURCEW(1), RT_GROUP_ICON);
  if (Check(group && group_size >= 6 + 14, "the icon group")) {
    // Directory: reserved, type, count; then 14-byte entries, the last two
    // bytes of each the icon's resource id.
    const int count = group[4] | (group[5] << 8);
    CheckEqual(count, 1, "images in the icon");
    CheckEqual(static_cast<int>(group[6]), 64, "icon width");
    CheckEqual(static_cast<int>(group[7]), 64, "icon height");
    CheckEqual(group[12] | (group[13] << 8), 24, "icon bits per pixel");
    const int id = group[18] | (group[19] << 8);
    const auto [image, image_size] = resource(MAKEINTRESOURCEW(id), RT_ICON);
    if (Check(image && image_size >= sizeof(BITMAPINFOHEADER), "the icon image")) {
      BITMAPINFOHEADER header{};
      std::memcpy(&header, image, sizeof header);
      CheckEqual(static_cast<int>(header.biWidth), 64, "icon bitmap width");
      CheckEqual(static_cast<int>(header.biHeight), 128, "icon bitmap height, colours and mask");
      CheckEqual(static_cast<int>(header.biBitCount), 24, "icon bitmap bits per pixel");
    }
  }
  const auto [manifest, manifest_size] = resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
  if (Check(manifest != nullptr, "a manifest")) {
    const std::string text(reinterpret_cast<const char*>(manifest), manifest_size);
    Check(text.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"") != std::string::npos,
          "the manifest asks for the common controls 6");
    Check(text.find("level=\"asInvoker\"") != std::string::npos, "the manifest asks for no raised rights");
  }
  ::FreeLibrary(module);
  return failures ? 1 : 0;
}


// --- a run as one transaction on Export ------------------------------------------

// Every entry of a folder by name, a file's bytes or "<folder>" for a
// folder, hidden ones included: a staging folder left behind shows.
using Snapshot = std::map<std::wstring, std::string>;

Snapshot Entries(const std::wstring& folder) {
  Snapshot entries;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string bytes = "<folder>";
    if (!entry.is_directory()) {
      std::FILE* file = ::_wfopen(entry.path().c_str(), L"rb");
      bytes.clear();
      if (file) {
        char buffer[65536];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
        std::fclose(file);
      }
    }
    entries[entry.path().filename().wstring()] = bytes;
  }
  return entries;
}

void Restore(const std::wstring& folder, const Snapshot& files) {
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  std::filesystem::create_directories(folder, error);
  for (const auto& [name, bytes] : files) {
    std::FILE* file = ::_wfopen((folder + L"\\" + name).c_str(), L"wb");
    if (!file) Abort("cannot restore " + Utf8(name));
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
}

std::string NamesOf(const Snapshot& snapshot) {
  std::string names;
  for (const auto& [name, bytes] : snapshot) names += Utf8(name) + " ";
  return names;
}

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The system's text for a file another process has open: Wine's wording or
// Windows', then the display's full stop.
bool IsSharingViolation(const std::wstring& text) {
  return text == L"Sharing violation." ||
         text == L"The process cannot access the file because it is being used by another process.";
}

// tessevar-convert.exe into the folder; its exit code.
long RunConverter(const std::wstring& converter, const std::wstring& folder, const std::vector<std::wstring>& slots) {
  std::wstring command = L"\"" + converter + L"\" -q -o \"" + folder + L"\"";
  for (const std::wstring& slot : slots) command += L" \"" + slot + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
    Abort("cannot start " + Utf8(converter));
  ::WaitForSingleObject(process.hProcess, 120000);
  DWORD code = 1;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<long>(code);
}

int Transaction(const std::wstring& folder, const std::wstring& old_gif, const std::wstring& new_gif,
                const std::wstring& missing, const std::wstring& converter) {
  const std::wstring export_folder = folder + L"\\Export";
  const std::wstring title = Wide(ui::form::Settings().application_title);
  Snapshot before;
  {
    Program program(folder);
    for (int slot = 1; slot <= 3; ++slot) program.SetField(slot, old_gif);
    Check(program.ConvertAndWait(), "the older export is written");
    before = Entries(export_folder);
    Check(before.count(L"liste.txt") == 1 && before.count(L"5_0.bmp") == 1, "the older export: " + NamesOf(before));

    // Failures over the older export: each shows its box as ever, and
    // Export keeps every file byte for byte.
    struct Case {
      const char* what;
      const wchar_t* held;  // a file of Export another process holds open
      bool locked;          // a converter holds the folder's lock
      bool slot_3_missing;
      int yellow;           // the field left yellow after the box
    };
    const Case cases[] = {
        {"slot 3's GIF missing", nullptr, false, true, 3},
        {"a frame file of slot 2 held open", L"5_0.bmp", false, false, 2},
        {"liste.txt held open", L"liste.txt", false, false, 0},
        {"a converter holding the folder's lock", nullptr, true, false, 0},
    };
    for (const Case& c : cases) {
      const std::string what = c.what;
      program.SetField(1, new_gif);
      program.SetField(2, new_gif);
      program.SetField(3, c.slot_3_missing ? missing : new_gif);
      HANDLE held = INVALID_HANDLE_VALUE;
      if (c.held)
        held = ::CreateFileW((export_folder + L"\\" + c.held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                             nullptr);
      std::optional<platform::FolderLock> lock =
          c.locked ? platform::FolderLock::Take(std::filesystem::path(export_folder), false) : std::nullopt;
      if (c.held) Check(held != INVALID_HANDLE_VALUE, what + ": the file is held");
      if (c.locked) Check(lock.has_value(), what + ": the lock is taken");
      program.Click("Button1");
      const MessageBoxSeen seen = FindMessageBox(program, title);
      if (!Check(seen.box != nullptr, what + ": the failure box appears")) return 1;
      if (c.slot_3_missing) {
        const std::wstring start = L"Cannot open file \"" + missing + L"\". ";
        Check(seen.text == start + L"File not found." || seen.text == start + L"The system cannot find the file specified.",
              what + ": the box's text: \"" + Utf8(seen.text) + "\"");
      } else if (c.held) {
        const std::wstring start = L"Cannot create file \"" + export_folder + L"\\" + c.held + L"\". ";
        Check(seen.text.size() > start.size() && ::CompareStringOrdinal(seen.text.c_str(), static_cast<int>(start.size()),
                                                                           start.c_str(), static_cast<int>(start.size()),
                                                                           TRUE) == CSTR_EQUAL &&
                  IsSharingViolation(seen.text.substr(start.size())),
              what + ": the box's text: \"" + Utf8(seen.text) + "\"");
      } else {
        Check(seen.text.rfind(L"another run is writing into \"", 0) == 0 &&
                  EndsWith(seen.text, L"\\Export\"; nothing was written."),
              what + ": the box's text: \"" + Utf8(seen.text) + "\"");
      }
      Check(Press(seen.box, IDOK), what + ": OK closes the box");
      if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
      lock.reset();
      Check(WaitFor([&] { return program.ConvertEnabled(); }), what + ": Convert is enabled after the box");
      CheckFieldColors(program, c.yellow ? Colors({{c.yellow, kYellow}}) : Colors({}), what + ": after the box");
      const Snapshot after = Entries(export_folder);
      Check(after == before, what + ": Export as it was, byte for byte: " + NamesOf(after));
    }
    // The window is usable: the same run now goes through.
    Check(program.ConvertAndWait(), "the run over the older export ends");
    ::PostMessageW(program.Form(), WM_CLOSE, 0, 0);
    CheckEqual(program.WaitForExit(), 0L, "exit code after close");
  }
  const Snapshot after_run = Entries(export_folder);
  Check(after_run.at(L"liste.txt") != before.at(L"liste.txt"), "the run wrote a new liste.txt");
  // The older frame files the new run does not write stay.
  for (const auto& [name, bytes] : before)
    Check(after_run.count(name) == 1, "the older " + Utf8(name) + " is still there after the run");

  // The window killed at random moments of the same run over the older
  // export: what it leaves is one export whole, or frame files and no
  // liste.txt; the converter then settles it, and a window run after that
  // writes the same export.
  const std::vector<std::wstring> slots = {L"1=" + new_gif, L"2=" + new_gif, L"3=" + new_gif};
  double run_seconds = 0;
  {
    Restore(export_folder, before);
    Program program(folder);
    for (int slot = 1; slot <= 3; ++slot) program.SetField(slot, new_gif);
    const auto start = std::chrono::steady_clock::now();
    Check(program.ConvertAndWait(), "a timed run ends");
    run_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  Check(Entries(export_folder) == after_run, "the timed run wrote the new export");
  std::mt19937 random(20261218);
  std::uniform_real_distribution<double> moment(0.0, 1.2);
  int torn = 0;
  for (int kill = 0; kill < 8; ++kill) {
    Restore(export_folder, before);
    const int at = static_cast<int>(moment(random) * run_seconds * 1000);
    const std::string what = "killed " + std::to_string(at) + " ms into the run";
    {
      Program program(folder);
      for (int slot = 1; slot <= 3; ++slot) program.SetField(slot, new_gif);
      program.Click("Button1");
      ::Sleep(static_cast<DWORD>(at));
      program.Kill();
    }
    Snapshot visible;
    for (const auto& [name, bytes] : Entries(export_folder))
      if (name[0] != L'.') visible[name] = bytes;
    if (visible.count(L"liste.txt") > 0) {
      if (!Check(visible == before || visible == after_run, what + ": one export whole")) ++torn;
    } else {
      for (const auto& [name, bytes] : visible)
        if (!Check((before.count(name) && before.at(name) == bytes) || (after_run.count(name) && after_run.at(name) == bytes),
                   what + ": " + Utf8(name) + " is the older or the new file"))
          ++torn;
    }
    CheckEqual(RunConverter(converter, export_folder, slots), 0L, what + ": the converter's exit code");
    Check(Entries(export_folder) == after_run, what + ": the converter settled it and wrote its export");
    {
      Program program(folder);
      for (int slot = 1; slot <= 3; ++slot) program.SetField(slot, new_gif);
      Check(program.ConvertAndWait(), what + ": a window run after it ends");
      ::PostMessageW(program.Form(), WM_CLOSE, 0, 0);
      program.WaitForExit();
    }
    Check(Entries(export_folder) == after_run, what + ": the window run wrote the same export");
  }
  std::printf("8 kills at random moments of a %.0f ms run, %d torn or mixed\n", run_seconds * 1000, torn);
  return failures ? 1 : 0;
}

// A file named Export where the folder would be: the first file the run
// would write gives "Cannot create file", and the file keeps its bytes.
int ExportFile(const std::wstring& folder, const std::wstring& gif) {
  const std::wstring export_file = folder + L"\\Export";
  const std::string mine = "my notes";
  std::FILE* file = ::_wfopen(export_file.c_str(), L"wb");
  if (!file) Abort("cannot write " + Utf8(export_file));
  std::fwrite(mine.data(), 1, mine.size(), file);
  std::fclose(file);
  Program program(folder);
  program.SetField(2, gif);
  program.Click("Button1");
  const MessageBoxSeen seen = FindMessageBox(program, Wide(ui::form::Settings().application_title));
  if (!Check(seen.box != nullptr, "the failure box appears")) return 1;
  Check(seen.text.rfind(L"Cannot create file \"", 0) == 0 &&
            seen.text.find(L"\\Export\\5_0.bmp\". ") != std::wstring::npos,
        "the box's text: \"" + Utf8(seen.text) + "\"");
  Check(Press(seen.box, IDOK), "OK closes the box");
  Check(WaitFor([&] { return program.ConvertEnabled(); }), "Convert is enabled after the box");
  CheckFieldColors(program, Colors({{2, kYellow}}), "after the box");
  const Snapshot after = Entries(folder);
  Check(after.count(L"Export") == 1 && after.at(L"Export") == mine, "Export keeps its bytes");
  ::PostMessageW(program.Form(), WM_CLOSE, 0, 0);
  CheckEqual(program.WaitForExit(), 0L, "exit code after close");
  return failures ? 1 : 0;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::printf("usage: window_driver SCENARIO FOLDER [ARGUMENTS...]\n");
    return 2;
  }
  // Coordinates as the screen has them, whatever its resolution, like the
  // window's own.
  ::SetProcessDPIAware();
  const std::wstring scenario = argv[1];
  const std::wstring folder = argv[2];
  const std::vector<std::wstring> rest(argv + 3, argv + argc);
  if (scenario == L"start" && rest.size() == 1) return Start(folder, rest[0]);
  if (scenario == L"fonts") return Fonts();
  if (scenario == L"convert") return Convert(folder, rest);
  if (scenario == L"missing" && rest.size() == 3) return Missing(folder, rest[0], rest[1], rest[2]);
  if (scenario == L"picker" && rest.size() == 2) return Picker(folder, rest[0], rest[1]);
  if (scenario == L"long" && rest.size() == 1) return LongPaths(folder, rest[0]);
  if (scenario == L"during" && rest.size() == 4) return During(folder, rest[0], rest[1], rest[2], rest[3]);
  if (scenario == L"reset" && rest.size() == 1) return ResetDuringRun(folder, rest[0]);
  if (scenario == L"close" && rest.size() == 1) return CloseDuringRun(folder, rest[0]);
  if (scenario == L"transaction" && rest.size() == 4) return Transaction(folder, rest[0], rest[1], rest[2], rest[3]);
  if (scenario == L"export-file" && rest.size() == 1) return ExportFile(folder, rest[0]);
  if (scenario == L"resources") return Resources(folder);
  std::printf("unknown scenario or wrong arguments\n");
  return 2;
}
