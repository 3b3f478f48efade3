// tessevar.exe: the desktop program for Windows. One window; the command
// line is ignored. Exit code 0 once the window is closed, 1 when start-up
// fails.
#include <windows.h>

#include <exception>

#include "ui/form/form_description.h"
#include "ui/win32/application.h"
#include "ui/win32/main_window.h"
#include "ui/win32/wide_text.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ui::win32::TApplication& application = ui::win32::Application();
  try {
    application.Initialize();
    application.SetTitle(ui::win32::Wide(ui::form::Settings().application_title));
    application.CreateForm();
  } catch (...) {
    // Before the loop runs there is no window to own the box and nothing to
    // go on with.
    ui::win32::ShowStartupError(std::current_exception());
    return 1;
  }
  const int code = application.Run();
  delete application.MainForm();
  return code;
}
