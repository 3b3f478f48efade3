// tessevar-convert as a whole process on the 13 generated creature
// animations (780 frame files, about 30 MB) against a floor: a plain writer
// that puts the very same bytes from memory into the same files with open,
// write and close and nothing else, its writing timed alone. Two cases:
//
// - a fresh folder each round (target: at most 2.5 times the floor);
// - a folder that holds the previous round's frames, the window's everyday
//   case since it never empties its Export, against the floor overwriting
//   them with truncation (target: at most 1.3 times that floor). The
//   converter stages every file and swaps the set in, each file replaced
//   whole, which a writer that truncates in place cannot promise.
//
// The swap's share: the checks and renames of the swap, replayed on the
// same files through the same calls (a staging folder moved into a folder
// that holds the previous files, the staged files written and their
// writing to disk started first, their handles kept, as the converter does
// while it converts), against the converter's run.
//
// The rounds of the four runs are interleaved, so that a busy machine slows
// them alike; the medians are printed with the user and kernel time of each.
// Asserts nothing.
//
//   export_speed_bench [rounds]   (default 9)
//   export_speed_bench --gifs DIR  (only writes the 13 animations into DIR)
//
// tessevar-convert is taken from the bench's own folder; the files go below
// TMPDIR (default /tmp; TMPDIR=/dev/shm measures without a disk). The same
// program is built for Windows and run under Wine by the Windows check.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "bench/child_process.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bench/creature_animations.h"
#include "engine/export/export_transaction.h"
#include "engine/export_names.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/write_back.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Times {
  double wall = 0;
  double user = 0;
  double kernel = 0;
};

struct File {
  fs::path name;
  std::vector<char> bytes;
};

#ifdef _WIN32
double Seconds(const FILETIME& time) {
  return static_cast<double>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
}

Times ProcessorTimes(HANDLE process) {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(process, &created, &ended, &kernel, &user);
  return Times{0, Seconds(user), Seconds(kernel)};
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// The converter as a process of its own, its output thrown away.
Times RunConverter(const fs::path& program, const std::vector<std::wstring>& arguments) {
  std::wstring command = Quoted(program.wstring());
  for (const std::wstring& argument : arguments) command += L" " + Quoted(argument);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                            nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = null;
  startup.hStdError = null;
  PROCESS_INFORMATION info{};
  const auto start = Clock::now();
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    std::fprintf(stderr, "export_speed_bench: cannot start %ls\n", program.c_str());
    std::exit(1);
  }
  WaitForSingleObject(info.hProcess, INFINITE);
  Times times = ProcessorTimes(info.hProcess);
  times.wall = std::chrono::duration<double>(Clock::now() - start).count();
  DWORD code = 1;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  CloseHandle(null);
  if (code != 0) {
    std::fprintf(stderr, "export_speed_bench: the converter failed (%lu)\n", static_cast<unsigned long>(code));
    std::exit(1);
  }
  return times;
}

Times OwnTimes() { return ProcessorTimes(GetCurrentProcess()); }

// Create (or truncate), write, close: the least any writer of these files
// does on this system.
void WriteFloor(const fs::path& folder, const std::vector<File>& files) {
  for (const File& file : files) {
    const HANDLE handle = CreateFileW((folder / file.name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (handle == INVALID_HANDLE_VALUE ||
        !WriteFile(handle, file.bytes.data(), static_cast<DWORD>(file.bytes.size()), &written, nullptr) ||
        written != file.bytes.size() || !CloseHandle(handle)) {
      std::fprintf(stderr, "export_speed_bench: the floor writer failed\n");
      std::exit(1);
    }
  }
}

std::string FileSystem(const fs::path&) { return "as Wine shows the Linux folder"; }
#else
using bench::Seconds;

Times RunConverter(const fs::path& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> all{program.string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  const bench::ChildRun run = bench::RunChild(std::move(all), "export_speed_bench");
  return Times{run.wall, run.user, run.system};
}

Times OwnTimes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return Times{0, Seconds(usage.ru_utime), Seconds(usage.ru_stime)};
}

void WriteFloor(const fs::path& folder, const std::vector<File>& files) {
  for (const File& file : files) {
    const int fd = ::open((folder / file.name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, file.bytes.data(), file.bytes.size()) != static_cast<ssize_t>(file.bytes.size()) ||
        ::close(fd) != 0) {
      std::fprintf(stderr, "export_speed_bench: the floor writer failed\n");
      std::exit(1);
    }
  }
}

std::string FileSystem(const fs::path& folder) {
  struct statfs info {};
  if (::statfs(folder.c_str(), &info) != 0) return "unknown";
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53: return "ext4 (ext2/3/4)";
    case 0x01021994: return "tmpfs";
    case 0x794C7630: return "overlayfs";
    case 0x9123683E: return "btrfs";
    case 0x58465342: return "xfs";
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "type 0x%lx", static_cast<unsigned long>(info.f_type));
      return text;
    }
  }
}
#endif

// The swap of a staged export set, through the converter's own steps: every
// name checked, the old liste.txt removed, every file moved in with
// liste.txt last, the staging folder removed with the older files.
Times Swap(const fs::path& staging, const fs::path& folder, const std::vector<File>& files, engine::KeptFiles& kept) {
  const Times before = OwnTimes();
  const auto start = Clock::now();
  for (const File& file : files) platform::CheckReplaceable(folder / file.name);
  platform::RemoveFile(folder / "liste.txt");
  engine::MoveStagedIn(staging, folder, &kept);
  engine::RemoveStagingFolder(staging);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const Times after = OwnTimes();
  return Times{wall, after.user - before.user, after.kernel - before.kernel};
}

