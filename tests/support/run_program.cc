#include "support/run_program.h"

#ifdef _WIN32
#include <windows.h>

#include "support/temp_dir.h"
#include "support/windows_command_line.h"
#else
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#endif

namespace testing_support {

#ifdef _WIN32

ProgramResult RunProgram(const std::vector<std::string>& arguments, const ProgramOptions& options) {
  ProgramResult result;
  const std::wstring program = Wide(arguments.at(0));
  std::wstring command = QuotedArgument(program);
  for (std::size_t i = 1; i < arguments.size(); ++i) command += L" " + QuotedArgument(Wide(arguments[i]));

  // The streams go to files: inherited file handles need no reading side
  // that keeps up with the child.
  TempDir streams;
  const std::filesystem::path out_path = streams / "stdout.txt";
  const std::filesystem::path err_path = streams / "stderr.txt";
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  auto create = [&](const std::filesystem::path& path) {
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  const HANDLE out = create(out_path);
  const HANDLE err = create(err_path);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  const std::wstring folder = options.working_folder.wstring();
  if (::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    if (::WaitForSingleObject(info.hProcess, static_cast<DWORD>(options.timeout_seconds) * 1000) ==
        WAIT_TIMEOUT) {
      result.timed_out = true;
      ::TerminateProcess(info.hProcess, 1);
      ::WaitForSingleObject(info.hProcess, INFINITE);
    } else {
      DWORD code = 0;
      if (::GetExitCodeProcess(info.hProcess, &code)) result.exit_code = static_cast<int>(code);
    }
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
  }
  ::CloseHandle(out);
  ::CloseHandle(err);
  auto lines = [](const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += static_cast<char>(bytes[i]);
    return text;
  };
  result.out = lines(out_path);
  result.err = lines(err_path);
  return result;
}

#else

namespace {

// Both ends close on exec; the child's copies are made with dup2.
bool MakePipe(int ends[2]) { return ::pipe2(ends, O_CLOEXEC) == 0; }

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& arguments, const ProgramOptions& options) {
  std::vector<std::string> argv_text = arguments;
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string folder = options.working_folder.string();

  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  if (!options.stdout_file.empty()) {
    // Read end: an empty pipe whose writer closes at once.
    if (!MakePipe(out_pipe)) return {};
    ::close(out_pipe[1]);
    out_pipe[1] = ::open(options.stdout_file.c_str(), O_WRONLY | O_CLOEXEC);
    if (out_pipe[1] < 0) return {};
  } else if (!MakePipe(out_pipe)) {
    return {};
  }
  if (options.stderr_on_terminal) {
    if (::openpty(&err_pipe[0], &err_pipe[1], nullptr, nullptr, nullptr) != 0) return {};
    ::fcntl(err_pipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(err_pipe[1], F_SETFD, FD_CLOEXEC);
  } else if (!MakePipe(err_pipe)) {
    return {};
  }

  const pid_t child = ::fork();
  if (child == 0) {
    // Only calls that are safe after fork from here on.
    if (::dup2(out_pipe[1], 1) < 0 || ::dup2(err_pipe[1], 2) < 0) _exit(127);
    // As a shell on a terminal starts a program: the signals of Ctrl+C and
    // of a kill with their default action, whatever the test's own are.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(SIGINT, &default_action, nullptr);
    ::sigaction(SIGTERM, &default_action, nullptr);
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) _exit(127);
    if (options.file_size_limit) {
      // An ignored signal stays ignored across exec, so the writes that
      // cross the limit fail with EFBIG instead of killing the program.
      ::signal(SIGXFSZ, options.file_size_limit_kills ? SIG_DFL : SIG_IGN);
      rlimit limit{};
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(*options.file_size_limit);
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (options.address_space_limit) {
      rlimit limit{};
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(*options.address_space_limit);
      if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    if (options.user && (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(*options.user)) != 0 ||
                         ::setuid(static_cast<uid_t>(*options.user)) != 0))
      _exit(127);
    if (options.delete_program_first) {
      const int program = ::open(argv[0], O_RDONLY | O_CLOEXEC);
      if (program < 0 || ::unlink(argv[0]) != 0) _exit(127);
      ::execveat(program, "", argv.data(), environ, AT_EMPTY_PATH);
      _exit(127);
    }
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ProgramResult result;
  if (child < 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return result;
  }

  // Read both streams as they come, so that the child never blocks on a
  // full pipe, until both are closed or the time is up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  pollfd streams[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  int open_streams = 2;
  while (open_streams > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(child, SIGKILL);
      break;
    }
    const int ready = ::poll(streams, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(streams[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      // End of the stream; a terminal whose other end is gone says EIO.
      ::close(streams[i].fd);
      streams[i].fd = -1;
      --open_streams;
    }
  }
  for (const pollfd& stream : streams)
    if (stream.fd >= 0) ::close(stream.fd);

  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = !result.timed_out && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (!result.timed_out && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

#endif

}  // namespace testing_support
