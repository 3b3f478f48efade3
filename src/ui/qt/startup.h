// Start-up and end of the program tessevar: the application object, its
// title, the one main window, the message loop and the exit code.
#pragma once

#include <exception>
#include <string>

namespace ui {

// What a start-up that cannot go on writes on standard error: the form's
// report, "Application Error", the kind of error, the module it arose in
// and its message.
std::string StartupFailureReport(std::exception_ptr error);

// The whole program. 0 once the window has been closed; 1 when start-up
// fails, with the report on standard error (and in a box where a window can
// be shown): never an abort, also when the window system cannot be reached.
int RunTessevar(int argc, char** argv);

}  // namespace ui