Times Floor(const fs::path& folder, const std::vector<File>& files) {
  const Times before = OwnTimes();
  const auto start = Clock::now();
  WriteFloor(folder, files);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const Times after = OwnTimes();
  return Times{wall, after.user - before.user, after.kernel - before.kernel};
}

std::vector<File> ReadFiles(const fs::path& folder) {
  std::vector<File> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files.push_back({entry.path().filename(), std::vector<char>(std::istreambuf_iterator<char>(in), {})});
  }
  return files;
}

void Fresh(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
}

Times Median(std::vector<Times> rounds) {
  auto median = [&](double Times::*field) {
    std::vector<double> values;
    for (const Times& t : rounds) values.push_back(t.*field);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  return Times{median(&Times::wall), median(&Times::user), median(&Times::kernel)};
}

void PrintRow(const char* what, const Times& t) {
  std::printf("  %-34s %8.1f ms   user %7.1f ms   kernel %7.1f ms\n", what, t.wall * 1000, t.user * 1000,
              t.kernel * 1000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--gifs") {
    // Only the input, for measuring the converter by other means.
    fs::create_directories(argv[2]);
    bench::WriteCreatureGifs(argv[2]);
    return 0;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
#ifdef _WIN32
  const fs::path converter = platform::ExeName().parent_path() / "tessevar-convert.exe";
  using Argument = std::wstring;
  auto argument = [](const fs::path& path) { return path.wstring(); };
  auto text = [](const std::string& s) { return std::wstring(s.begin(), s.end()); };
#else
  const fs::path converter = platform::ExeName().parent_path() / "tessevar-convert";
  using Argument = std::string;
  auto argument = [](const fs::path& path) { return path.string(); };
  auto text = [](const std::string& s) { return s; };
#endif
  const fs::path top = fs::temp_directory_path() / ("tessevar-export-speed-" + std::to_string(
#ifdef _WIN32
                                                                                   GetCurrentProcessId()
#else
                                                                                   ::getpid()
#endif
                                                                                       ));
  fs::create_directories(top / "gifs");
  const std::vector<fs::path> gifs = bench::WriteCreatureGifs(top / "gifs");
  auto convert_into = [&](const fs::path& folder) {
    std::vector<Argument> arguments{text("-q"), text("-o"), argument(folder)};
    for (std::size_t i = 0; i < gifs.size(); ++i) arguments.push_back(text(std::to_string(i + 1) + "=") + argument(gifs[i]));
    return RunConverter(converter, arguments);
  };

  // The bytes the converter writes, for the floor to write the same.
  const fs::path reference = top / "reference";
  convert_into(reference);
  const std::vector<File> files = ReadFiles(reference);
  std::uintmax_t bytes = 0;
  for (const File& file : files) bytes += file.bytes.size();

  // The folders that hold the previous round's files, filled once first.
  const fs::path convert_again = top / "convert-again", floor_again = top / "floor-again";
  convert_into(convert_again);
  Fresh(floor_again);
  WriteFloor(floor_again, files);

  const fs::path swap_into = top / "swap-into", swap_staging = top / "swap-staging";
  Fresh(swap_into);
  WriteFloor(swap_into, files);

  std::vector<Times> convert_fresh, floor_fresh, convert_over, floor_over, swaps;
  for (int round = 0; round < rounds; ++round) {
    Fresh(top / "convert-fresh");
    fs::remove(top / "convert-fresh");  // the converter makes its folder itself
    convert_fresh.push_back(convert_into(top / "convert-fresh"));
    Fresh(top / "floor-fresh");
    floor_fresh.push_back(Floor(top / "floor-fresh", files));
    convert_over.push_back(convert_into(convert_again));
    floor_over.push_back(Floor(floor_again, files));
    Fresh(swap_staging);
    // As the converter stages them: each file new at its name, its handle
    // kept for the move where the system keeps one (Windows), its writing
    // to disk under way before the swap.
    engine::KeptFiles kept;
    {
      platform::WriteBackStarter write_back;
      for (const File& file : files) {
        kept[engine::FileNameOf(file.name)] = platform::WriteNewFileKept(
            swap_staging / file.name, {platform::ConstBytes{file.bytes.data(), file.bytes.size()}});
        write_back.Start(swap_staging / file.name);
      }
      write_back.Drain();
    }
    swaps.push_back(Swap(swap_staging, swap_into, files, kept));
  }
  fs::remove_all(top);

  const Times cf = Median(convert_fresh), ff = Median(floor_fresh), co = Median(convert_over),
              fo = Median(floor_over), sw = Median(swaps);
  std::printf("export speed: 13 slots, %zu files, %.1f MB, into %s (%s); median of %d rounds\n", files.size(),
              static_cast<double>(bytes) / 1e6, fs::temp_directory_path().string().c_str(),
              FileSystem(fs::temp_directory_path()).c_str(), rounds);
  std::printf(" into a fresh folder:\n");
  PrintRow("tessevar-convert (whole process)", cf);
  PrintRow("floor: create, write, close", ff);
  std::printf("  converter / floor: %.2f (target at most 2.50)\n", cf.wall / ff.wall);
  std::printf(" into a folder holding the previous run's files:\n");
  PrintRow("tessevar-convert (whole process)", co);
  PrintRow("floor: open with truncation, write", fo);
  std::printf("  converter / floor: %.2f (target at most 1.30)\n", co.wall / fo.wall);
  PrintRow("the swap: check and rename each file", sw);
  std::printf("  the swap's share of the converter's run: %.1f %%\n", 100 * sw.wall / co.wall);
  return 0;
}
