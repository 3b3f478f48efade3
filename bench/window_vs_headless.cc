// The same 13-slot conversion clicked through the main window (offscreen
// platform, window shown, so every frame is painted) and run headless with
// plain values, as tessevar-convert does. Prints both times and their ratio,
// and where the window's own time goes in a run: the engine's road through
// the preview raster (which the headless run leaves out), message
// processing with the preview's paints in it and the other controls'
// paints named control by control (which of them a run repaints, how often
// and at what cost), the progress bar and the field colours; then each kind
// of repaint alone, many times over. Asserts nothing.
//
// What each figure compares:
// - window / headless (target at most 1.35): the click through the window
//   against the same run with plain values, both writing as the window
//   writes (each file staged in a transaction on Export at its frame's
//   step, the set swapped in at the end), so the ratio is the window's own
//   share: the preview raster's road, the repaints, message processing.
// - staged / in place (target at most 1.3): the window's click against the
//   same window run writing each file in place as it comes (no staging, no
//   swap, no lock: the floor of its writing), each over the previous run's
//   files, so the ratio is what the transaction costs.
//
// To be fair to each side, every kind of run writes into an Export of its
// own that holds its own previous run's files (a first round of each, not
// measured, writes them), and the order of the runs turns by one every
// round, so that no kind always follows the same other (whose writing to
// disk, which the system finishes later, would then always fall on it).
// The processor time is this process's, all its threads together: the
// threads a run starts (the staged writing's start of the write-back and
// its removal of replaced files) end within the run and are counted on the
// side that starts them; what the system's own threads do later (writing
// the pages to disk, the journal) is counted on neither side.
//
//   window_vs_headless_bench [rounds]   (default 8; the best round counts)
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
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/conversion_run.h"
#include "engine/window_operations.h"
#include "bench/best_times.h"
#include "bench/creature_animations.h"
#include "bench/timed_form.h"
#include "ui/qt/application.h"
#include "ui/form/form_description.h"
#include "ui/qt/main_window.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Share;
using bench::Since;

// The application, with the paint events of the preview and of the other
// controls timed as they are delivered.
class TimedApplication : public ui::TApplication {
 public:
  using TApplication::TApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (!timing || event->type() != QEvent::Paint) return TApplication::notify(receiver, event);
    const auto start = Clock::now();
    const bool handled = TApplication::notify(receiver, event);
    if (receiver == preview) {
      preview_paint.Add(start);
    } else {
      other_paint.Add(start);
      QString name = receiver->objectName();
      if (name.isEmpty()) name = QString::fromLatin1(receiver->metaObject()->className());
      other_paints[name.toStdString()].Add(start);
    }
    return handled;
  }
  bool timing = false;
  const QObject* preview = nullptr;
  Share preview_paint, other_paint;
  std::map<std::string, Share> other_paints;  // by the control's name
};

