#include "cli/watch_loop.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cwctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/convert_command.h"
#include "cli/report/warning_words.h"
#include "cli/save_debouncer.h"
#include "engine/slot_table.h"
#include "platform/errors.h"
#include "platform/file_watch.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/paths.h"
#include "platform/stop_request.h"

namespace cli {
namespace {

using Clock = SaveDebouncer::Clock;

// Where a slot's GIF is watched: the folder it is named in and, when the
// name is a link, the folder of the file it leads to as well, since an
// editor saves there.
struct WatchedName {
  int folder = 0;
  std::filesystem::path name;
};

bool SameName(const std::filesystem::path& a, const std::filesystem::path& b) {
#ifdef _WIN32
  // Windows compares names without regard to letter case.
  const std::wstring& x = a.native();
  const std::wstring& y = b.native();
  return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](wchar_t p, wchar_t q) {
           return std::towlower(p) == std::towlower(q);
         });
#else
  return a == b;
#endif
}

std::string TimeOfDay() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

// A failure line as the run prints it, told as what the watch does next:
// the last good export stays.
std::string WaitingLine(std::string line) {
  while (!line.empty() && (line.back() == '.' || line.back() == ' ')) line.pop_back();
  return line + ": waiting for the next save";
}

// One report object a line.
void PrintJsonLine(const std::string& json) {
  if (json.empty()) return;
  std::cout << nlohmann::json::parse(json).dump() << '\n' << std::flush;
}

// A slot's warnings by kind: the line that tells each, and the line that
// tells it is gone.
struct ToldWarning {
  std::string line;
  std::string gone;
};
// In the order the run tells them, each by its kind.
using ToldWarnings = std::vector<std::pair<std::string, ToldWarning>>;

ToldWarnings WarningsOf(const SlotReport& report) {
  ToldWarnings told;
  for (const engine::Warning& warning : Warnings(report))
    told.emplace_back(warning.kind,
                      ToldWarning{WarningLine(report, warning),
                                  SlotLabel(report.slot, report.gif) + ": warning gone: " + warning.words});
  return told;
}

const ToldWarning* Find(const ToldWarnings& warnings, const std::string& kind) {
  for (const auto& [k, warning] : warnings)
    if (k == kind) return &warning;
  return nullptr;
}

class Watch {
 public:
  explicit Watch(const ConvertOptions& options) : options_(options), files_(platform::StopWaitHandle()) {
    if (!options.sheet.empty())
      sheet_.emplace(std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count());
  }

  int Run() {
    if (!WatchGifs()) return kExitConversionFailed;
    WatchExport first;
    first.lock = &lock_;
    first.sheet = sheet_ ? &*sheet_ : nullptr;
    const int code = RunConvertCommand(options_, &first);
    PrintJsonLine(first.json);
    // Stopped (told as a stopped run tells it), refused, or no lock: the
    // watch cannot go on. A first export that failed on its GIFs was
    // refused before it touched the folder, so it holds no lock yet: the
    // watch waits for their saves, and the first re-export takes the lock
    // (or fails, told, while another run holds it).
    const bool failed_on_gifs =
        !first.failures.empty() &&
        std::all_of(first.failures.begin(), first.failures.end(), [](const Failure& f) { return f.slot > 0; });
    if (platform::StopRequested() || code == kExitUsage || (!lock_ && !failed_on_gifs)) return code;
    // Such a failure wrote nothing: every slot is owed to the next export.
    if (failed_on_gifs)
      for (const auto& [slot, names] : gifs_) owed_.insert(slot);
    for (const SlotReport& report : first.slots) told_[report.slot] = WarningsOf(report);
    if (!options_.quiet)
      std::cerr << "tessevar-convert: watching " << Counted(static_cast<long long>(gifs_.size()), "GIF", "GIFs")
                << " for saves (Ctrl+C ends the watch)\n"
                << std::flush;
    try {
      Loop();
    } catch (const platform::Exception& e) {
      std::cerr << "tessevar-convert: " << e.Message() << "; the watch ends\n";
      return kExitConversionFailed;
    }
    std::cout.flush();
    std::cerr.flush();
    // Only a stop ends the loop: the process then ends as the signal would
    // (main), with no export under way.
    return kExitConversionFailed;
  }

