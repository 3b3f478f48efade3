// The halo's figures: how much of an anti-aliased creature's outline comes
// out of the conversion as the game should show it, by default and with
// --mend-halo, and what the mend costs.
//
// Quality: four generated creatures (rendered at 4 x 4 samples onto the
// gray, coverage and colour kept), 24 frames of 200 x 200 each, converted by
// the engine with and without the mend; over every outline pixel (covered in
// part) the share as the ideal frame (the figure's colour within 24 where
// it covers half or more, the key black elsewhere), the pixels that show
// gray-tinted by default, the halo the report counts, and the pixels of full
// coverage the mend changed. Targets: 0.90 of the outline as the ideal
// frame with the mend, at most 0.2 % of the outline pixels of full coverage
// changed, the halo count within 25 % of the gray-tinted pixels. Then six
// creatures as hard-edged pixel art (holes, texture colours between a colour
// and the gray): the halo counted and the pixels the mend changed, target 0.
//
// Cost: tessevar-convert on a full creature of 13 slots (96 frames of
// 200 x 200 each), plain and with --mend-halo, best of the rounds by
// processor time; target at most 1.3 x. Once on the anti-aliased creatures,
// once on the hard-edged creature of the other benchmarks. On both, the
// plain conversion is set against its floor, the same converter with the
// halo's count left out (tessevar-convert-uncounted, or the floor program
// given): what counting the fringe on every run costs; target at most 1.3 x
// on the anti-aliased creature.
//
// Optimised files: the 13 creature animations saved as GIF editors
// optimise them, converted against their originals without --compose
// (target at most 1.15 x) and with it (at most 1.3 x).
//
// Hostile: --check on a 4000 x 4000 checkerboard of figure and gray (every
// figure pixel beside the background), 8 images; processor time and peak
// memory, and the same against the floor.
//
//   halo_mend_bench [rounds] [floor-program]      (default 5 rounds)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/best_times.h"
#include "bench/child_process.h"
#include "bench/creature_animations.h"
#include "engine/findings/fringe.h"
#include "formats/gif_image.h"
#include "platform/bitmap32.h"
#include "support/animation_gif.h"
#include "support/antialiased_figure.h"
#include "support/creature_art.h"
#include "support/figure_conversion.h"
#include "support/gif_writer.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ConversionChoice;
using testing_support::OutlineMeasure;
using testing_support::RenderedFigure;
using bench::Times;

long last_peak_kb = 0;  // the last run's peak resident memory

// One run of the program, its output to /dev/null; the child's processor
// time (user and system) and the wall clock.
Times RunOnce(const std::vector<std::string>& arguments) {
  const bench::ChildRun run = bench::RunChild(arguments, "halo_mend_bench");
  last_peak_kb = run.peak_kb;
  return Times{run.wall, run.user + run.system};
}

// The 13 slots of anti-aliased creatures: slot k shows creature k mod 4,
// twelve phases in each of the eight blocks.
std::vector<fs::path> WriteAntialiasedCreature(const fs::path& folder) {
  std::vector<std::vector<RenderedFigure>> phases(4);
  for (int creature = 0; creature < 4; ++creature)
    for (int phase = 0; phase < bench::kFramesPerBlock; ++phase)
      phases[static_cast<std::size_t>(creature)].push_back(
          testing_support::RenderFigure(testing_support::Creature(creature, phase, bench::kSize)));
  std::vector<fs::path> gifs;
  for (int slot = 1; slot <= 13; ++slot) {
    const auto& own = phases[static_cast<std::size_t>((slot - 1) % 4)];
    std::vector<RenderedFigure> frames;
    for (int block = 0; block < bench::kBlocks; ++block) frames.insert(frames.end(), own.begin(), own.end());
    const fs::path gif = folder / ("aa" + std::to_string(slot) + ".gif");
    const testing_support::GifBytes bytes = testing_support::FigureGif(frames);
    std::FILE* file = std::fopen(gif.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
      std::fprintf(stderr, "halo_mend_bench: cannot write %s\n", gif.c_str());
      std::exit(1);
    }
    gifs.push_back(gif);
  }
  return gifs;
}

