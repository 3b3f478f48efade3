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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/conversion_run.h"
#include "engine/window_operations.h"
#include "bench/best_times.h"
#include "bench/creature_animations.h"
#include "ui/qt/application.h"
#include "ui/qt/main_window.h"

namespace {

namespace fs = std::filesystem;

// Processor time of this process, user and system: on a busy machine it
// varies far less than the wall clock.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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
  const std::vector<fs::path> gifs = bench::WriteCreatureGifs(folder);

  ui::TForm1 form;
  form.Form().SetExeName(folder / "window" / "tessevar");
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    form.SlotField(slot)->setText(QString::fromStdU16String(gifs[static_cast<std::size_t>(slot - 1)].u16string()));
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) std::fprintf(stderr, "the window was not exposed\n");
  bench::BenchHost host(gifs, folder / "headless" / "tessevar");

  // A first round of each writes the files, so that every measured round
  // overwrites them alike.
  engine::Button1Click(host);
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  bench::Times window, headless;
  for (int round = 0; round < rounds; ++round) {
    // Alternating, so that a busy machine slows both alike.
    bench::Measure(headless, CpuSeconds, [&] { engine::Button1Click(host); });
    bench::Measure(window, CpuSeconds, [&] { QTest::mouseClick(form.Button1, Qt::LeftButton); });
  }
  fs::remove_all(folder);

  std::printf("13 slots, %d frames of %d x %d each, 65 output groups, best of %d rounds\n", bench::kBlocks * bench::kFramesPerBlock,
              bench::kSize, bench::kSize, rounds);
  std::printf("                      wall clock   processor\n");
  std::printf("headless run:         %8.1f ms %8.1f ms\n", headless.wall * 1000, headless.cpu * 1000);
  std::printf("through the window:   %8.1f ms %8.1f ms\n", window.wall * 1000, window.cpu * 1000);
  std::printf("window / headless:    %8.2f    %8.2f      (target at most 1.50)\n", window.wall / headless.wall,
              window.cpu / headless.cpu);
  return 0;
}