 private:
  // Every given GIF's folder watched; false, told, when the system refuses.
  bool WatchGifs() {
    for (int slot = 1; slot <= engine::kSlotCount; ++slot) {
      const std::u16string& text = options_.slot_texts[static_cast<std::size_t>(slot - 1)];
      if (text == engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]) continue;
      const std::optional<std::filesystem::path> gif = platform::PathFromText(text);
      if (!gif) continue;  // the export tells why
      std::vector<std::filesystem::path> paths{platform::AbsolutePath(*gif)};
      std::error_code error;
      if (std::filesystem::is_symlink(paths[0], error)) {
        const std::filesystem::path target = std::filesystem::weakly_canonical(paths[0], error);
        if (!error) paths.push_back(target);
      }
      try {
        for (const std::filesystem::path& path : paths)
          gifs_[slot].push_back(WatchedName{files_.WatchFolder(path.parent_path()), path.filename()});
      } catch (const platform::Exception& e) {
        std::cerr << "tessevar-convert: " << SlotName(slot) << ": " << e.Message() << "; nothing was written\n";
        return false;
      }
    }
    return true;
  }

  void Loop() {
    while (!platform::StopRequested()) {
      const std::optional<Clock::duration> next = debouncer_.NextLook(Clock::now());
      std::optional<std::chrono::milliseconds> timeout;
      // Rounded up: a look a little early would only wait once more.
      if (next) timeout = std::chrono::ceil<std::chrono::milliseconds>(*next);
      const std::vector<platform::FileWatch::Change> changes = files_.Wait(timeout);
      const Clock::time_point now = Clock::now();
      for (const platform::FileWatch::Change& change : changes)
        for (const auto& [slot, names] : gifs_)
          for (const WatchedName& watched : names)
            if (watched.folder == change.folder && (change.name.empty() || SameName(change.name, watched.name)))
              debouncer_.Changed(slot, now);
      if (platform::StopRequested()) break;
      std::set<int> ready = debouncer_.TakeReady(now);
      if (!ready.empty()) ready.insert(owed_.begin(), owed_.end());
      // A slot that fails is told and left out; the others go on in a
      // transaction of their own.
      while (!ready.empty() && !platform::StopRequested()) {
        const int failed = Export(ready);
        if (failed <= 0) break;
        ready.erase(failed);
      }
    }
  }

  // Exports the slots again; the slot that failed (0 when the failure came
  // from outside any slot, -1 when none did).
  int Export(const std::set<int>& slots) {
    ConvertOptions options = options_;
    for (int slot = 1; slot <= engine::kSlotCount; ++slot)
      if (slots.count(slot) == 0)
        options.slot_texts[static_cast<std::size_t>(slot - 1)] =
            engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)];
    // The other slots keep their records and frame files, as a run keeps
    // them by default; under --only-given too, which then chose what the
    // first export listed, not that a re-export of one slot drops the
    // others it wrote.
    options.only_given = false;
    WatchExport done;
    done.lock = &lock_;
    done.re_export = true;
    done.sheet = sheet_ ? &*sheet_ : nullptr;
    const Clock::time_point start = Clock::now();
    const int code = RunConvertCommand(options, &done);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    PrintJsonLine(done.json);
    // Stopped: the run told where the export stands; the watch ends.
    if (platform::StopRequested()) return -1;
    // Refused before anything was written (told as the run tells it).
    if (code == kExitUsage && done.failures.empty()) return 0;
    if (!done.failures.empty()) {
      for (const std::string& line : done.failure_lines) std::cerr << WaitingLine(line) << '\n';
      std::cerr << std::flush;
      return done.failures.front().slot;
    }
    if (!options_.quiet && !options_.json) {
      std::string names;
      for (const int slot : slots) names += (names.empty() ? "" : ", ") + SlotName(slot);
      std::cout << TimeOfDay() << " exported " << names << ": " << Counted(done.frames_written, "frame", "frames")
                << " written in " << ms << " ms\n"
                << std::flush;
    }
    TellWarnings(done.slots);
    for (const int slot : slots) owed_.erase(slot);
    return -1;
  }

  // The warnings that are new or gone since each slot's last export; one
  // whose words changed (a count, the frames) is told again as it is now.
  void TellWarnings(const std::vector<SlotReport>& reports) {
    for (const SlotReport& report : reports) {
      ToldWarnings now = WarningsOf(report);
      const ToldWarnings& before = told_[report.slot];
      for (const auto& [kind, warning] : now)
        if (const ToldWarning* was = Find(before, kind); was == nullptr || was->line != warning.line)
          std::cerr << "tessevar-convert: " << warning.line << '\n';
      for (const auto& [kind, warning] : before)
        if (Find(now, kind) == nullptr) std::cerr << "tessevar-convert: " << warning.gone << '\n';
      told_[report.slot] = std::move(now);
    }
    std::cerr << std::flush;
  }

  const ConvertOptions& options_;
  platform::FileWatch files_;
  std::map<int, std::vector<WatchedName>> gifs_;  // by slot
  SaveDebouncer debouncer_;
  std::optional<platform::FolderLock> lock_;
  std::optional<SheetFollow> sheet_;  // with --sheet: what the sheet shows
  std::map<int, ToldWarnings> told_;  // by slot: what its last export warned of
  std::set<int> owed_;  // the slots no export has written yet, taken into the next one
};

}  // namespace

int RunWatch(const ConvertOptions& options) {
  try {
    return Watch(options).Run();
  } catch (const platform::Exception& e) {
    // The system gives no notification at all.
    std::cerr << "tessevar-convert: " << e.Message() << "; nothing was written\n";
    return kExitConversionFailed;
  }
}

}  // namespace cli
