#include "ui/win32/application.h"

#include <commctrl.h>
#include <objbase.h>

#include "ui/form/failure_text.h"
#include "ui/win32/failure_display.h"
#include "ui/win32/main_window.h"
#include "ui/win32/os_error.h"
#include "ui/win32/wide_text.h"

namespace ui::win32 {

TApplication& Application() {
  static TApplication application;
  return application;
}

TApplication::~TApplication() {
  if (com_initialized_) ::CoUninitialize();
}

void TApplication::Initialize() {
  // Before any window: the file dialog is a component object that lives in
  // this thread's apartment.
  const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  CheckComResult(result);
  com_initialized_ = true;
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  if (!::InitCommonControlsEx(&controls)) RaiseLastOSError();
}

void TApplication::CreateForm() {
  // Form1 is set before the window is built and cleared when building fails.
  try {
    main_form_ = new TForm1;
  } catch (...) {
    main_form_ = nullptr;
    Form1 = nullptr;
    throw;
  }
}

int TApplication::Run() {
  main_form_->Show();
  MSG message{};
  while (!terminated_) {
    // What the last handler changed in the preview is shown before the
    // loop waits: the end of a run clears it, for one.
    main_form_->PaintPending();
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    Guarded([&] {
      HandleMessage(message);
      return LRESULT{0};
    });
    // A close noted during a run takes effect here, once the run's handler
    // (and its failure box, if it had one) has returned.
    main_form_->EndIfClosePending();
  }
  return 0;
}

void TApplication::ProcessMessages() {
  MSG message{};
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      terminated_ = true;
      return;
    }
    HandleMessage(message);
  }
}

void TApplication::HandleMessage(MSG& message) {
  if (main_form_ && main_form_->DialogKey(message)) return;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

void TApplication::HandleException(std::exception_ptr error) noexcept {
  // A control that holds the mouse would keep it while the box is open.
  if (HWND capture = ::GetCapture()) ::SendMessageW(capture, WM_CANCELMODE, 0, 0);
  std::wstring text;
  try {
    text = WideFromUtf8(form::FailureText(error));
  } catch (...) {
    text = L"Out of memory.";
  }
  // The box's own loop leaves the preview to the system: what a failed
  // handler changed there is shown first.
  if (main_form_) main_form_->PaintPending();
  ShowFailureBox(title_, text);
  if (!main_form_) return;
  // An error from here would have nowhere to go; the window then keeps the
  // failed run's look until the next run starts.
  try {
    main_form_->Form().FailureShown();
  } catch (...) {
  }
}

}  // namespace ui::win32
