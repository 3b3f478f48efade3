// The best of several rounds of a run, by the wall clock and by this
// process's processor time, each kept on its own, and the shares of a run:
// the window benchmarks of both toolkits measure their rounds alike.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace bench {

struct Times {
  double wall = 1e9;
  double cpu = 1e9;
};

// cpu_seconds() gives the processor time this process has used so far, as
// its system counts it.
template <typename CpuSeconds, typename Run>
void Measure(Times& best, CpuSeconds cpu_seconds, Run run) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const double cpu_start = cpu_seconds();
  run();
  best.cpu = std::min(best.cpu, cpu_seconds() - cpu_start);
  best.wall = std::min(best.wall, std::chrono::duration<double>(Clock::now() - start).count());
}

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A share of one window run (message processing, the progress bar, ...):
// how often it came and how long it took in all.
struct Share {
  int count = 0;
  double seconds = 0;
  void Add(Clock::time_point start) {
    seconds += Since(start);
    ++count;
  }
};

// One line of a run's shares: the count, the time each, the time in all.
inline void PrintShare(const char* what, const Share& part) {
  std::printf("  %-44s %5d x %7.1f us = %6.1f ms\n", what, part.count,
              part.count ? part.seconds / part.count * 1e6 : 0.0, part.seconds * 1000);
}

}  // namespace bench
