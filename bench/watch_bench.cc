// tessevar-convert --watch: how soon a save reaches the export, and what the
// watch costs while nothing changes. A 13-slot export of the generated
// creatures (96 images each) is watched; slot 1's GIF is saved as editors
// save it, a new file renamed over the old, and the time runs from the
// rename to the new liste.txt in the folder, for `saves` saves (the
// median). Against it stands the same slot's plain conversion into the same
// folder (tessevar-convert 1=…, which keeps the other slots, the median of as many runs):
// the target is the quiet time + 1.2 x that. Then the watcher's processor
// time over 10 s of nothing (target 0.00 s), from /proc.
//
// Usage: watch_bench [saves]   (default 9). Linux only.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/child_process.h"
#include "bench/creature_animations.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kQuietMs = 200;  // the converter's quiet time

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// liste.txt's inode: each new list is a new file renamed into place.
ino_t ListeInode(const std::filesystem::path& folder) {
  struct stat info {};
  return ::stat((folder / "liste.txt").c_str(), &info) == 0 ? info.st_ino : 0;
}

// The process's processor time so far (user and system), in seconds.
double ProcessorSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  const int saves = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tessevar-watch-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "gifs");
  const std::vector<std::filesystem::path> gifs = bench::WriteCreatureGifs(dir / "gifs");
  const std::filesystem::path out = dir / "Export";
  std::vector<std::string> slots;
  for (int slot = 1; slot <= 13; ++slot) slots.push_back(std::to_string(slot) + "=" + gifs[slot - 1].string());
  // Two versions of slot 1's GIF, saved in turn.
  const testing_support::GifBytes versions[2] = {bench::CreatureGif(0), bench::CreatureGif(1)};
  const auto save = [&](int n) {
    const std::filesystem::path next = dir / "gifs" / ".creature1.gif.new";
    std::ofstream(next, std::ios::binary)
        .write(reinterpret_cast<const char*>(versions[n % 2].data()), static_cast<std::streamsize>(versions[n % 2].size()));
  };

  // The plain conversion of slot 1 into the full export.
  std::vector<std::string> whole = {TESSEVAR_CONVERT_PROGRAM, "-q", "-o", out.string()};
  whole.insert(whole.end(), slots.begin(), slots.end());
  bench::RunChild(whole, "watch_bench");
  std::vector<double> plain;
  for (int i = 0; i < saves; ++i)
    plain.push_back(1000 * bench::RunChild({TESSEVAR_CONVERT_PROGRAM, "-q", "-o", out.string(),
                                            "1=" + gifs[0].string()},
                                           "watch_bench")
                               .wall);

  // The watch.
  std::vector<std::string> arguments = {TESSEVAR_CONVERT_PROGRAM, "--watch", "-q", "-o", out.string()};
  arguments.insert(arguments.end(), slots.begin(), slots.end());
  std::vector<char*> child_argv;
  for (std::string& a : arguments) child_argv.push_back(a.data());
  child_argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const ino_t before_first = ListeInode(out);
  pid_t watcher = 0;
  if (posix_spawn(&watcher, child_argv[0], &actions, nullptr, child_argv.data(), environ) != 0) {
    std::fprintf(stderr, "watch_bench: cannot start the converter\n");
    return 1;
  }
  posix_spawn_file_actions_destroy(&actions);
  const auto wait_for_new_liste = [&](ino_t old, Clock::time_point since) -> double {
    while (ListeInode(out) == old || ListeInode(out) == 0) {
      if (Clock::now() - since > std::chrono::seconds(60)) {
        std::fprintf(stderr, "watch_bench: no new liste.txt within a minute\n");
        ::kill(watcher, SIGKILL);
        std::exit(1);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
  };
  wait_for_new_liste(before_first, Clock::now());
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the watch begins

  const double cpu_before = ProcessorSeconds(watcher);
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const double idle_cpu = ProcessorSeconds(watcher) - cpu_before;

  std::vector<double> latency;
  for (int i = 0; i < saves; ++i) {
    save(i + 1);
    const ino_t old = ListeInode(out);
    const Clock::time_point renamed = Clock::now();
    std::filesystem::rename(dir / "gifs" / ".creature1.gif.new", gifs[0]);
    latency.push_back(wait_for_new_liste(old, renamed));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  ::kill(watcher, SIGTERM);
  int status = 0;
  ::waitpid(watcher, &status, 0);
  std::filesystem::remove_all(dir);

  const double plain_ms = Median(plain);
  const double target = kQuietMs + 1.2 * plain_ms;
  std::printf("watch_bench: slot 1 (96 images) of a 13-slot export, median of %d\n", saves);
  std::printf("  plain conversion of the slot: %.0f ms\n", plain_ms);
  std::printf("  rename of the GIF to the new liste.txt:       %.0f ms (target at most %.0f ms = %.0f + 1.2 x %.0f) %s\n",
              Median(latency), target, kQuietMs, plain_ms, Median(latency) <= target ? "met" : "MISSED");
  std::printf("  processor time of the watch idle for 10 s:    %.2f s (target 0.00 s) %s\n", idle_cpu,
              idle_cpu < 0.005 ? "met" : "MISSED");
  return 0;
}
