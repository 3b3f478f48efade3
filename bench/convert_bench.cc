// Converts 13 generated creature animations (96 frames of 200 x 200, eight
// blocks of 12) end to end through the engine and sets the time against
// the same run watched by tessevar-convert's report, against giflib merely
// decoding the same files and against ImageMagick doing the equivalent
// conversion. Prints the figures; asserts nothing.
//
//   convert_bench [rounds]      (default 5; the best round counts)
//   IMAGEMAGICK_CONVERT=/path/to/convert picks the ImageMagick program;
//   otherwise "convert" is looked up in PATH, and skipped when missing.
#include <gif_lib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/creature_animations.h"
#include "cli/report/report_collector.h"
#include "cli/report/warning_words.h"
#include "engine/conversion_run.h"
#include "engine/slot_table.h"

namespace {

namespace fs = std::filesystem;
using bench::BenchHost;
using bench::kBlocks;
using bench::kFramesPerBlock;
using bench::kSize;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

long PeakKiB(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_maxrss;
}

std::string FindConvert() {
  if (const char* chosen = std::getenv("IMAGEMAGICK_CONVERT")) return chosen;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string entries = path;
  for (std::size_t at = 0; at <= entries.size();) {
    const std::size_t end = std::min(entries.find(':', at), entries.size());
    const fs::path candidate = fs::path(entries.substr(at, end - at)) / "convert";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    at = end + 1;
  }
  return {};
}

double GiflibDecodeAll(const std::vector<fs::path>& gifs) {
  const auto start = Clock::now();
  for (const fs::path& gif : gifs) {
    int error = 0;
    GifFileType* file = DGifOpenFileName(gif.c_str(), &error);
    if (file == nullptr || DGifSlurp(file) != GIF_OK) {
      std::fprintf(stderr, "giflib cannot read %s\n", gif.c_str());
      std::exit(1);
    }
    if (file->ImageCount != kBlocks * kFramesPerBlock) std::exit(1);
    DGifCloseFile(file, &error);
  }
  return Seconds(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path work =
      fs::temp_directory_path() / ("tessevar-bench-" + std::to_string(::getpid()));
  fs::create_directories(work);

  std::uintmax_t gif_bytes = 0;
  const std::vector<fs::path> gifs = bench::WriteCreatureGifs(work, &gif_bytes);
  std::printf("input: %d GIFs, %d frames of %dx%d each (%d blocks of %d), %.1f MiB\n",
              engine::kSlotCount, kBlocks * kFramesPerBlock, kSize, kSize, kBlocks, kFramesPerBlock,
              gif_bytes / 1048576.0);

  // Ours, end to end: 13 slots, 60 frames each written, liste.txt.
  double ours = 1e9;
  int frames = 0;
  for (int round = 0; round < rounds; ++round) {
    BenchHost host(gifs);
    const auto start = Clock::now();
    engine::RunConversion(host, work / "Export");
    ours = std::min(ours, Seconds(Clock::now() - start));
    frames = host.message_calls;
  }
  const long our_peak = PeakKiB(RUSAGE_SELF);
  std::printf("tessevar engine:   %8.3f s  (%d frame files, best of %d)\n", ours, frames, rounds);

  // The same run watched by tessevar-convert's report, its warnings worded
  // as they would be printed, against the plain run: once writing the files
  // and once into the sink that writes nothing, where the disk plays no part
  // and only the report's own work makes the difference. Plain and report
  // runs take turns (and in turn go first), each after the previous one's
  // files have reached the disk.
  std::size_t warning_lines = 0;
  auto timed_run = [&](engine::ExportSink& sink, bool with_report) {
    BenchHost host(gifs);
    std::array<std::u16string, engine::kSlotCount> texts;
    for (int slot = 1; slot <= engine::kSlotCount; ++slot)
      texts[static_cast<std::size_t>(slot - 1)] = host.SlotText(slot);
    ::sync();
    const auto start = Clock::now();
    if (!with_report) {
      engine::RunConversion(host, work / "Export", engine::RunHooks{&sink, nullptr});
    } else {
      cli::ReportCollector report(texts);
      engine::RunConversion(host, work / "Export", engine::RunHooks{&sink, &report});
      std::string warnings;
      warning_lines = 0;
      for (const cli::SlotReport& slot : report.Slots())
        for (const engine::Warning& warning : cli::Warnings(slot)) {
          warnings += cli::WarningLine(slot, warning) + "\n";
          ++warning_lines;
        }
    }
    return Seconds(Clock::now() - start);
  };
  engine::NoExport no_files;
  struct Pair {
    const char* what;
    engine::ExportSink* sink;
    double plain = 1e9;
    double reported = 1e9;
  };
  Pair pairs[] = {{"files written", &engine::DiskExport()}, {"nothing written", &no_files}};
  for (Pair& pair : pairs)
    for (int round = 0; round < rounds; ++round)
      for (int turn = 0; turn < 2; ++turn) {
        const bool with_report = (round + turn) % 2 == 1;
        const double seconds = timed_run(*pair.sink, with_report);
        double& best = with_report ? pair.reported : pair.plain;
        best = std::min(best, seconds);
      }
  for (const Pair& pair : pairs)
    std::printf("%-16s   plain %6.3f s, with the report %6.3f s  (%zu warning lines, best of %d)\n",
                pair.what, pair.plain, pair.reported, warning_lines, rounds);

  double giflib = 1e9;
  for (int round = 0; round < rounds; ++round) giflib = std::min(giflib, GiflibDecodeAll(gifs));
  std::printf("giflib decode only:%8.3f s  (DGifSlurp of all 96 frames, best of %d)\n", giflib,
              rounds);

  const std::string convert = FindConvert();
  double magick = 0;
  if (convert.empty()) {
    std::printf("ImageMagick:       skipped, no \"convert\" program found\n");
  } else {
    fs::create_directories(work / "magick");
    const auto start = Clock::now();
    for (std::size_t i = 0; i < gifs.size(); ++i) {
      // The frames of blocks 4, 0, 5, 1 and 6, trimmed, both grays black.
      std::string command = "\"";
      command += convert;
      command += "\" \"";
      command += gifs[i].string();
      command += "[48-59,0-11,60-71,12-23,72-83]\" -trim -fill black -opaque \"#AAAAAA\" ";
      command += "-opaque \"#ADADAD\" +repage BMP3:\"";
      std::string pattern = "slot" + std::to_string(i + 1);
      pattern += "_%d.bmp";
      command += (work / "magick" / pattern).string();
      command += "\"";
      if (std::system(command.c_str()) != 0) {
        std::printf("ImageMagick failed: %s\n", command.c_str());
        break;
      }
    }
    magick = Seconds(Clock::now() - start);
    std::printf("ImageMagick:       %8.3f s  (%s, one round)\n", magick, convert.c_str());
  }

  std::printf("\n");
  if (magick > 0)
    std::printf("ImageMagick / tessevar:         %6.1f x   (target: at least 10 x)\n",
                magick / ours);
  for (const Pair& pair : pairs)
    std::printf("report / plain, %-16s%6.3f     (target: at most 1.10)\n", pair.what,
                pair.reported / pair.plain);
  std::printf(
      "tessevar time / giflib time:    %6.2f     (target: at most 0.6; read as \"at least 0.6 of "
      "giflib's speed\", at most 1.67)\n",
      ours / giflib);
  std::printf(
      "peak memory of this process:    %6.1f MiB (target: below 64 MiB; includes the giflib "
      "rounds: %.1f MiB)\n",
      our_peak / 1024.0, PeakKiB(RUSAGE_SELF) / 1024.0);

  std::error_code ignored;
  fs::remove_all(work, ignored);
  return 0;
}
