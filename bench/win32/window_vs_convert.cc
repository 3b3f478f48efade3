// The 13-slot conversion clicked through the Win32 window (shown, so every
// frame is painted) against the same run headless, as tessevar-convert.exe
// does it, and against tessevar-convert.exe itself as a process. Under Wine
// on a virtual display in the Windows check; prints the times and their
// ratios and asserts nothing.
//
// What each figure compares:
// - window / headless run (target at most 1.15): the click through the
//   window against the same run in this process with plain values (which
//   leaves out the converter's start), both writing as the window writes
//   (each file staged in a transaction on Export at its frame's step, the
//   set swapped in at the end), so the ratio is the window's own share;
//   tessevar-convert.exe as a process is printed beside it.
// - staged / in place (target at most 1.3): the window's click against the
//   same window run writing each file in place as it comes (no staging, no
//   swap, no lock: the floor of its writing), each over the previous run's
//   files, so the ratio is what the transaction costs.
//
// Every kind of run writes into a folder of its own that holds its own
// previous run's files (a first round of each, not measured, writes them),
// and the order of the runs turns by one every round, so that no kind
// always follows the same other. The processor time is this process's, all
// its threads together; what Wine's server and the X server do for the
// window is in the wall clock alone.
//
// Where the window's own time goes in a run is printed too: the preview's
// repaints, the progress bar's position handed to it (where it paints), the
// other messages (split into the first look at the queue after a frame's
// work, the further looks, and the paints the queue brings), the progress
// bar's setting and the field colours; then what Wine charges for the calls
// those are made of, each on its own.
//
//   window_vs_convert_bench [rounds]   (default 4; the best round counts)
//
// tessevar-convert.exe is taken from the bench's own folder.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/best_times.h"
#include "bench/creature_animations.h"
#include "bench/timed_form.h"
#include "engine/conversion_run.h"
#include "platform/system.h"
#include "ui/form/form_description.h"
#include "ui/form/main_form.h"
#include "ui/win32/application.h"
#include "ui/win32/main_window.h"

namespace {

namespace fs = std::filesystem;

using bench::Clock;
using bench::Share;
using bench::Since;

// The window with its view's operations timed: message processing (the
// preview's pending repaint, the progress bar's pending position, then the
// queue), the progress bar and the field colours.
class BenchForm : public bench::TimedForm<ui::win32::TForm1> {
 public:
  explicit BenchForm(const fs::path& exe_name) { Form().SetExeName(exe_name); }

  void ProcessMessages() override {
    auto start = Clock::now();
    PaintPreviewPending();
    if (timing) preview_paint.Add(start);
    start = Clock::now();
    ShowProgressPending();
    if (timing && progress_waiting) progress_shown.Add(start);
    progress_waiting = false;
    start = Clock::now();
    if (timing) TakeMessagesTimed();
    else ui::win32::Application().ProcessMessages();
    if (timing) queue.Add(start);
  }

  void SetProgressPosition(int position) override {
    TimedForm::SetProgressPosition(position);
    progress_waiting = true;
  }

