// Converts 13 generated creature animations (96 frames of 200 x 200, eight
// blocks of 12) end to end through the engine and sets the time against
// giflib merely decoding the same files and against ImageMagick doing the
// equivalent conversion. Prints the figures; asserts nothing.
//
//   convert_bench [rounds]      (default 5; the best round counts)
//   IMAGEMAGICK_CONVERT=/path/to/convert picks the ImageMagick program;
//   otherwise "convert" is looked up in PATH, and skipped when missing.
#include <gif_lib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/conversion_run.h"
#include "engine/slot_table.h"
#include "engine/window_operations.h"
#include "support/gif_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSize = 200;
constexpr int kBlocks = 8;
constexpr int kFramesPerBlock = 12;

// The window the way the headless converter fills it: fixed texts, the
// check box set, nothing shown.
class BenchHost : public engine::WindowOperations {
 public:
  explicit BenchHost(std::vector<fs::path> gifs) {
    for (int slot = 1; slot <= engine::kSlotCount; ++slot)
      texts_[static_cast<std::size_t>(slot - 1)] =
          gifs[static_cast<std::size_t>(slot - 1)].u16string();
  }
  std::u16string SlotText(int slot) override { return texts_[static_cast<std::size_t>(slot - 1)]; }
  void SetSlotColor(int, engine::SlotColor) override {}
  void SetConvertEnabled(bool) override {}
  int ProgressMax() override { return 65; }
  void SetProgressPosition(int) override {}
  bool ClampChecked() override { return true; }
  platform::TBitmap32& PreviewRaster() override { return preview_; }
  void ProcessMessages() override { ++frames; }
  fs::path ExeName() override { return "/nonexistent/tessevar"; }
  int frames = 0;

 private:
  std::array<std::u16string, engine::kSlotCount> texts_;
  platform::TBitmap32 preview_;
};

// A palette of a creature: background gray first, the second gray, black
// outlines, near-white highlights, and shaded body colours.
std::vector<std::uint32_t> CreaturePalette(std::mt19937& random) {
  std::vector<std::uint32_t> palette = {0xAAAAAA, 0xADADAD, 0x000000, 0xFFFFFF, 0x040404, 0xFAFAFA};
  const int hue_r = 60 + static_cast<int>(random() % 150),
            hue_g = 40 + static_cast<int>(random() % 150),
            hue_b = 30 + static_cast<int>(random() % 150);
  for (int shade = 0; palette.size() < 64; ++shade) {
    const double f = 0.35 + 0.65 * shade / 58.0;
    auto c = [&](int v) {
      return static_cast<std::uint32_t>(std::clamp(static_cast<int>(v * f), 0, 255));
    };
    palette.push_back(c(hue_r) << 16 | c(hue_g) << 8 | c(hue_b));
  }
  return palette;
}

// One frame: a body, a head, four swinging limbs and a shadow, drawn for
// direction block `block` at phase `phase`.
std::vector<std::uint8_t> CreatureFrame(int creature, int block, int phase) {
  std::vector<std::uint8_t> pixels(kSize * kSize, 0);  // background gray
  const double angle = 2 * M_PI * phase / kFramesPerBlock;
  const double cx = 100 + 6 * std::sin(angle) + (block - 4) * 2;
  const double cy = 105 + 3 * std::cos(2 * angle);
  const double body_w = 28 + creature % 5 * 3, body_h = 38 + creature % 4 * 4;
  auto put = [&](int x, int y, std::uint8_t c) {
    if (x >= 0 && y >= 0 && x < kSize && y < kSize)
      pixels[static_cast<std::size_t>(y * kSize + x)] = c;
  };
  // Shadow of gray 173 on the ground.
  for (int y = 160; y < 170; ++y)
    for (int x = static_cast<int>(cx) - 35; x < static_cast<int>(cx) + 35; ++x) put(x, y, 1);
  auto ellipse = [&](double ex, double ey, double rx, double ry, int shade_base) {
    for (int y = static_cast<int>(ey - ry) - 1; y <= static_cast<int>(ey + ry) + 1; ++y)
      for (int x = static_cast<int>(ex - rx) - 1; x <= static_cast<int>(ex + rx) + 1; ++x) {
        const double d = std::pow((x - ex) / rx, 2) + std::pow((y - ey) / ry, 2);
        if (d > 1.0) continue;
        if (d > 0.85) {
          put(x, y, 2);  // outline
        } else {
          const int shade = shade_base + static_cast<int>((1 - d) * 30 + (x - ex) / rx * 10);
          put(x, y, static_cast<std::uint8_t>(std::clamp(shade, 6, 63)));
        }
      }
  };
  for (int limb = 0; limb < 4; ++limb) {
    const double swing = std::sin(angle + limb * M_PI / 2) * 14;
    ellipse(cx - 18 + limb * 12 + swing, cy + body_h * 0.8, 6, 20, 10);
  }
  ellipse(cx, cy, body_w, body_h, 20);
  ellipse(cx + (block % 2 ? 20 : -20), cy - body_h - 8, 16, 14, 25);
  put(static_cast<int>(cx) + (block % 2 ? 24 : -24), static_cast<int>(cy - body_h - 12),
      3);  // eye highlight
  put(static_cast<int>(cx) + (block % 2 ? 25 : -25), static_cast<int>(cy - body_h - 12), 5);
  return pixels;
}

testing_support::GifBytes CreatureGif(int creature) {
  std::mt19937 random(static_cast<unsigned>(creature) * 7919u + 1u);
  testing_support::GifBuilder builder;
  builder.Screen(kSize, kSize).GlobalTable(CreaturePalette(random));
  for (int block = 0; block < kBlocks; ++block)
    for (int phase = 0; phase < kFramesPerBlock; ++phase) {
      builder.GraphicControl(8);
      testing_support::GifImage image;
      image.width = kSize;
      image.height = kSize;
      image.indices = CreatureFrame(creature, block, phase);
      builder.Image(image);
    }
  builder.Trailer();
  return builder.Bytes();
}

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

  std::vector<fs::path> gifs;
  std::uintmax_t gif_bytes = 0;
  for (int creature = 0; creature < engine::kSlotCount; ++creature) {
    gifs.push_back(work / ("creature" + std::to_string(creature + 1) + ".gif"));
    const auto bytes = CreatureGif(creature);
    std::FILE* out = std::fopen(gifs.back().c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    gif_bytes += bytes.size();
  }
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
    frames = host.frames;
  }
  const long our_peak = PeakKiB(RUSAGE_SELF);
  std::printf("tessevar engine:   %8.3f s  (%d frame files, best of %d)\n", ours, frames, rounds);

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