// The window with its view's operations timed.
class TimedForm : public bench::TimedForm<ui::TForm1> {
 public:
  void ProcessMessages() override {
    const auto start = Clock::now();
    TForm1::ProcessMessages();
    if (timing) messages.Add(start);
  }
  Share messages;
};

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
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
  int qt_argc = 1;
  TimedApplication application(qt_argc, argv);
  application.SetTitle(QStringLiteral("Tessevar"));

  const fs::path folder = fs::temp_directory_path() / ("tessevar-window-bench-" + std::to_string(::getpid()));
  for (const char* part : {"window", "headless", "raster", "in_place"}) fs::create_directories(folder / part);
  const std::vector<fs::path> gifs = bench::WriteCreatureGifs(folder);

  TimedForm form;
  application.preview = form.img;
  form.Form().SetExeName(folder / "window" / "tessevar");
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    form.SlotField(slot)->setText(QString::fromStdU16String(gifs[static_cast<std::size_t>(slot - 1)].u16string()));
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) std::fprintf(stderr, "the window was not exposed\n");
  bench::BenchHost host(gifs, folder / "headless" / "tessevar");
  // The engine's road through the preview raster, as the window has it, with
  // nothing shown.
  bench::BenchHost raster_host(gifs, folder / "raster" / "tessevar");
  raster_host.shows_preview = true;
  bench::Times window, headless, raster, in_place;
  const fs::path in_place_export = folder / "in_place" / "Export";
  struct Kind {
    bench::Times* times;
    std::function<void()> run;
  };
  const std::vector<Kind> kinds = {
      {&headless, [&] { engine::Button1Click(host); }},
      {&raster, [&] { engine::Button1Click(raster_host); }},
      {&window, [&] { QTest::mouseClick(form.Button1, Qt::LeftButton); }},
      // The same window run, each file written in place as it comes.
      {&in_place, [&] { engine::RunConversion(form.Form(), in_place_export); }},
  };
  // A first round of each writes its files, so that every measured round
  // overwrites them alike.
  for (const Kind& kind : kinds) kind.run();
  for (int round = 0; round < rounds; ++round) {
    // Alternating, so that a busy machine slows all alike.
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      const Kind& kind = kinds[(k + static_cast<std::size_t>(round)) % kinds.size()];
      bench::Measure(*kind.times, CpuSeconds, kind.run);
    }
  }
  // One more window run, its shares timed.
  form.timing = application.timing = true;
  const auto start = Clock::now();
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  const double timed_run = Since(start);
  form.timing = application.timing = false;
  // The same per frame in isolation, many times over: processing messages
  // with nothing to do, and with a repaint of a 200 x 200 frame pending.
  constexpr int kRepeats = 3000;
  platform::TBitmap32& preview = form.img->Bitmap();
  preview.SetSize(bench::kSize, bench::kSize);
  preview.Clear(0xFF336699u);
  ui::TApplication::ProcessMessages();
  // The best of ten batches by the wall clock: a busy machine only ever
  // adds, and a batch is too short for the processor time's resolution.
  // `change(i)` is what comes before the messages are processed.
  auto per_call = [&](auto change) {
    double best = 1e9;
    for (int batch = 0; batch < 10; ++batch) {
      const auto start = Clock::now();
      for (int i = 0; i < kRepeats / 10; ++i) {
        change(i);
        ui::TApplication::ProcessMessages();
      }
      best = std::min(best, Since(start) / (kRepeats / 10));
    }
    return best;
  };
  const double idle_messages = per_call([](int) {});
  const double repainting_messages = per_call([&](int) { preview.Changed(); });
  const double progress_messages = per_call([&](int i) { form.SetProgressPosition(i % engine::kGroupCount); });
  // A slot's field between its three colours, as a run turns it.
  const engine::SlotColor kColours[] = {engine::SlotColor::Yellow, engine::SlotColor::Lime, engine::SlotColor::Window};
  const double colour_messages = per_call([&](int i) {
    form.SetFieldColor(1 + i % engine::kSlotCount, ui::form::SlotFieldColor(kColours[i / engine::kSlotCount % 3]));
  });
  fs::remove_all(folder);

  std::printf("13 slots, %d frames of %d x %d each, 65 output groups, best of %d rounds\n", bench::kBlocks * bench::kFramesPerBlock,
              bench::kSize, bench::kSize, rounds);
  std::printf("                      wall clock   processor\n");
  std::printf("headless run:         %8.1f ms %8.1f ms\n", headless.wall * 1000, headless.cpu * 1000);
  std::printf("through the window:   %8.1f ms %8.1f ms\n", window.wall * 1000, window.cpu * 1000);
  std::printf("window / headless:    %8.2f    %8.2f      (target at most 1.35)\n", window.wall / headless.wall,
              window.cpu / headless.cpu);
  std::printf("the window writing in place: %8.1f ms %8.1f ms\n", in_place.wall * 1000, in_place.cpu * 1000);
  std::printf("staged / in place, over the previous run's files: %5.2f    %5.2f      (target at most 1.3)\n",
              window.wall / in_place.wall, window.cpu / in_place.cpu);
  std::printf("headless through the preview raster, as the window's run goes: %.1f ms %.1f ms\n",
              raster.wall * 1000, raster.cpu * 1000);
  std::printf("\nwhere a window run's own time goes (one run timed, %.1f ms in all):\n", timed_run * 1000);
  const auto share = bench::PrintShare;
  share("message processing, once per frame", form.messages);
  share("  of it: the preview's paints", application.preview_paint);
  share("  of it: the other controls' paints", application.other_paint);
  for (const auto& [name, part] : application.other_paints) share(("    " + name).c_str(), part);
  share("setting the progress bar", form.progress);
  share("setting a field's colour", form.colours);
  std::printf("\nin isolation, wall clock, each followed by message processing, best of 10 batches of %d:\n",
              kRepeats / 10);
  std::printf("  nothing pending:                    %6.1f us\n", idle_messages * 1e6);
  std::printf("  the preview's repaint:              %6.1f us\n", repainting_messages * 1e6);
  std::printf("  the progress bar set and repainted: %6.1f us\n", progress_messages * 1e6);
  std::printf("  a field's colour and its repaint:   %6.1f us\n", colour_messages * 1e6);
  return 0;
}
