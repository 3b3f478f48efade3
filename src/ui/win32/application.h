// The application object of the Win32 window: its start (the component-object
// library, the common controls, the title), the message loop, message
// processing inside a handler, and the guard that hands every error escaping
// a handler to the failure display.
#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <utility>

namespace ui::win32 {

class TForm1;

class TApplication {
 public:
  TApplication() = default;
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // The component-object library for this thread, as a single-threaded
  // apartment (the system's file dialog needs one), and the common controls.
  void Initialize();

  // The caption of the failure display's box.
  const std::wstring& Title() const { return title_; }
  void SetTitle(std::wstring title) { title_ = std::move(title); }

  // Creates the main window; it is the program's taskbar entry.
  void CreateForm();
  TForm1* MainForm() const { return main_form_; }

  // Shows the main window and takes and dispatches messages until it is
  // closed. Returns the exit code, 0.
  int Run();

  // Handles every pending message and returns.
  void ProcessMessages();
  bool Terminated() const { return terminated_; }

  // The failure display: the error's text in a modal box with the title as
  // caption, one OK button and the stop icon, owned by the active window.
  // Returns once the user has closed it.
  void HandleException(std::exception_ptr error) noexcept;

 private:
  void HandleMessage(MSG& message);

  std::wstring title_;
  TForm1* main_form_ = nullptr;
  bool com_initialized_ = false;
  bool terminated_ = false;
};

// The one application object.
TApplication& Application();

// Every window procedure of the program runs its handler through this: an
// error never leaves a window procedure (it would have to pass the system's
// frames), it goes to the failure display and the message counts as handled.
template <typename Handler>
LRESULT Guarded(Handler&& handler) noexcept {
  try {
    return std::forward<Handler>(handler)();
  } catch (...) {
    Application().HandleException(std::current_exception());
    return 0;
  }
}

}  // namespace ui::win32
