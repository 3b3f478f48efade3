// What reading the pictures costs --check: the 13 generated creature
// animations (96 frames of 200 x 200, eight blocks of 12) checked as
// tessevar-convert --check does it (the report watching, nothing written),
// once without and once finding where each direction begins and which
// frames are drawn over frames. The two take turns, and each takes the best
// of its rounds. Prints the figures, what was found and how many images the
// finder looked at; asserts nothing.
//
//   directions_bench [rounds]      (default 7)
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/creature_animations.h"
#include "cli/report/report_collector.h"
#include "cli/report/warning_words.h"
#include "engine/conversion_run.h"
#include "engine/findings/directions.h"
#include "formats/gif_image.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const fs::path work = fs::temp_directory_path() / ("tessevar-directions-" + std::to_string(::getpid()));
  fs::create_directories(work);
  const std::vector<fs::path> gifs = bench::WriteCreatureGifs(work);

  engine::NoExport nothing;
  int found = 0, even = 0, warnings = 0;
  double least_sure = 1, most_sure = 0;
  auto check = [&](bool read_pictures) {
    bench::BenchHost host(gifs);
    // As tessevar-convert: nothing shown, the frames worked on as indices.
    host.shows_preview = false;
    std::array<std::u16string, engine::kSlotCount> texts;
    for (int slot = 1; slot <= engine::kSlotCount; ++slot)
      texts[static_cast<std::size_t>(slot - 1)] = host.SlotText(slot);
    cli::ReportCollector report(texts);
    engine::RunHooks hooks{&nothing, &report};
    hooks.find_in_pictures = read_pictures;
    const auto start = Clock::now();
    const std::clock_t cpu_start = std::clock();
    engine::RunConversion(host, work / "Export", hooks);
    int lines = 0;
    for (const cli::SlotReport& slot : report.Slots()) lines += static_cast<int>(cli::Warnings(slot).size());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    if (read_pictures) {
      found = even = 0;
      least_sure = 1;
      most_sure = 0;
      warnings = lines;
      for (const cli::SlotReport& slot : report.Slots()) {
        found += slot.directions.found;
        even += slot.directions.blocks == slot.even;
        least_sure = std::min(least_sure, slot.directions.confidence);
        most_sure = std::max(most_sure, slot.directions.confidence);
      }
    }
    return std::pair{seconds, cpu};
  };
  double before = 1e9, reading = 1e9, before_cpu = 1e9, reading_cpu = 1e9;
  for (int round = 0; round < rounds; ++round)
    for (int turn = 0; turn < 2; ++turn) {
      const bool read_pictures = (round + turn) % 2 == 1;
      const auto [seconds, cpu] = check(read_pictures);
      (read_pictures ? reading : before) = std::min(read_pictures ? reading : before, seconds);
      (read_pictures ? reading_cpu : before_cpu) = std::min(read_pictures ? reading_cpu : before_cpu, cpu);
    }
  std::printf("--check of 13 creature animations (96 frames of 200 x 200 each), best of %d:\n", rounds);
  std::printf("  without reading the pictures:           %7.3f s wall, %7.3f s processor\n", before, before_cpu);
  std::printf("  finding directions and partial frames:  %7.3f s wall, %7.3f s processor\n", reading,
              reading_cpu);
  std::printf("  cost: %+.1f %% wall, %+.1f %% processor   (target: at most +15 %%)\n",
              100 * (reading / before - 1), 100 * (reading_cpu / before_cpu - 1));
  std::printf("  directions found in %d of 13 slots (confidence %.3f to %.3f), the even split in %d; %d "
              "warning lines\n",
              found, least_sure, most_sure, even, warnings);
  // What the finder looked at: the kept blocks, and of the others those
  // near the turns, unless a cut was not clear there.
  int least = 1 << 30, most = 0, images = 0;
  for (const fs::path& gif_path : gifs) {
    formats::TGIFImage gif;
    gif.LoadFromFile(gif_path);
    engine::DirectionFinder finder(gif, engine::EvenBlocks(gif.Images().Count()));
    finder.Finish();
    least = std::min(least, finder.ImagesLookedAt());
    most = std::max(most, finder.ImagesLookedAt());
    images = gif.Images().Count();
  }
  std::printf("  images looked at per slot: %d to %d of %d\n", least, most, images);
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return 0;
}
