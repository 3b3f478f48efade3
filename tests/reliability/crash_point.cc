// Linked into a copy of tessevar-convert for the crash tests: the process
// kills itself (SIGKILL, so that nothing of it runs on: no destructor, no
// handler, no other thread) right after the Nth step at which a file on disk
// changes, N taken from TESSEVAR_CRASH_AT. The program shipped has no such
// point; this copy exists only in the test build.
#include <csignal>
#include <cstdlib>
#include <atomic>
#include <string>

#include "platform/seams.h"

namespace {

std::atomic<long> steps_left{0};

void CountStep(platform::FileStep, const std::filesystem::path&) {
  if (steps_left.fetch_sub(1) == 1) std::raise(SIGKILL);
}

const bool installed = [] {
  const char* at = std::getenv("TESSEVAR_CRASH_AT");
  if (at == nullptr) return false;
  steps_left = std::stol(at);
  platform::SetFileStepHookForTesting(CountStep);
  return true;
}();

}  // namespace
