// tessevar.exe: the desktop program for Windows. One window; the command
// line is ignored. Exit code 0 once the window is closed, 1 when start-up
// fails.
#include <windows.h>

#include "ui/win32/startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return ui::win32::RunTessevar(); }
