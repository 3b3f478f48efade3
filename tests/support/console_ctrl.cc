// console_ctrl PROGRAM [ARGUMENTS...]
// Starts PROGRAM on a console of its own with this process, and once a line
// or the end comes on standard input, sends the console's Ctrl+C with
// GenerateConsoleCtrlEvent, as a user's key would (to every process of the
// console; this one ignores it). Prints "sent" or "not sent: <error
// number>", then waits for the program (up to 10 s, else ends it and
// prints "not ended by it") and prints its exit code in eight hex digits on
// the last line. The Windows check of the converter's watch starts it.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  std::wstring command;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command += L' ';
    command += L'"';
    command += argv[i];
    command += L'"';
  }
  // A console made anew: the one a process started from a pipe has may
  // pass no control events on. The standard handles stay where they were,
  // for the program too.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  ::FreeConsole();
  if (!::AllocConsole()) std::printf("no console: %lu\n", ::GetLastError());
  ::SetStdHandle(STD_INPUT_HANDLE, startup.hStdInput);
  ::SetStdHandle(STD_OUTPUT_HANDLE, startup.hStdOutput);
  ::SetStdHandle(STD_ERROR_HANDLE, startup.hStdError);
  PROCESS_INFORMATION child{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
    std::printf("not started: %lu\n", ::GetLastError());
    return 2;
  }
  // Only now: a program started after it would inherit the ignoring.
  ::SetConsoleCtrlHandler(nullptr, TRUE);
  char line[64];
  if (std::fgets(line, sizeof line, stdin) == nullptr) line[0] = 0;  // the end counts as well
  if (::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
    std::printf("sent\n");
  else
    std::printf("not sent: %lu\n", ::GetLastError());
  std::fflush(stdout);
  if (::WaitForSingleObject(child.hProcess, 10000) != WAIT_OBJECT_0) {
    std::printf("not ended by it\n");
    ::TerminateProcess(child.hProcess, 1);
    ::WaitForSingleObject(child.hProcess, INFINITE);
  }
  DWORD code = 0;
  ::GetExitCodeProcess(child.hProcess, &code);
  std::printf("%08lX\n", code);
  return static_cast<int>(code);
}
