// Linked into a copy of tessevar-convert for the fault tests, which steer it
// through the environment at the steps at which something on disk changes
// (platform/seams.h):
// - TESSEVAR_CRASH_AT=N: the process kills itself right after the Nth step
//   (SIGKILL, so that nothing of it runs on: no destructor, no handler, no
//   other thread);
// - TESSEVAR_SIGNAL_AT=N with TESSEVAR_SIGNAL=INT or TERM: it sends itself
//   SIGINT or SIGTERM right after the Nth step instead, as a user's Ctrl+C
//   or a kill would, and runs on to see it at its next safe point;
// - TESSEVAR_SLOW_FOLDER_MADE=MS: it waits that many milliseconds after
//   it made the export folder, so that rival runs meet while one of them
//   has just made it, and twice as long after it made its staging folder,
//   so that the run that has the lock holds it for longer than a rival that
//   made the folder waits before it asks for the lock;
// - TESSEVAR_START_GATE=PATH: before it starts, it makes a file named
//   PATH-<process id> (it is at the gate) and waits until a file is at the
//   path (at most ten seconds), so that runs started one after another go
//   on together.
// The program shipped has no such points; this copy exists only in the test
// build.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/seams.h"

namespace {

std::atomic<long> steps_left{0};
int signal_to_send = SIGKILL;
long folder_made_wait_ms = 0;

void CountStep(platform::FileStep step, const std::filesystem::path& path) {
  if (steps_left.fetch_sub(1) == 1) std::raise(signal_to_send);
  if (step == platform::FileStep::FolderMade && folder_made_wait_ms > 0) {
    const bool staging = path.filename().string().starts_with(".tessevar-staging-");
    std::this_thread::sleep_for(std::chrono::milliseconds(folder_made_wait_ms * (staging ? 2 : 1)));
  }
}

const bool gate_passed = [] {
  const char* gate = std::getenv("TESSEVAR_START_GATE");
  if (gate == nullptr) return false;
  std::FILE* at_gate = std::fopen((std::string(gate) + "-" + std::to_string(::getpid())).c_str(), "w");
  if (at_gate != nullptr) std::fclose(at_gate);
  for (int i = 0; i < 10000 && !std::filesystem::exists(gate); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}();

const bool installed = [] {
  const char* crash_at = std::getenv("TESSEVAR_CRASH_AT");
  const char* signal_at = std::getenv("TESSEVAR_SIGNAL_AT");
  const char* slow = std::getenv("TESSEVAR_SLOW_FOLDER_MADE");
  if (crash_at == nullptr && signal_at == nullptr && slow == nullptr) return false;
  // No step counted at all when only the waits are asked for.
  steps_left = -1;
  if (crash_at != nullptr) steps_left = std::stol(crash_at);
  if (signal_at != nullptr) {
    steps_left = std::stol(signal_at);
    const char* name = std::getenv("TESSEVAR_SIGNAL");
    signal_to_send = name != nullptr && std::strcmp(name, "TERM") == 0 ? SIGTERM : SIGINT;
  }
  if (slow != nullptr) folder_made_wait_ms = std::stol(slow);
  platform::SetFileStepHookForTesting(CountStep);
  return true;
}();

}  // namespace
