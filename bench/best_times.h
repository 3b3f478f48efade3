// The best of several rounds of a run, by the wall clock and by this
// process's processor time, each kept on its own: the window benchmarks of
// both toolkits measure their rounds alike.
#pragma once

#include <algorithm>
#include <chrono>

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

}  // namespace bench
