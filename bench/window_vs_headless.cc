// The same 13-slot conversion clicked through the main window (offscreen
// platform, window shown, so every frame is painted) and run headless with
// plain values, as tessevar-convert does. Prints both times and their ratio;
// asserts nothing. The window may cost little more: the target is 1.5.
//
//   window_vs_headless_bench [rounds]   (default 5; the best round counts)
//
// The files go below TMPDIR (default /tmp). On a RAM disk (TMPDIR=/dev/shm)
// writing costs almost nothing and the window's share shows most.
#include <sys/resource.h>
#include <unistd.h>

#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/conversion_run.h"
#include "engine/window_operations.h"
#include "support/gif_writer.h"
#include "ui/application.h"
#include "ui/main_window.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSize = 200;
constexpr int kFramesPerBlock = 12;

// A creature of a few shaded colours that bobs and swings from frame to
// frame on background gray, so the crop box changes every frame.
void WriteCreatureGif(const fs::path& path, int creature) {
  std::vector<std::uint32_t> palette = {0xAAAAAA, 0x000000, 0xFFFFFF};
  for (int shade = 0; palette.size() < 32; ++shade) {
    const auto v = static_cast<std::uint32_t>(60 + shade * 6);
    palette.push_back(((v + 40u * static_cast<std::uint32_t>(creature)) & 0xFF) << 16 | v << 8 | (255 - v));
  }
  testing_support::GifBuilder builder;
  builder.Screen(kSize, kSize).GlobalTable(palette);
  for (int frame = 0; frame < 8 * kFramesPerBlock; ++frame) {
    testing_support::GifImage image;
    image.width = kSize;
    image.height = kSize;
    image.indices.assign(kSize * kSize, 0);
    const double angle = 2 * M_PI * (frame % kFramesPerBlock) / kFramesPerBlock;
    const int cx = 100 + static_cast<int>(8 * std::sin(angle)) + frame / kFramesPerBlock - 4;
    const int cy = 110 + static_cast<int>(5 * std::cos(angle));
    const int rx = 30 + creature * 2, ry = 45 + (frame % 5);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const double dx = static_cast<double>(x - cx) / rx, dy = static_cast<double>(y - cy) / ry;
        const double d = dx * dx + dy * dy;
        if (d <= 1.0) image.indices[static_cast<std::size_t>(y * kSize + x)] = static_cast<std::uint8_t>(d > 0.9 ? 1 : 3 + static_cast<int>(d * 28));
      }
    }
    builder.GraphicControl(8).Image(image);
  }
  builder.Trailer().WriteTo(path);
}

class HeadlessHost : public engine::WindowOperations {
 public:
  HeadlessHost(fs::path exe_name, const std::vector<fs::path>& gifs) : exe_name_(std::move(exe_name)) {
    for (std::size_t i = 0; i < gifs.size(); ++i) texts_[i] = gifs[i].u16string();
  }
  std::u16string SlotText(int slot) override { return texts_[static_cast<std::size_t>(slot - 1)]; }
  void SetSlotColor(int, engine::SlotColor) override {}
  void SetConvertEnabled(bool) override {}
  int ProgressMax() override { return 65; }
  void SetProgressPosition(int) override {}
  bool ClampChecked() override { return true; }
  platform::TBitmap32& PreviewRaster() override { return preview_; }
  void ProcessMessages() override {}
  fs::path ExeName() override { return exe_name_; }

 private:
  fs::path exe_name_;
  std::array<std::u16string, engine::kSlotCount> texts_;
  platform::TBitmap32 preview_;
};

class BenchForm : public ui::TForm1 {
 public:
  explicit BenchForm(fs::path exe_name) : exe_name_(std::move(exe_name)) {}
  fs::path ExeName() override { return exe_name_; }

 private:
  fs::path exe_name_;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Processor time of this process, user and system: on a busy machine it
// varies far less than the wall clock.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Times {
  double wall = 1e9;
  double cpu = 1e9;
};

template <typename Run>
void Measure(Times& best, Run run) {
  const auto start = Clock::now();
  const double cpu_start = CpuSeconds();
  run();
  best.cpu = std::min(best.cpu, CpuSeconds() - cpu_start);
  best.wall = std::min(best.wall, Seconds(Clock::now() - start));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  int qt_argc = 1;
  ui::TApplication application(qt_argc, argv);
  application.SetTitle(QStringLiteral("Tessevar"));

  const fs::path folder = fs::temp_directory_path() / ("tessevar-window-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder / "window");
  fs::create_directories(folder / "headless");
  std::vector<fs::path> gifs;
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) {
    gifs.push_back(folder / ("creature" + std::to_string(slot) + ".gif"));
    WriteCreatureGif(gifs.back(), slot);
  }

  BenchForm form(folder / "window" / "tessevar");
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    form.SlotField(slot)->setText(QString::fromStdU16String(gifs[static_cast<std::size_t>(slot - 1)].u16string()));
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) std::fprintf(stderr, "the window was not exposed\n");
  HeadlessHost host(folder / "headless" / "tessevar", gifs);

  // A first round of each writes the files, so that every measured round
  // overwrites them alike.
  engine::Button1Click(host);
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  Times window, headless;
  for (int round = 0; round < rounds; ++round) {
    // Alternating, so that a busy machine slows both alike.
    Measure(headless, [&] { engine::Button1Click(host); });
    Measure(window, [&] { QTest::mouseClick(form.Button1, Qt::LeftButton); });
  }
  fs::remove_all(folder);

  std::printf("13 slots, %d frames of %d x %d each, 65 output groups, best of %d rounds\n", 8 * kFramesPerBlock,
              kSize, kSize, rounds);
  std::printf("                      wall clock   processor\n");
  std::printf("headless run:         %8.1f ms %8.1f ms\n", headless.wall * 1000, headless.cpu * 1000);
  std::printf("through the window:   %8.1f ms %8.1f ms\n", window.wall * 1000, window.cpu * 1000);
  std::printf("window / headless:    %8.2f    %8.2f      (target at most 1.50)\n", window.wall / headless.wall,
              window.cpu / headless.cpu);
  return 0;
}