  // What TApplication::ProcessMessages does (this window is not the
  // application's main form, so no key of it is a dialog key), each look
  // at the queue and each paint a message brings timed on its own.
  void TakeMessagesTimed() {
    MSG message{};
    for (bool first = true;; first = false) {
      auto start = Clock::now();
      const BOOL got = ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
      (first ? first_look : further_looks).Add(start);
      if (!got || message.message == WM_QUIT) return;
      start = Clock::now();
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
      DispatchShare(message).Add(start);
    }
  }
  Share& DispatchShare(const MSG& message) {
    if (message.message != WM_PAINT) return other_dispatch;
    if (message.hwnd == Control(*ui::form::FindControl("ProgressBar"))) return bar_paint;
    for (int slot = 1; slot <= engine::kSlotCount; ++slot)
      if (message.hwnd == SlotField(slot)) return field_paint;
    return other_dispatch;
  }
  bool progress_waiting = false;
  Share preview_paint, progress_shown, queue, first_look, further_looks, bar_paint, field_paint, other_dispatch;
};

// What Wine charges for the calls message processing is made of, each
// repeated on its own with the window idle: a bare round trip to its server
// (GetQueueStatus), a look at an empty queue (which also sends what was
// painted to the X server) with nothing painted and after the preview's
// 200 x 200 repaint, and the progress bar's own drawing (WM_PRINTCLIENT)
// against its WM_PAINT.
void PrintCallCosts(BenchForm& form) {
  constexpr int kRepeats = 300;
  MSG message{};
  platform::TBitmap32& raster = form.PreviewRaster();
  raster.SetSize(bench::kSize, bench::kSize);
  form.ProcessMessages();
  Share round_trip, empty_look, look_after_paint, bar_draw, bar_paint;
  for (int i = 0; i < kRepeats; ++i) {
    auto start = Clock::now();
    ::GetQueueStatus(QS_ALLINPUT);
    round_trip.Add(start);
    start = Clock::now();
    ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
    empty_look.Add(start);
    raster.Clear(0xFF000000u | static_cast<std::uint32_t>(i * 0x010203));
    form.PaintPending();
    start = Clock::now();
    ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
    look_after_paint.Add(start);
  }
  const HWND bar = form.Control(*ui::form::FindControl("ProgressBar"));
  for (int i = 0; i < kRepeats / 3; ++i) {
    auto start = Clock::now();
    const HDC dc = ::GetDC(bar);
    ::SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ::ReleaseDC(bar, dc);
    bar_draw.Add(start);
    ::InvalidateRect(bar, nullptr, FALSE);
    start = Clock::now();
    ::UpdateWindow(bar);
    bar_paint.Add(start);
  }
  std::printf("\nwhat Wine charges for each call, the window idle:\n");
  bench::PrintShare("a round trip to Wine's server", round_trip);
  bench::PrintShare("a look at the empty queue", empty_look);
  bench::PrintShare("the same after a 200 x 200 preview repaint", look_after_paint);
  bench::PrintShare("the progress bar's drawing (WM_PRINTCLIENT)", bar_draw);
  bench::PrintShare("the progress bar's WM_PAINT (UpdateWindow)", bar_paint);
}

double Seconds(const FILETIME& time) {
  return static_cast<double>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
}

// Processor time, user and system, of this process: on a busy machine it
// varies far less than the wall clock. It leaves out what Wine's server and
// the X server do for the window, which the wall clock holds. (Wine's
// figures for another process are not to be trusted, so the converter's
// process has the wall clock only.)
double CpuSeconds(HANDLE process) {
  FILETIME created{}, ended{}, kernel{}, user{};
  ::GetProcessTimes(process, &created, &ended, &kernel, &user);
  return Seconds(kernel) + Seconds(user);
}

// tessevar-convert.exe -q -o FOLDER 1=... 13=..., waited for.
void RunConverter(const fs::path& converter, const fs::path& output, const std::vector<fs::path>& gifs) {
  std::wstring command = L"\"" + converter.wstring() + L"\" -q -o \"" + output.wstring() + L"\"";
  for (std::size_t slot = 0; slot < gifs.size(); ++slot)
    command += L" \"" + std::to_wstring(slot + 1) + L"=" + gifs[slot].wstring() + L"\"";
  // Its summary goes nowhere, as a script's would.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE nowhere = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                       OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = nowhere;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started =
      ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  ::CloseHandle(nowhere);
  if (!started) {
    std::fprintf(stderr, "cannot start tessevar-convert.exe\n");
    std::exit(1);
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  if (code != 0) {
    std::fprintf(stderr, "tessevar-convert.exe ended with %lu\n", static_cast<unsigned long>(code));
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
  const fs::path converter = platform::ExeName().parent_path() / "tessevar-convert.exe";
  const fs::path folder = fs::temp_directory_path() / ("tessevar-window-bench-" + std::to_string(::GetCurrentProcessId()));
  for (const char* part : {"window", "headless", "converter", "in_place"}) fs::create_directories(folder / part);
  const std::vector<fs::path> gifs = bench::WriteCreatureGifs(folder);

  ui::win32::TApplication& application = ui::win32::Application();
  application.Initialize();
  application.SetTitle(L"Tessevar");
  BenchForm form(folder / "window" / "tessevar.exe");
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    form.SetFieldText(slot, gifs[static_cast<std::size_t>(slot - 1)].u16string());
  form.Show();
  application.ProcessMessages();
  const HWND convert = form.Control(*ui::form::FindControl("Button1"));
  bench::BenchHost host(gifs, folder / "headless" / "tessevar.exe");

  const auto cpu = [] { return CpuSeconds(::GetCurrentProcess()); };
  bench::Times window, headless, process, in_place;
  const fs::path in_place_export = folder / "in_place" / "Export";
  struct Kind {
    bench::Times* times;
    std::function<void()> run;
  };
  const std::vector<Kind> kinds = {
      {&headless, [&] { engine::Button1Click(host); }},
      // The click is sent, so it returns with the run.
      {&window, [&] { ::SendMessageW(convert, BM_CLICK, 0, 0); }},
      {&process, [&] { RunConverter(converter, folder / "converter", gifs); }},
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
      bench::Measure(*kind.times, cpu, kind.run);
    }
  }
  // One more window run, its shares timed.
  form.timing = true;
  const auto start = Clock::now();
  ::SendMessageW(convert, BM_CLICK, 0, 0);
  const double timed_run = Since(start);
  form.timing = false;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  // The calls' own costs, after the runs; they only repaint the window.
  const auto print_call_costs = [&form] { PrintCallCosts(form); };

  std::printf("13 slots, %d frames of %d x %d each, 65 output groups, best of %d rounds, under Wine\n",
              bench::kBlocks * bench::kFramesPerBlock, bench::kSize, bench::kSize, rounds);
  std::printf("                                                 wall clock   processor\n");
  std::printf("headless run (what tessevar-convert.exe does):  %8.1f ms %8.1f ms\n", headless.wall * 1000,
              headless.cpu * 1000);
  std::printf("tessevar-convert.exe, the whole process:        %8.1f ms\n", process.wall * 1000);
  std::printf("through the window tessevar.exe:                %8.1f ms %8.1f ms\n", window.wall * 1000,
              window.cpu * 1000);
  std::printf("window / headless run:                          %8.2f    %8.2f      (target at most 1.15)\n",
              window.wall / headless.wall, window.cpu / headless.cpu);
  std::printf("window / tessevar-convert.exe:                  %8.2f\n", window.wall / process.wall);
  std::printf("the window writing in place:                    %8.1f ms %8.1f ms\n", in_place.wall * 1000,
              in_place.cpu * 1000);
  std::printf("staged / in place, over the previous run's files: %6.2f    %8.2f      (target at most 1.3)\n",
              window.wall / in_place.wall, window.cpu / in_place.cpu);
  std::printf("\nwhere a window run's own time goes (one run timed, %.1f ms in all):\n", timed_run * 1000);
  const auto share = bench::PrintShare;
  share("the preview's repaint, once per frame", form.preview_paint);
  share("the progress bar set, and its paint", form.progress_shown);
  share("the other messages, once per frame", form.queue);
  share("  the first look at the queue after a frame", form.first_look);
  share("  further looks, after a message", form.further_looks);
  share("  the progress bar's WM_PAINT", form.bar_paint);
  share("  the fields' WM_PAINT", form.field_paint);
  share("  any other message", form.other_dispatch);
  share("setting the progress bar", form.progress);
  share("setting a field's colour", form.colours);
  print_call_costs();
  return 0;
}
