// Start-up and end of the program tessevar.exe: the application object,
// its title, the one main window, the message loop and the exit code.
#pragma once

#include <exception>

namespace ui::win32 {

// The whole program. 0 once the window has been closed; 1 when start-up
// fails, with the form's report on standard error and in a box.
int RunTessevar();

// A failure before the message loop runs: the report on standard error,
// where a program started from a console or a script has one (the box
// cannot show when no window can be made at all), then the "Application
// Error" box.
void ShowStartupError(std::exception_ptr error) noexcept;

}  // namespace ui::win32
