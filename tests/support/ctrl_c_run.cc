// ctrl_c_run FOLDER COMMAND_LINE
// A user's Ctrl+C in the console of a run, as Windows delivers it: takes the
// lock of the export folder FOLDER (as another run writing into it would),
// makes a console of its own, starts COMMAND_LINE (a converter run with
// --wait into FOLDER) in that console with its standard error passed on
// through a pipe, and once the run says that it waits for the folder, sends
// Ctrl+C to every process of the console (itself ignoring it). Then prints
// the run's exit code ("exit code 0x........") to standard output.
//
// The console is the point: GenerateConsoleCtrlEvent reaches only the
// processes of the caller's own console, and a program started by Wine
// from a shell has none. Exit code 2 when something of its own fails.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/errors.h"
#include "platform/folder_lock.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: ctrl_c_run FOLDER COMMAND_LINE\n", stderr);
    return 2;
  }
  std::optional<platform::FolderLock> lock = [&]() -> std::optional<platform::FolderLock> {
    try {
      return platform::FolderLock::Take(std::filesystem::path(argv[1]), false);
    } catch (const platform::Exception& e) {
      std::fprintf(stderr, "ctrl_c_run: %s\n", e.Message().c_str());
      return std::nullopt;
    }
  }();
  if (!lock) {
    std::fputs("ctrl_c_run: the folder's lock cannot be had\n", stderr);
    return 2;
  }
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  // The run's standard output is ours, its standard error comes through a
  // pipe that is read here.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  HANDLE run_out = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &inherited, 0) ||
      !::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0) ||
      !::DuplicateHandle(::GetCurrentProcess(), out, ::GetCurrentProcess(), &run_out, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    std::fprintf(stderr, "ctrl_c_run: no pipe (error %lu)\n", ::GetLastError());
    return 2;
  }
  ::FreeConsole();
  if (!::AllocConsole()) {
    std::fprintf(stderr, "ctrl_c_run: no console (error %lu)\n", ::GetLastError());
    return 2;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = run_out;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process{};
  std::wstring command = argv[2];
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
    std::fprintf(stderr, "ctrl_c_run: cannot start the run (error %lu)\n", ::GetLastError());
    return 2;
  }
  ::CloseHandle(write_end);
  ::CloseHandle(run_out);
  std::string told;
  bool sent = false;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    DWORD written = 0;
    ::WriteFile(err, buffer, got, &written, nullptr);
    told.append(buffer, got);
    if (!sent && told.find("waiting for another run") != std::string::npos) {
      // Ignored here from now on; the run, started before, keeps its own
      // handling.
      ::SetConsoleCtrlHandler(nullptr, TRUE);
      if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        std::fprintf(stderr, "ctrl_c_run: Ctrl+C not sent (error %lu)\n", ::GetLastError());
        ::TerminateProcess(process.hProcess, 2);
        return 2;
      }
      sent = true;
    }
  }
  if (::WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
    std::fputs("ctrl_c_run: the run did not end\n", stderr);
    ::TerminateProcess(process.hProcess, 2);
    return 2;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  std::printf("%sexit code 0x%08lx\n", sent ? "" : "no Ctrl+C sent; ", code);
  return 0;
}
