// A program run as a child process the way the benchmarks time it: its
// output to /dev/null, the wall clock around it, and its own processor time
// and peak memory as the system counts them. Linux only: the Windows
// benchmarks time their processes through Windows' own calls.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct ChildRun {
  double wall = 0;
  double user = 0;
  double system = 0;
  long peak_kb = 0;  // the child's peak resident memory
};

inline double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs argv[0] with the arguments that follow and waits for it. A child
// that cannot start or does not end with 0 ends the benchmark, with a line
// that names `benchmark`: its figures would mean nothing.
inline ChildRun RunChild(std::vector<std::string> arguments, const char* benchmark) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "%s: cannot start %s\n", benchmark, argv[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s: the converter failed (status %d)\n", benchmark, status);
    std::exit(1);
  }
  return ChildRun{wall, Seconds(usage.ru_utime), Seconds(usage.ru_stime), usage.ru_maxrss};
}

}  // namespace bench
