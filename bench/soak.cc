// Runs the conversion of all 13 slots many times in one process, as a window
// left open for a long session does, and watches the process's memory: what
// one run needs must be given back by the end of it, so the figures after
// the first and after the last run must agree.
//
//   soak [runs]      (default 200)
//
// Prints the peak resident size (ru_maxrss) and the current one
// (/proc/self/statm) after the first and the last run; exits 1 when either
// grew by more than the margin.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/creature_animations.h"
#include "engine/conversion_run.h"

namespace {

namespace fs = std::filesystem;

// Allocator caches and the first touch of a page now and then may move the
// figures a little without anything being kept.
constexpr double kMarginMiB = 2.0;

double PeakMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

double CurrentMiB() {
  std::ifstream statm("/proc/self/statm");
  long total_pages = 0, resident_pages = 0;
  statm >> total_pages >> resident_pages;
  return static_cast<double>(resident_pages) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const fs::path work = fs::temp_directory_path() / ("tessevar-soak-" + std::to_string(::getpid()));
  fs::create_directories(work);
  const std::vector<fs::path> gifs = bench::WriteCreatureGifs(work);
  std::printf("%d runs of %d slots, %d frames of %dx%d each\n", runs, engine::kSlotCount,
              bench::kBlocks * bench::kFramesPerBlock, bench::kSize, bench::kSize);

  double first_peak = 0, first_current = 0;
  const auto start = std::chrono::steady_clock::now();
  int frames = 0;
  for (int run = 1; run <= runs; ++run) {
    bench::BenchHost host(gifs);
    engine::RunConversion(host, work / "Export");
    frames = host.message_calls;
    if (run == 1) {
      first_peak = PeakMiB();
      first_current = CurrentMiB();
      std::printf("after run 1:   peak %7.1f MiB, current %7.1f MiB  (%d frame files a run)\n",
                  first_peak, first_current, frames);
      std::fflush(stdout);
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double last_peak = PeakMiB();
  const double last_current = CurrentMiB();
  std::printf("after run %d: peak %7.1f MiB, current %7.1f MiB  (%.1f s, %.2f s a run)\n", runs,
              last_peak, last_current, seconds, seconds / runs);
  std::printf("growth:        peak %+7.1f MiB, current %+7.1f MiB  (margin %.1f MiB)\n",
              last_peak - first_peak, last_current - first_current, kMarginMiB);

  std::error_code ignored;
  fs::remove_all(work, ignored);
  if (last_peak - first_peak > kMarginMiB || last_current - first_current > kMarginMiB) {
    std::printf("FAILED: memory grew over the runs\n");
    return 1;
  }
  return 0;
}
