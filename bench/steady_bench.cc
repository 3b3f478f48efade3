// What --steady costs: tessevar-convert as a whole process on the 13
// generated creature animations (96 frames of 200 x 200 each, one per
// slot), plain and with --steady=group, slot and all. Every run converts
// the same 13 GIF files into a fresh folder (the last run's folder is
// removed first, outside the timed process). The four take turns within each
// round, and the order turns from round to round, so that none of them is
// always the first or the last after another; a round's ratio compares
// runs made moments apart, under the same load. The processor time is the
// child's user and system time as the system counts it when it ends, the
// writer thread's included. The benchmark prints for each kind the best
// processor time and wall clock of its rounds, the median of its rounds'
// processor time over the plain run's of the same round (the figure the
// target is for), and the bytes it wrote, and for the steady scopes how
// many more that is than the plain run's. Asserts nothing.
//
//   steady_bench [rounds]      (default 21)
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/creature_animations.h"

namespace {

namespace fs = std::filesystem;

struct Kind {
  const char* name;
  const char* option;  // empty: the plain run
};
constexpr std::array<Kind, 4> kKinds = {{
    {"plain", ""},
    {"--steady=group", "--steady=group"},
    {"--steady=slot", "--steady=slot"},
    {"--steady=all", "--steady=all"},
}};

std::uintmax_t FolderBytes(const fs::path& folder) {
  std::uintmax_t bytes = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) bytes += entry.file_size();
  return bytes;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  const fs::path work = fs::temp_directory_path() / ("tessevar-steady-" + std::to_string(::getpid()));
  fs::create_directories(work);
  const std::vector<fs::path> gifs = bench::WriteCreatureGifs(work);

  std::array<double, kKinds.size()> best_cpu, best_wall;
  best_cpu.fill(1e9);
  best_wall.fill(1e9);
  std::array<std::vector<double>, kKinds.size()> ratios;
  std::array<std::uintmax_t, kKinds.size()> bytes{};
  for (int round = 0; round < rounds; ++round) {
    std::array<double, kKinds.size()> cpu{};
    for (std::size_t turn = 0; turn < kKinds.size(); ++turn) {
      const std::size_t k = (turn + static_cast<std::size_t>(round)) % kKinds.size();
      const fs::path out = work / "Export";
      fs::remove_all(out);
      std::vector<std::string> arguments = {TESSEVAR_CONVERT_PROGRAM, "-q", "-o", out.string()};
      if (*kKinds[k].option != '\0') arguments.emplace_back(kKinds[k].option);
      for (std::size_t slot = 0; slot < gifs.size(); ++slot)
        arguments.push_back(std::to_string(slot + 1) + "=" + gifs[slot].string());
      const bench::ChildRun run = bench::RunChild(arguments, "steady_bench");
      cpu[k] = run.user + run.system;
      best_cpu[k] = std::min(best_cpu[k], cpu[k]);
      best_wall[k] = std::min(best_wall[k], run.wall);
      bytes[k] = FolderBytes(out);
    }
    for (std::size_t k = 0; k < kKinds.size(); ++k) ratios[k].push_back(cpu[k] / cpu[0]);
  }
  std::printf("--steady on 13 creature animations (96 frames of 200 x 200 each), tessevar-convert as a "
              "process, %d rounds\n",
              rounds);
  for (std::size_t k = 0; k < kKinds.size(); ++k) {
    std::printf("  %-15s best %6.3f s processor, %6.3f s wall; %9ju bytes written", kKinds[k].name, best_cpu[k],
                best_wall[k], bytes[k]);
    if (k > 0)
      std::printf(" (%+.1f %%); median %.3f x the plain run's processor time (target: at most 1.15 x)",
                  100.0 * (static_cast<double>(bytes[k]) / static_cast<double>(bytes[0]) - 1), Median(ratios[k]));
    std::printf("\n");
  }
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return 0;
}
