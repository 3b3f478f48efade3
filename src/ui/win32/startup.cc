/*
 * Set-up runs inside one try block, so a throw from it is reported and the message loop never
 * starts; the loop and the form's deletion stand outside it.
 */
#include "ui/win32/startup.h"

#include <windows.h>

#include <string>

#include "ui/form/failure_text.h"
#include "ui/form/form_description.h"
#include "ui/win32/application.h"
#include "ui/win32/main_window.h"
#include "ui/win32/wide_text.h"

namespace ui::win32 {
namespace {

constexpr const char* kModule = "tessevar.exe";

}  // namespace

int RunTessevar() {
  TApplication& application = Application();
  try {
    application.Initialize();
    application.SetTitle(Wide(form::Settings().application_title));
    application.CreateForm();
  } catch (...) {
    // Before the loop runs there is no window to own the box and nothing to
    // go on with.
    ShowStartupError(std::current_exception());
    return 1;
  }
  const int code = application.Run();
  // The form has to last as long as the loop, so it goes only once Run has returned.
  delete application.MainForm();
  return code;
}

void ShowStartupError(std::exception_ptr error) noexcept {
  std::string report;
  std::wstring text;
  // Building the texts can throw, and an exception leaving this noexcept function would terminate
  // the program.
  try {
    report = form::StartupErrorReport(error, kModule) + "\n";
    text = WideFromUtf8(form::StartupErrorText(error, kModule));
  } catch (...) {
    // If only the second text failed, report is already filled and still gets written.
    text = L"Out of memory.";
  }
  const HANDLE error_output = ::GetStdHandle(STD_ERROR_HANDLE);
  if (error_output != nullptr && error_output != INVALID_HANDLE_VALUE && !report.empty()) {
    DWORD written = 0;
    ::WriteFile(error_output, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
  }
  ::MessageBoxW(nullptr, text.c_str(), Wide(form::kStartupErrorCaption).c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace ui::win32