void Cost(const char* what, const fs::path& program, const std::vector<fs::path>& gifs, const fs::path& out,
          int rounds, const fs::path& floor_program) {
  // Each kind of run into a folder of its own, so that each meets the files
  // of its own previous round (a run over the same bytes rewrites less).
  // The converter makes its export folder, never the folders above it.
  fs::create_directories(out);
  auto command = [&](const fs::path& converter, const char* folder) {
    std::vector<std::string> arguments = {converter.string(), "-q", "-o", (out / folder).string()};
    for (std::size_t i = 0; i < gifs.size(); ++i)
      arguments.push_back(std::to_string(i + 1) + "=" + gifs[i].string());
    return arguments;
  };
  const std::vector<std::string> plain = command(program, "plain"), floor = command(floor_program, "floor");
  std::vector<std::string> mend = command(program, "mend");
  mend.insert(mend.begin() + 1, "--mend-halo");
  auto keep_best = [](Times& best, const Times& t) {
    best = Times{std::min(best.wall, t.wall), std::min(best.cpu, t.cpu)};
  };
  Times best_plain, best_mend, best_floor;
  // The ratios of each round's runs, made one after the other: on a busy
  // machine their median tells more than the best of each run alone.
  std::vector<double> mend_ratios, count_ratios;
  // Turn about, so that a busy moment of the machine falls on all three.
  for (int round = 0; round < rounds; ++round) {
    const Times p = RunOnce(plain), m = RunOnce(mend), f = RunOnce(floor);
    keep_best(best_plain, p);
    keep_best(best_mend, m);
    keep_best(best_floor, f);
    mend_ratios.push_back(m.cpu / p.cpu);
    count_ratios.push_back(p.cpu / f.cpu);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  std::printf("  %s:\n", what);
  std::printf("    plain conversion: %.3f s processor, %.3f s wall\n", best_plain.cpu, best_plain.wall);
  std::printf("    --mend-halo:      %.3f s processor, %.3f s wall\n", best_mend.cpu, best_mend.wall);
  std::printf("    --mend-halo / plain: %.2f x processor, %.2f x wall; median of the rounds %.2f x processor "
              "(target at most 1.30 x)\n",
              best_mend.cpu / best_plain.cpu, best_mend.wall / best_plain.wall, median(mend_ratios));
  std::printf("    without the fringe count: %.3f s processor, %.3f s wall\n", best_floor.cpu, best_floor.wall);
  std::printf("    plain / without the count: %.2f x processor, %.2f x wall; median of the rounds %.2f x processor "
              "(target at most 1.30 x)\n",
              best_plain.cpu / best_floor.cpu, best_plain.wall / best_floor.wall, median(count_ratios));
}

// A 4000 x 4000 checkerboard of a figure colour and the gray, 8 images:
// every figure pixel is beside the background. With `blends`, every other
// row of the figure's squares is the half blend of its colour with the
// gray: then half the figure is fringe, the most a frame can ask of the
// fringe's search.
fs::path WriteCheckerboard(const fs::path& folder, bool blends) {
  constexpr int kSide = 4000;
  testing_support::GifImage image;
  image.width = kSide;
  image.height = kSide;
  image.indices.resize(static_cast<std::size_t>(kSide) * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      image.indices[static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>((x + y) % 2 != 0 ? 0 : (blends && y % 2 == 1) ? 2 : 1);
  testing_support::GifBuilder builder;
  builder.Screen(kSide, kSide).GlobalTable({0xAAAAAAu, 0x8C7864u, 0x9B9187u});
  for (int k = 0; k < 8; ++k) builder.GraphicControl(8).Image(image);
  const fs::path gif = folder / (blends ? "checkerboard-blends.gif" : "checkerboard.gif");
  builder.Trailer().WriteTo(gif);
  return gif;
}

void Hostile(const char* what, const fs::path& program, const fs::path& gif, int rounds,
             const fs::path& floor_program) {
  std::printf("hostile: --check on a 4000 x 4000 checkerboard of %s, 8 images, %lld bytes, best of %d\n", what,
              static_cast<long long>(fs::file_size(gif)), rounds);
  auto best = [&](const fs::path& converter) {
    const std::vector<std::string> check = {converter.string(), "--check", "-q", "1=" + gif.string()};
    Times times;
    long peak = 0;
    for (int round = 0; round < rounds; ++round) {
      const Times t = RunOnce(check);
      times = Times{std::min(times.wall, t.wall), std::min(times.cpu, t.cpu)};
      peak = std::max(peak, last_peak_kb);
    }
    return std::pair{times, peak};
  };
  const auto [times, peak] = best(program);
  std::printf("  this converter: %.3f s processor, %.3f s wall, peak memory %.1f MB\n", times.cpu, times.wall,
              static_cast<double>(peak) / 1024.0);
  const auto [floor_times, floor_peak] = best(floor_program);
  std::printf("  without the fringe count: %.3f s processor, %.3f s wall, peak memory %.1f MB\n", floor_times.cpu,
              floor_times.wall, static_cast<double>(floor_peak) / 1024.0);
  std::printf("  this / without the count: %.2f x processor, %.2f x peak memory\n", times.cpu / floor_times.cpu,
              static_cast<double>(peak) / static_cast<double>(floor_peak));
}

// The 13 creature animations saved the way GIF editors optimise them
// (every image after the first cut to the rectangle that changed, the
// pixels the screen already shows transparent): played, the same pictures.
std::vector<fs::path> WriteOptimised(const std::vector<fs::path>& gifs, const fs::path& folder) {
  std::vector<fs::path> optimised;
  for (const fs::path& path : gifs) {
    formats::TGIFImage gif;
    gif.LoadFromFile(path);
    std::vector<testing_support::Picture> pictures;
    platform::TBitmap32 raster;
    for (int i = 0; i < gif.Images().Count(); ++i) {
      gif.Images().Frames(i).AssignTo(raster);
      testing_support::Picture picture(raster.Width(), raster.Height());
      for (int y = 0; y < raster.Height(); ++y)
        for (int x = 0; x < raster.Width(); ++x) picture.at(x, y) = raster.PixelS(x, y) & 0xFFFFFFu;
      pictures.push_back(std::move(picture));
    }
    const fs::path out = folder / ("optimised-" + path.filename().string());
    const testing_support::GifBytes bytes = testing_support::OptimisedAnimationGif(pictures, {1, true, false});
    std::FILE* file = std::fopen(out.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
      std::fprintf(stderr, "halo_mend_bench: cannot write %s\n", out.c_str());
      std::exit(1);
    }
    optimised.push_back(out);
  }
  return optimised;
}

// The optimised files against their originals, without and with --compose
// (which converts them to the same frame files as the originals).
void OptimisedCost(const fs::path& program, const std::vector<fs::path>& original,
                   const std::vector<fs::path>& optimised, const fs::path& out, int rounds) {
  std::printf("optimised files: the 13 creature animations saved optimised (frames cut to what changed, the "
              "rest transparent), against their originals, best of %d\n", rounds);
  // The converter makes its export folder, never the folders above it.
  fs::create_directories(out);
  for (const bool compose : {false, true}) {
    auto command = [&](const std::vector<fs::path>& gifs, const char* folder) {
      std::vector<std::string> arguments = {program.string(), "-q", "-o", (out / folder).string()};
      if (compose) arguments.emplace_back("--compose");
      for (std::size_t i = 0; i < gifs.size(); ++i) arguments.push_back(std::to_string(i + 1) + "=" + gifs[i].string());
      return arguments;
    };
    const std::vector<std::string> plain = command(original, "original"), small = command(optimised, "optimised");
    Times best_plain, best_small;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
      const Times p = RunOnce(plain), o = RunOnce(small);
      best_plain = Times{std::min(best_plain.wall, p.wall), std::min(best_plain.cpu, p.cpu)};
      best_small = Times{std::min(best_small.wall, o.wall), std::min(best_small.cpu, o.cpu)};
      ratios.push_back(o.cpu / p.cpu);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("  %s: original %.3f s processor, optimised %.3f s processor: %.2f x, median of the rounds %.2f x "
                "(target at most %.2f x)\n",
                compose ? "with --compose   " : "without --compose", best_plain.cpu, best_small.cpu,
                best_small.cpu / best_plain.cpu, ratios[ratios.size() / 2], compose ? 1.3 : 1.15);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path floor_program = argc > 2 ? fs::path(argv[2]) : fs::path(TESSEVAR_UNCOUNTED_PROGRAM);
  const fs::path work = fs::temp_directory_path() / ("tessevar-halo-bench-" + std::to_string(::getpid()));
  fs::create_directories(work);

  std::printf("halo of anti-aliased creatures, 24 frames of 200 x 200 each (5 x 3 kept)\n");
  std::printf("  %-12s %8s %8s %8s  %13s %13s  %s\n", "creature", "outline", "tinted", "halo", "ideal default",
              "ideal mended", "full coverage changed");
  OutlineMeasure all_plain, all_mended;
  long long all_halo = 0;
  for (int creature = 0; creature < 4; ++creature) {
    std::vector<RenderedFigure> renders;
    for (int k = 0; k < 24; ++k)
      renders.push_back(testing_support::RenderFigure(testing_support::Creature(creature, k % 12, bench::kSize)));
    const fs::path gif = work / "creature.gif";
    const auto plain = testing_support::ConvertFigures(renders, gif, ConversionChoice{false, true, false});
    const auto mended = testing_support::ConvertFigures(renders, gif, ConversionChoice{true, true, false});
    OutlineMeasure p, m;
    long long halo = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      const RenderedFigure& truth = renders[static_cast<std::size_t>(plain[i].source_index)];
      p += testing_support::MeasureOutline(truth, plain[i].file, true);
      OutlineMeasure after = testing_support::MeasureOutline(truth, mended[i].file, true);
      after.full_changed = testing_support::MeasureChanged(truth, plain[i].file, mended[i].file);
      m += after;
      halo += mended[i].mended;
    }
    std::printf("  %-12s %8lld %8lld %8lld  %13.3f %13.3f  %lld (%.3f %%)\n",
                testing_support::CreatureName(creature).c_str(), p.outline, p.tinted, halo, p.ShareAsIdeal(),
                m.ShareAsIdeal(), m.full_changed,
                100.0 * static_cast<double>(m.full_changed) / static_cast<double>(m.outline));
    all_plain += p;
    all_mended += m;
    all_halo += halo;
  }
  std::printf("  %-12s %8lld %8lld %8lld  %13.3f %13.3f  %lld (%.3f %%)\n", "all", all_plain.outline,
              all_plain.tinted, all_halo, all_plain.ShareAsIdeal(), all_mended.ShareAsIdeal(),
              all_mended.full_changed,
              100.0 * static_cast<double>(all_mended.full_changed) / static_cast<double>(all_mended.outline));
  std::printf("  targets: ideal mended at least 0.900; full coverage changed at most 0.2 %%; halo within 25 %% "
              "of tinted (here %+.1f %%)\n",
              100.0 * (static_cast<double>(all_halo) - static_cast<double>(all_plain.tinted)) /
                  static_cast<double>(all_plain.tinted));

  // Hard-edged pixel art with holes and texture colours between a colour
  // and the gray: nothing there is fringe.
  std::printf("pixel art (hard edges, holes, near-gray texture), 6 creatures of 24 frames of 96 x 96:\n");
  long long art_halo = 0, art_changed = 0;
  int art_frames = 0;
  for (int creature = 0; creature < testing_support::kArtCreatures; ++creature) {
    const std::vector<RenderedFigure> art = testing_support::PixelArtAction(creature, std::vector<int>(8, 3));
    const fs::path gif = work / "art.gif";
    const auto plain = testing_support::ConvertFigures(art, gif, ConversionChoice{false, true, false});
    const auto mended = testing_support::ConvertFigures(art, gif, ConversionChoice{true, true, false});
    for (std::size_t i = 0; i < plain.size() && i < mended.size(); ++i) {
      art_halo += mended[i].mended;
      art_frames += mended[i].mended > 0;
      for (std::size_t p = 0; p < plain[i].file.pixels.size() && p < mended[i].file.pixels.size(); ++p)
        art_changed += plain[i].file.pixels[p] != mended[i].file.pixels[p];
    }
  }
  std::printf("  halo %lld pixels in %d kept frames; pixels --mend-halo changed: %lld (target 0)\n", art_halo,
              art_frames, art_changed);

  std::printf("cost of --mend-halo on a full creature (13 slots, 96 frames of 200 x 200), best of %d\n", rounds);
  const fs::path program = TESSEVAR_CONVERT_PROGRAM;
  Cost("anti-aliased creatures", program, WriteAntialiasedCreature(work), work / "out-aa", rounds, floor_program);
  Cost("hard-edged creature of the other benchmarks", program, bench::WriteCreatureGifs(work), work / "out-hard",
       rounds, floor_program);
  const std::vector<fs::path> creature = bench::WriteCreatureGifs(work);
  OptimisedCost(program, creature, WriteOptimised(creature, work), work / "out-optimised", rounds);
  Hostile("figure and gray", program, WriteCheckerboard(work, false), rounds, floor_program);
  Hostile("figure, its half blend and gray", program, WriteCheckerboard(work, true), rounds, floor_program);
  fs::remove_all(work);
  return 0;
}
