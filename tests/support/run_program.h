// Starts a program in a child process, the way a user or a script starts it,
// and collects what it says and how it ends: fork and exec on Linux, where
// the child can be given limits that the test process keeps out of, and
// CreateProcessW on Windows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramResult {
  int exit_code = -1;  // -1 when the child did not exit normally
  int signal = 0;      // the signal that ended the child (POSIX), else 0
  bool timed_out = false;
  std::string out;
  std::string err;
};

struct ProgramOptions {
  std::filesystem::path working_folder;  // empty: the test's own

  // The rest are POSIX only.
  // stdout into this file (opened for writing, not truncated) instead of a
  // pipe; /dev/full makes every write to it fail.
  std::filesystem::path stdout_file;
  // stderr on a terminal of its own instead of a pipe.
  bool stderr_on_terminal = false;
  // RLIMIT_FSIZE for the child, with SIGXFSZ ignored: no file it writes can
  // grow past this many bytes, as if the disk filled up there. A write that
  // would cross the limit is cut short at it, and the next one fails.
  std::optional<std::uint64_t> file_size_limit;
  // With the limit, SIGXFSZ left to its default instead: the write that
  // crosses the limit kills the child there, as a kill in the middle of
  // that write would.
  bool file_size_limit_kills = false;
  // RLIMIT_AS for the child: its memory ends there, as on a machine
  // without more.
  std::optional<std::uint64_t> address_space_limit;
  // Runs the child under this user and group id instead of ours, for the
  // permission checks that root is exempt from.
  std::optional<unsigned> user;
  // Starts the program from an open descriptor after removing its file, so
  // that it runs with its own file deleted (/proc/self/exe then reads
  // "<path> (deleted)"). The file at arguments[0] is gone afterwards.
  bool delete_program_first = false;
  // A child still running after this long is killed and timed_out set.
  int timeout_seconds = 60;
};

// arguments[0] is the program's path; all are UTF-8. On Windows the CR LF
// line ends that the C runtime writes come back as LF, so that the lines
// compare alike on both systems.
ProgramResult RunProgram(const std::vector<std::string>& arguments,
                         const ProgramOptions& options = {});

// An id that owns no file here and has no privileges.
inline constexpr unsigned kNobody = 65534;

}  // namespace testing_support
