// tessevar-convert's run as one transaction: killed at every step at which a
// file changes, run twice at once into one folder, given links at the names
// of its files, and --keep-others after a full export. After each, the
// export folder holds one run's export whole (or the old frames and no
// liste.txt for a moment of the swap), never a mix and never a torn file.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/conversion_run.h"
#include "engine/fake_window.h"
#include "platform/folder_lock.h"
#include "platform/system.h"
#include "support/animation_gif.h"
#include "support/deep_folder.h"
#include "support/gif_writer.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace reliability {
namespace {

using Bytes = std::vector<std::uint8_t>;
// The visible files of a folder by name; hidden ones (staging, temporary
// files) are the transaction's own and listed apart.
using Snapshot = std::map<std::string, Bytes>;

Snapshot Visible(const std::filesystem::path& folder) {
  Snapshot files;
  for (const std::string& name : testing_support::SortedFileNames(folder))
    if (name[0] != '.') files[name] = testing_support::ReadBytes(folder / name);
  return files;
}

std::vector<std::string> Hidden(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const std::string& name : testing_support::SortedFileNames(folder))
    if (name[0] == '.') names.push_back(name);
  return names;
}

void Restore(const std::filesystem::path& folder, const Snapshot& files) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const auto& [name, bytes] : files) testing_support::WriteBytes(folder / name, bytes);
}

// Waits until some process waits for the folder's flock (a line of
// /proc/locks marked "->" that names its inode), or a few seconds have gone
// by.
bool SomebodyWaitsForTheLockOf(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return false;
  const std::string inode = ":" + std::to_string(info.st_ino) + " ";
  for (int i = 0; i < 500; ++i) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line))
      if (line.find("-> FLOCK") != std::string::npos && line.find(inode) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The environment of the copy of the converter that the fault tests steer
// (crash_point.cc), set for the runs started while it lives.
class CrashCopySetting {
 public:
  CrashCopySetting(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
  ~CrashCopySetting() { ::unsetenv(name_); }
  CrashCopySetting(const CrashCopySetting&) = delete;
  CrashCopySetting& operator=(const CrashCopySetting&) = delete;

 private:
  const char* name_;
};

// The last line of a text, with its line end.
std::string LastLine(const std::string& text) {
  const std::size_t end = text.size() > 0 ? text.size() - 1 : 0;
  const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return start == std::string::npos || end == 0 ? text : text.substr(start + 1);
}

std::vector<testing_support::Picture> Frames(int count, int first_marker) {
  std::vector<testing_support::Picture> frames;
  for (int i = 0; i < count; ++i) frames.push_back(testing_support::MarkedFrame(first_marker + i));
  return frames;
}

class TransactionTest : public ::testing::Test {
 protected:
  TransactionTest() {
    std::filesystem::create_directories(work);
    // The older export: three frames a block, so that it has frame files
    // the new one does not write (0_2.bmp, ...), and other markers.
    testing_support::WriteAnimation(old_walk, Frames(24, 20));
    testing_support::WriteAnimation(old_run, Frames(24, 30));
    testing_support::WriteAnimation(walk, Frames(16, 0));
    testing_support::WriteAnimation(run, Frames(16, 5));
  }

  testing_support::ProgramResult Convert(const std::vector<std::string>& slots,
                                         const std::filesystem::path& program = TESSEVAR_CONVERT_PROGRAM,
                                         const std::vector<std::string>& flags = {}) {
    std::vector<std::string> arguments{program.string(), "-q", "-o", folder.string()};
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    arguments.insert(arguments.end(), slots.begin(), slots.end());
    testing_support::ProgramOptions options;
    options.timeout_seconds = 30;
    return testing_support::RunProgram(arguments, options);
  }

  std::vector<std::string> OldSlots() const { return {"walk=" + old_walk.string(), "run=" + old_run.string()}; }
  std::vector<std::string> NewSlots() const { return {"walk=" + walk.string(), "run=" + run.string()}; }

  // The folder after a run of the slots into an empty one.
  Snapshot ExportOf(const std::vector<std::string>& slots) {
    std::filesystem::remove_all(folder);
    const testing_support::ProgramResult result = Convert(slots);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    Snapshot files = Visible(folder);
    std::filesystem::remove_all(folder);
    return files;
  }

  testing_support::TempDir dir;
  std::filesystem::path work = dir / "work";
  std::filesystem::path folder = dir / "Export";
  std::filesystem::path old_walk = work / "old_walk.gif";
  std::filesystem::path old_run = work / "old_run.gif";
  std::filesystem::path walk = work / "walk.gif";
  std::filesystem::path run = work / "run.gif";
};

// Whether the folder is one run's export: `listed`'s liste.txt with every
// frame file it lists as that run wrote it.
bool Holds(const Snapshot& folder, const Snapshot& run) {
  for (const auto& [name, bytes] : run) {
    const auto found = folder.find(name);
    if (found == folder.end() || found->second != bytes) return false;
  }
  return true;
}

// The converter killed right after each step at which a file changes, in a
// two-slot run into a folder that holds an older export: afterwards the
// folder is the old export, the new one, or frames of the two without any
// liste.txt; every frame file is one run's whole; and the next run gives
// the new export exactly.
TEST_F(TransactionTest, AKillAtAnyStepLeavesOneExportAndTheNextRunFinishes) {
  const Snapshot old_export = ExportOf(OldSlots());
  const Snapshot new_export = ExportOf(NewSlots());
  // What the new run leaves over the old export: the old frame files it
  // does not write stay as leftovers.
  Snapshot expected = old_export;
  for (const auto& [name, bytes] : new_export) expected[name] = bytes;
  ASSERT_GT(old_export.size(), new_export.size());

  int killed = 0;
  bool finished_told = false;
  bool discarded_told = false;
  for (int step = 1; step < 400; ++step) {
    SCOPED_TRACE("killed after step " + std::to_string(step));
    Restore(folder, old_export);
    ::setenv("TESSEVAR_CRASH_AT", std::to_string(step).c_str(), 1);
    const testing_support::ProgramResult crashed = Convert(NewSlots(), TESSEVAR_CONVERT_CRASH_PROGRAM);
    ::unsetenv("TESSEVAR_CRASH_AT");
    ASSERT_FALSE(crashed.timed_out);
    const Snapshot after = Visible(folder);
    for (const auto& [name, bytes] : after) {
      SCOPED_TRACE(name);
      const auto in_old = old_export.find(name);
      const auto in_new = new_export.find(name);
      EXPECT_TRUE((in_old != old_export.end() && in_old->second == bytes) ||
                  (in_new != new_export.end() && in_new->second == bytes))
          << "a file of neither run";
    }
    if (after.count("liste.txt") > 0) {
      EXPECT_TRUE(Holds(after, old_export) || Holds(after, new_export)) << "liste.txt beside another run's frames";
    }
    const testing_support::ProgramResult again = Convert(NewSlots());
    EXPECT_EQ(again.exit_code, 0) << again.err;
    finished_told |= again.err.find("finished the swap") != std::string::npos;
    discarded_told |= again.err.find("discarded the staged export") != std::string::npos;
    EXPECT_EQ(Visible(folder), expected);
    EXPECT_EQ(Hidden(folder), std::vector<std::string>{});
    if (crashed.exit_code == 0) break;  // the run went past its last step
    ++killed;
  }
  // A two-slot run has twenty frame files, each made, written and renamed.
  EXPECT_GT(killed, 60);
  EXPECT_TRUE(finished_told);
  EXPECT_TRUE(discarded_told);
}

// The same kills, settled by the window's next run instead: it finishes or
// discards what the converter left as the converter would, and then writes
// its own export over it (every fourth step, for time).
TEST_F(TransactionTest, AKilledConverterRunIsSettledByTheWindowsNextRun) {
  const Snapshot old_export = ExportOf(OldSlots());
  const Snapshot new_export = ExportOf(NewSlots());
  Snapshot expected = old_export;
  for (const auto& [name, bytes] : new_export) expected[name] = bytes;
  engine::FakeWindow window(dir / "tessevar");  // its Export is `folder`
  window.SetPath(1, walk);
  window.SetPath(2, run);
  int killed = 0;
  for (int step = 1; step < 400; step += 4) {
    SCOPED_TRACE("killed after step " + std::to_string(step));
    Restore(folder, old_export);
    ::setenv("TESSEVAR_CRASH_AT", std::to_string(step).c_str(), 1);
    const testing_support::ProgramResult crashed = Convert(NewSlots(), TESSEVAR_CONVERT_CRASH_PROGRAM);
    ::unsetenv("TESSEVAR_CRASH_AT");
    ASSERT_FALSE(crashed.timed_out);
    EXPECT_NO_THROW(engine::Button1Click(window));
    EXPECT_EQ(Visible(folder), expected);
    EXPECT_EQ(Hidden(folder), std::vector<std::string>{});
    if (crashed.exit_code == 0) break;
    ++killed;
  }
  EXPECT_GT(killed, 15);
}

// SIGINT and SIGTERM right after each step at which a file changes, in a
// two-slot run with a contact sheet into a folder that holds an older
// export: the run ends as stopped by the signal, having left the old export
// (its staging folder gone) before the swap, the new one from the swap on,
// never a folder without liste.txt; the sheet whole or not there, and no
// temporary file beside it.
class SignalAtAnyStep : public TransactionTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalAtAnyStep, EndsTheRunWithOneWholeExport) {
  const int signal = GetParam();
  const char* name = signal == SIGINT ? "INT" : "TERM";
  const Snapshot old_export = ExportOf(OldSlots());
  const Snapshot new_export = ExportOf(NewSlots());
  Snapshot expected = old_export;
  for (const auto& [name, bytes] : new_export) expected[name] = bytes;
  const std::filesystem::path sheet = dir / "sheet.html";
  const std::string before = "tessevar-convert: stopped: nothing in \"" + folder.string() + "\" was changed\n";
  const std::string after_swap = "tessevar-convert: stopped after the new export was in place";
  {
    int stopped_before = 0;
    int stopped_after = 0;
    int sheet_skipped = 0;
    for (int step = 1; step < 400; ++step) {
      SCOPED_TRACE(std::string("SIG") + name + " after step " + std::to_string(step));
      Restore(folder, old_export);
      std::filesystem::remove(sheet);
      testing_support::ProgramResult result;
      {
        const CrashCopySetting at("TESSEVAR_SIGNAL_AT", std::to_string(step));
        const CrashCopySetting which("TESSEVAR_SIGNAL", name);
        result = Convert(NewSlots(), TESSEVAR_CONVERT_CRASH_PROGRAM, {"--sheet", sheet.string()});
      }
      ASSERT_FALSE(result.timed_out);
      if (result.exit_code == 0) break;  // the run went past its last step
      EXPECT_EQ(result.signal, signal) << result.err;
      EXPECT_EQ(Hidden(folder), std::vector<std::string>{});
      EXPECT_EQ(testing_support::SortedFileNames(dir.path()),
                std::filesystem::exists(sheet) ? (std::vector<std::string>{"Export", "sheet.html", "work"})
                                               : (std::vector<std::string>{"Export", "work"}));
      // The stop's own line comes last (the leftovers' warning may come
      // before it, when the stop came after it was told).
      const std::string err = LastLine(result.err);
      if (err == before) {
        ++stopped_before;
        EXPECT_EQ(Visible(folder), old_export);
        EXPECT_FALSE(std::filesystem::exists(sheet));
      } else {
        EXPECT_EQ(err.rfind(after_swap, 0), 0u) << result.err;
        ++stopped_after;
        EXPECT_EQ(Visible(folder), expected);
        const bool skipped = err == after_swap + "; the contact sheet was not written\n";
        EXPECT_TRUE(skipped || err == after_swap + "\n") << result.err;
        EXPECT_EQ(std::filesystem::exists(sheet), !skipped);
        sheet_skipped += skipped ? 1 : 0;
      }
    }
    // Twenty frame files, each made, written and renamed, before the swap.
    EXPECT_GT(stopped_before, 40);
    EXPECT_GT(stopped_after, 20);
    EXPECT_GT(sheet_skipped, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAtAnyStep, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

// --json tells a stop with its error object, of the kind "stopped".
TEST_F(TransactionTest, AStoppedRunsReportIsItsErrorObject) {
  const CrashCopySetting at("TESSEVAR_SIGNAL_AT", "3");
  const testing_support::ProgramResult result = Convert(NewSlots(), TESSEVAR_CONVERT_CRASH_PROGRAM, {"--json"});
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_NE(result.out.find("\"kind\": \"stopped\""), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\"message\": \"stopped: nothing in \\\"" + folder.string() + "\\\" was changed\""),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("\"slots\""), std::string::npos) << result.out;
}

// A failed run of the second slot leaves the folder as it was: the first
// slot's frame files are not replaced beside the old liste.txt.
TEST_F(TransactionTest, AFailingSlotChangesNothing) {
  const Snapshot old_export = ExportOf(OldSlots());
  Restore(folder, old_export);
  const testing_support::ProgramResult result = Convert({"walk=" + walk.string(), "run=" + (work / "rnu.gif").string()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("tessevar-convert: nothing in \"" + folder.string() + "\" was changed\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(Visible(folder), old_export);
  EXPECT_EQ(Hidden(folder), std::vector<std::string>{});
}

// The window wrote a liste.txt after a converter run was killed in its swap:
// the next converter run discards the stale staging folder rather than
// moving its files in over the window's export.
TEST_F(TransactionTest, AStagingFolderTheFolderHasMovedOnFromIsDiscarded) {
  const Snapshot old_export = ExportOf(OldSlots());
  Restore(folder, old_export);
  // Killed in the swap, right after the old liste.txt was removed.
  for (int step = 1; step < 400; ++step) {
    Restore(folder, old_export);
    ::setenv("TESSEVAR_CRASH_AT", std::to_string(step).c_str(), 1);
    Convert(NewSlots(), TESSEVAR_CONVERT_CRASH_PROGRAM);
    ::unsetenv("TESSEVAR_CRASH_AT");
    if (!std::filesystem::exists(folder / "liste.txt")) break;
  }
  ASSERT_FALSE(std::filesystem::exists(folder / "liste.txt"));
  ASSERT_EQ(Hidden(folder).size(), 1u);
  // The window's run writes its own export meanwhile.
  const Bytes window_list = {'4', '0', ':', '0', '\r', '\n'};
  testing_support::WriteBytes(folder / "liste.txt", window_list);
  const Snapshot window_state = Visible(folder);
  const testing_support::ProgramResult result = Convert({"die1=" + walk.string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("discarded the staged export of an earlier run that was stopped in \"" + folder.string() +
                            "\": liste.txt was written since"),
            std::string::npos)
      << result.err;
  // Nothing of the staged files moved in: only slot 9's own files changed.
  const Snapshot after = Visible(folder);
  for (const auto& [name, bytes] : window_state)
    if (name != "liste.txt" && !(name[0] == '4' && name[1] != '_')) {
      EXPECT_EQ(after.at(name), bytes) << name;
    }
}

// A GIF whose structure reads through, so that every check before the run
// passes, and whose first frame fails as the run assigns it: eight images
// and no colour table anywhere.
std::filesystem::path GifFailingAtItsFirstFrame(const std::filesystem::path& path) {
  testing_support::GifBuilder gif;
  gif.Screen(2, 2);
  for (int i = 0; i < 8; ++i) gif.Image({2, 2, 0, 0, {0, 1, 1, 0}, {}, false, 2});
  gif.Trailer();
  gif.WriteTo(path);
  return path;
}

// A run that finishes an earlier run's stopped swap and then fails its own
// slot says what it did: the swap it finished, and that it changed nothing
// else.
TEST_F(TransactionTest, AFailureAfterFinishingAnEarlierSwapSaysWhatChanged) {
  const Snapshot old_export = ExportOf(OldSlots());
  // Killed in the swap, right after the old liste.txt was removed.
  for (int step = 1; step < 400; ++step) {
    Restore(folder, old_export);
    const CrashCopySetting at("TESSEVAR_CRASH_AT", std::to_string(step));
    Convert(NewSlots(), TESSEVAR_CONVERT_CRASH_PROGRAM);
    if (!std::filesystem::exists(folder / "liste.txt")) break;
  }
  ASSERT_FALSE(std::filesystem::exists(folder / "liste.txt"));
  const testing_support::ProgramResult result = Convert({"walk=" + walk.string(), "run=" + GifFailingAtItsFirstFrame(work / "no_table.gif").string()});
  EXPECT_EQ(result.exit_code, 1);
  const std::string quoted = "\"" + folder.string() + "\"";
  EXPECT_EQ(result.err.rfind("tessevar-convert: finished the swap of an earlier run that was stopped in " + quoted + "\n", 0),
            0u)
      << result.err;
  EXPECT_TRUE(result.err.ends_with("\ntessevar-convert: this run changed nothing else in " + quoted + "\n")) << result.err;
  EXPECT_EQ(Hidden(folder), std::vector<std::string>{});
  EXPECT_EQ(Visible(folder).count("liste.txt"), 1u);
}

// A file system that runs out of inodes at every point of a run, a tmpfs
// mounted with room for a given number of files (root only): where the
// staging folder cannot be marked complete, the message names the export
// folder, never the mark, and nothing in the folder was changed.
TEST_F(TransactionTest, AFullInodeTableWhereTheSwapBeginsNamesTheExportFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system of few inodes";
  const std::filesystem::path mounted = dir / "small";
  const std::filesystem::path target = mounted / "Export";
  const std::string quoted = "\"" + target.string() + "\"";
  const std::string expected = "tessevar-convert: cannot begin the swap into " + quoted + ": " +
                               platform::SystemErrorText(ENOSPC) + ".\ntessevar-convert: nothing in " + quoted +
                               " was changed\n";
  bool told = false;
  for (int inodes = 2; inodes < 40 && !told; ++inodes) {
    SCOPED_TRACE(std::to_string(inodes) + " inodes");
    std::filesystem::create_directories(mounted);
    const std::string data = "size=4m,nr_inodes=" + std::to_string(inodes);
    if (::mount("none", mounted.c_str(), "tmpfs", 0, data.c_str()) != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    std::filesystem::create_directories(target);
    testing_support::ProgramOptions options;
    options.timeout_seconds = 30;
    const testing_support::ProgramResult result = testing_support::RunProgram(
        {TESSEVAR_CONVERT_PROGRAM, "-q", "-o", target.string(), "walk=" + walk.string()}, options);
    EXPECT_EQ(result.err.find(".complete"), std::string::npos) << result.err;
    if (result.err == expected) {
      told = true;
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_EQ(testing_support::SortedFileNames(target), std::vector<std::string>{});
    }
    ::umount2(mounted.c_str(), MNT_DETACH);
  }
  EXPECT_TRUE(told);
}

// Two converters started together into one folder: the folder ends as one
// run's export; a run that found the folder taken says so, exits 1 and
// wrote nothing. With --wait both go through, one after the other.
TEST_F(TransactionTest, TwoRunsAtOnceNeverMix) {
  const Snapshot old_export = ExportOf(OldSlots());
  const Snapshot new_export = ExportOf(NewSlots());
  const std::string busy = "tessevar-convert: another run is writing into \"" + folder.string() +
                           "\"; nothing was written.\n";
  for (const bool wait : {false, true}) {
    int refused = 0;
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(std::string(wait ? "--wait" : "without --wait") + ", round " + std::to_string(round));
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
      std::vector<std::string> flags;
      if (wait) flags.push_back("--wait");
      testing_support::ProgramResult first;
      testing_support::ProgramResult second;
      std::thread other([&] { first = Convert(OldSlots(), TESSEVAR_CONVERT_PROGRAM, flags); });
      second = Convert(NewSlots(), TESSEVAR_CONVERT_PROGRAM, flags);
      other.join();
      for (const testing_support::ProgramResult* result : {&first, &second}) {
        if (result->exit_code != 0) {
          EXPECT_FALSE(wait) << result->err;
          EXPECT_EQ(result->exit_code, 1);
          EXPECT_EQ(result->err, busy);
          ++refused;
        }
      }
      const Snapshot after = Visible(folder);
      EXPECT_TRUE(Holds(after, old_export) || Holds(after, new_export));
      EXPECT_EQ(Hidden(folder), std::vector<std::string>{});
      // Whichever run wrote liste.txt last, its frames are all there.
      if (after.at("liste.txt") == new_export.at("liste.txt")) {
        EXPECT_TRUE(Holds(after, new_export));
      } else {
        EXPECT_TRUE(Holds(after, old_export));
      }
    }
    if (wait) {
      EXPECT_EQ(refused, 0);
    }
    std::printf("%s: %d of 40 runs found the folder taken\n", wait ? "--wait" : "without --wait", refused);
  }
}

// Two, three and five converters started together into an export folder
// that does not exist yet, each making the folder slowly (the copy of the
// converter waits after each folder it makes, the export folder and its
// staging folder): every round ends with one run's whole export and the
// others refused, or with --wait every run's export in turn. No run removes
// the folder under another.
class RaceIntoAMissingFolder : public TransactionTest,
                               public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(RaceIntoAMissingFolder, EndsWithOneWholeExport) {
  const auto [wait, runs] = GetParam();
  // Run i converts slot i + 1, so that each export has names of its own.
  std::vector<std::vector<std::string>> slots;
  std::vector<Snapshot> exports;
  for (int i = 0; i < runs; ++i) {
    slots.push_back({std::to_string(i + 1) + "=" + walk.string()});
    exports.push_back(ExportOf(slots.back()));
  }
  const std::string busy = "tessevar-convert: another run is writing into \"" + folder.string() +
                           "\"; nothing was written.\n";
  // Each run's list of its own slot alone, so that the folder shows whose
  // list came last.
  std::vector<std::string> flags = {"--only-given"};
  if (wait) flags.push_back("--wait");
  // Long enough, without --wait, for every rival to meet the winner's lock
  // on a machine that is busy starting them.
  const CrashCopySetting slow("TESSEVAR_SLOW_FOLDER_MADE", wait ? "30" : "150");
  const std::filesystem::path gates = dir / "gates";
  const std::filesystem::path gate = gates / "open";
  const CrashCopySetting gated("TESSEVAR_START_GATE", gate.string());
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(gates);
    std::filesystem::create_directories(gates);
    std::vector<testing_support::ProgramResult> results(static_cast<std::size_t>(runs));
    std::vector<std::thread> started;
    for (int i = 0; i < runs; ++i)
      started.emplace_back([&, i] {
        results[static_cast<std::size_t>(i)] =
            Convert(slots[static_cast<std::size_t>(i)], TESSEVAR_CONVERT_CRASH_PROGRAM, flags);
      });
    // Every run at the gate (its mark beside it), then the gate opened.
    for (int i = 0; i < 2000 && testing_support::SortedFileNames(gates).size() < static_cast<std::size_t>(runs); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    testing_support::WriteBytes(gate, {});
    for (std::thread& t : started) t.join();
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    const Snapshot after = Visible(folder);
    EXPECT_EQ(Hidden(folder), std::vector<std::string>{});
    std::vector<int> winners;
    for (int i = 0; i < runs; ++i) {
      const testing_support::ProgramResult& result = results[static_cast<std::size_t>(i)];
      if (result.exit_code == 0) {
        winners.push_back(i);
      } else {
        EXPECT_FALSE(wait) << result.err;
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err, busy);
      }
    }
    if (!wait) {
      ASSERT_EQ(winners.size(), 1u);
      EXPECT_EQ(results[static_cast<std::size_t>(winners[0])].err, "");
      EXPECT_EQ(after, exports[static_cast<std::size_t>(winners[0])]);
      continue;
    }
    // One after another: every run's frame files are there, and the list
    // of one of them (the last).
    ASSERT_EQ(winners.size(), static_cast<std::size_t>(runs));
    Snapshot expected;
    for (int i = 0; i < runs; ++i)
      for (const auto& [name, bytes] : exports[static_cast<std::size_t>(i)])
        if (name != "liste.txt") expected[name] = bytes;
    ASSERT_EQ(after.count("liste.txt"), 1u);
    bool one_list = false;
    for (int i = 0; i < runs; ++i)
      one_list |= after.at("liste.txt") == exports[static_cast<std::size_t>(i)].at("liste.txt");
    EXPECT_TRUE(one_list);
    expected["liste.txt"] = after.at("liste.txt");
    EXPECT_EQ(after, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, RaceIntoAMissingFolder,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(2, 3, 5)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& info) {
                           return std::to_string(std::get<1>(info.param)) +
                                  (std::get<0>(info.param) ? "Waiting" : "Refused");
                         });

// A run that made the export folder and fails leaves it, empty; a run that
// waits with --wait meanwhile then converts into it.
TEST_F(TransactionTest, AWinnerThatFailsLeavesTheFolderToTheRunThatWaits) {
  const Snapshot new_export = ExportOf(NewSlots());
  std::filesystem::remove_all(folder);
  const std::filesystem::path failing = GifFailingAtItsFirstFrame(work / "no_table.gif");
  const testing_support::ProgramResult alone = Convert({"walk=" + walk.string(), "run=" + failing.string()});
  EXPECT_EQ(alone.exit_code, 1);
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(testing_support::SortedFileNames(folder), std::vector<std::string>{});

  std::filesystem::remove_all(folder);
  testing_support::ProgramResult winner;
  {
    // The winner holds the lock for a while once its staging folder is made.
    const CrashCopySetting slow("TESSEVAR_SLOW_FOLDER_MADE", "150");
    std::thread first([&] {
      winner = Convert({"walk=" + walk.string(), "run=" + failing.string()},
                       TESSEVAR_CONVERT_CRASH_PROGRAM, {"--wait"});
    });
    for (int i = 0; i < 1000 && (!std::filesystem::is_directory(folder) || Hidden(folder).empty()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(Hidden(folder).size(), 1u);
    const testing_support::ProgramResult waiter = Convert(NewSlots(), TESSEVAR_CONVERT_PROGRAM, {"--wait"});
    first.join();
    EXPECT_EQ(waiter.exit_code, 0) << waiter.err;
  }
  EXPECT_EQ(winner.exit_code, 1);
  EXPECT_NE(winner.err.find("tessevar-convert: nothing in \"" + folder.string() + "\" was changed\n"),
            std::string::npos)
      << winner.err;
  EXPECT_EQ(Visible(folder), new_export);
  EXPECT_EQ(Hidden(folder), std::vector<std::string>{});
}

// The folder a run waits to lock is moved aside and another made at its
// path meanwhile: once it has the lock, the run finds that the path names
// another folder, and waits for that folder's lock before it writes.
TEST_F(TransactionTest, ARunLocksTheFolderThePathNamesOnceItHasTheLock) {
  const Snapshot new_export = ExportOf(NewSlots());
  const std::filesystem::path aside = dir / "Export-aside";
  std::filesystem::create_directories(folder);
  std::optional<platform::FolderLock> held = platform::FolderLock::Take(folder, false);
  ASSERT_TRUE(held);
  testing_support::ProgramResult waiter;
  std::thread run([&] { waiter = Convert(NewSlots(), TESSEVAR_CONVERT_PROGRAM, {"--wait"}); });
  ASSERT_TRUE(SomebodyWaitsForTheLockOf(folder));
  std::filesystem::rename(folder, aside);
  std::filesystem::create_directories(folder);
  std::optional<platform::FolderLock> held_new = platform::FolderLock::Take(folder, false);
  ASSERT_TRUE(held_new);
  held.reset();
  // The run now waits for the new folder's lock, and has written nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(testing_support::SortedFileNames(folder), std::vector<std::string>{});
  EXPECT_EQ(testing_support::SortedFileNames(aside), std::vector<std::string>{});
  held_new.reset();
  run.join();
  EXPECT_EQ(waiter.exit_code, 0) << waiter.err;
  EXPECT_EQ(Visible(folder), new_export);
  EXPECT_EQ(Hidden(folder), std::vector<std::string>{});
  EXPECT_EQ(testing_support::SortedFileNames(aside), std::vector<std::string>{});
}

// Links at the names the converter writes: replaced by its own files, and
// every file outside the folder keeps its bytes; nothing is made outside.
TEST_F(TransactionTest, LinksAtTheNamesAreReplacedNotWrittenThrough) {
  const Snapshot new_export = ExportOf(NewSlots());
  std::filesystem::create_directories(folder);
  const std::filesystem::path notes = dir / "notes.txt";
  const std::filesystem::path list = dir / "list.txt";
  const std::filesystem::path fresh = dir / "new.txt";
  const Bytes notes_bytes = {'n', 'o', 't', 'e', 's'};
  const Bytes list_bytes = {'l', 'i', 's', 't'};
  testing_support::WriteBytes(notes, notes_bytes);
  testing_support::WriteBytes(list, list_bytes);
  std::filesystem::create_symlink(notes, folder / "0_0.bmp");
  std::filesystem::create_symlink(fresh, folder / "0_1.bmp");
  std::filesystem::create_hard_link(list, folder / "liste.txt");
  const testing_support::ProgramResult result = Convert(NewSlots());
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(Visible(folder), new_export);
  for (const char* name : {"0_0.bmp", "0_1.bmp", "liste.txt"})
    EXPECT_FALSE(std::filesystem::is_symlink(folder / name)) << name;
  EXPECT_EQ(testing_support::ReadBytes(notes), notes_bytes);
  EXPECT_EQ(testing_support::ReadBytes(list), list_bytes);
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

// One action converted again with --keep-others (the default): liste.txt
// keeps the other slot's records in slot order, and --clean removes only
// leftovers of the given slot's groups. With --only-given, liste.txt lists
// the given slot alone.
TEST_F(TransactionTest, KeepOthersConvertsOneActionWithoutLosingTheRest) {
  // walk and run from the older GIFs, then run again from the new one.
  const Snapshot full = ExportOf(OldSlots());
  const Snapshot expected_run = ExportOf({"run=" + run.string()});
  Restore(folder, full);
  const testing_support::ProgramResult result =
      Convert({"run=" + run.string()}, TESSEVAR_CONVERT_PROGRAM, {"--keep-others", "--clean"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const Snapshot after = Visible(folder);

  // The new list: walk's old records, then run's new ones.
  const std::string old_list(full.at("liste.txt").begin(), full.at("liste.txt").end());
  const std::string walk_records = old_list.substr(0, old_list.find("\r\n5:0\r\n") + 2);
  const std::string new_list = walk_records + std::string(expected_run.at("liste.txt").begin(),
                                                          expected_run.at("liste.txt").end());
  EXPECT_EQ(std::string(after.at("liste.txt").begin(), after.at("liste.txt").end()), new_list);
  for (const auto& [name, bytes] : full)
    if (name != "liste.txt" && std::stoi(name) < 5) {
      EXPECT_EQ(after.at(name), bytes) << name;
    }
  for (const auto& [name, bytes] : expected_run)
    if (name != "liste.txt") {
      EXPECT_EQ(after.at(name), bytes) << name;
    }
  // run's old third frames (5_2.bmp, ...) were leftovers of the given slot.
  EXPECT_EQ(after.count("5_2.bmp"), 0u);
  EXPECT_EQ(after.count("0_2.bmp"), 1u);

  // It is the default; with --only-given the list is the given slot's alone.
  Restore(folder, full);
  ASSERT_EQ(Convert({"run=" + run.string()}, TESSEVAR_CONVERT_PROGRAM, {"--clean"}).exit_code, 0);
  EXPECT_EQ(Visible(folder), after);
  Restore(folder, full);
  ASSERT_EQ(Convert({"run=" + run.string()}, TESSEVAR_CONVERT_PROGRAM, {"--only-given"}).exit_code, 0);
  EXPECT_EQ(Visible(folder).at("liste.txt"), expected_run.at("liste.txt"));
}

// An export folder whose own path fits the system's limit of a path
// (PATH_MAX, 4096 with the NUL) while the paths inside it do not (its
// staging folder's files, the temporary files, a contact sheet): every run
// goes there as in a short folder, file for file and byte for byte, and the
// user's files in it stay. The long folder is read through its handle
// (support/deep_folder.h), by the test's own calls.
class LongExportFolder : public TransactionTest, public ::testing::WithParamInterface<std::size_t> {
 protected:
  // The same run into the short folder (`folder`) and the long one; "@" at
  // the start of an argument stands for the folder run into.
  testing_support::ProgramResult ConvertInto(const std::filesystem::path& into, std::vector<std::string> arguments,
                                             const std::filesystem::path& program = TESSEVAR_CONVERT_PROGRAM) {
    for (std::string& argument : arguments)
      if (argument.starts_with("@")) argument = into.string() + argument.substr(1);
    arguments.insert(arguments.begin(), {program.string(), "-q", "-o", into.string()});
    testing_support::ProgramOptions options;
    options.timeout_seconds = 30;
    return testing_support::RunProgram(arguments, options);
  }

  static Snapshot VisibleIn(const std::filesystem::path& at) {
    Snapshot files;
    for (const auto& [name, bytes] : testing_support::FilesIn(at))
      if (name[0] != '.') files[name] = bytes;
    return files;
  }

  static std::vector<std::string> HiddenIn(const std::filesystem::path& at) {
    std::vector<std::string> names;
    for (const std::string& name : testing_support::NamesIn(at))
      if (name[0] == '.') names.push_back(name);
    return names;
  }
};

TEST_P(LongExportFolder, ConvertsAsAShortOneDoes) {
  const std::size_t length = GetParam();
  const testing_support::DeepFolder deep(dir.path(), length - std::string("/Export").size());
  const std::filesystem::path long_folder = deep.path() / "Export";
  ASSERT_EQ(long_folder.native().size(), length);
  // Past the limit: the staging folder's temporary files from 4,060
  // characters on, its frame files from 4,085 on.
  ASSERT_GE((long_folder / ".tessevar-staging-1/.tessevar-1-0.tmp").native().size(), std::size_t{PATH_MAX});
  const std::string in_long = "\"" + long_folder.string() + "\"";

  // The run into both folders, each ending as it should, and the two alike.
  auto both = [&](const std::string& what, const std::vector<std::string>& arguments) {
    SCOPED_TRACE(what);
    const testing_support::ProgramResult short_run = ConvertInto(folder, arguments);
    const testing_support::ProgramResult long_run = ConvertInto(long_folder, arguments);
    EXPECT_EQ(short_run.exit_code, 0) << short_run.err;
    EXPECT_EQ(long_run.exit_code, 0) << long_run.err;
    EXPECT_EQ(VisibleIn(long_folder), Visible(folder));
    EXPECT_EQ(HiddenIn(long_folder), std::vector<std::string>{});
    return long_run;
  };
  auto with = [](std::vector<std::string> slots, const std::vector<std::string>& flags) {
    slots.insert(slots.end(), flags.begin(), flags.end());
    return slots;
  };

  // The folder made by the run, then the user's own files put in beside the
  // export: a note, and a file named as a frame file that is none of ours.
  both("into a folder not made yet", OldSlots());
  const Bytes notes = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's'};
  const Bytes not_a_frame = {'m', 'i', 'n', 'e'};
  for (const std::filesystem::path& at : {folder, long_folder}) {
    testing_support::WriteIn(at, "notes.txt", notes);
    testing_support::WriteIn(at, "0_9.bmp", not_a_frame);
  }
  // One slot again, the other's records kept, and a contact sheet whose own
  // path is past the limit where the folder's is 4,085 characters.
  both("one slot again with a contact sheet", with({"walk=" + walk.string()}, {"--sheet", "@/sheet.html"}));
  EXPECT_GT(VisibleIn(long_folder)["sheet.html"].size(), 0u);

  // Killed after every fifth step of a run over the other export, and
  // settled by the next run.
  bool finished_told = false;
  bool discarded_told = false;
  for (int step = 1; step < 400; step += 5) {
    SCOPED_TRACE("killed after step " + std::to_string(step));
    const std::vector<std::string> slots = (step / 5) % 2 == 0 ? NewSlots() : OldSlots();
    testing_support::ProgramResult crashed;
    {
      const CrashCopySetting at("TESSEVAR_CRASH_AT", std::to_string(step));
      crashed = ConvertInto(long_folder, slots, TESSEVAR_CONVERT_CRASH_PROGRAM);
    }
    ASSERT_FALSE(crashed.timed_out);
    const testing_support::ProgramResult settled = both("the next run", slots);
    finished_told |= settled.err.find("finished the swap of an earlier run that was stopped in " + in_long) !=
                     std::string::npos;
    discarded_told |= settled.err.find("discarded the staged export of an earlier run that was stopped before "
                                       "its swap in " + in_long) != std::string::npos;
    if (crashed.exit_code == 0) break;  // the run went past its last step
  }
  EXPECT_TRUE(finished_told);
  EXPECT_TRUE(discarded_told);

  // --clean over the older export: its leftovers go, the user's files stay.
  both("the older export again", OldSlots());
  both("--clean", with(NewSlots(), {"--clean"}));
  EXPECT_EQ(VisibleIn(long_folder).count("0_2.bmp"), 0u);

  // The window's run, into the Export beside it.
  for (const std::filesystem::path& program_folder : {dir.path(), deep.path()}) {
    engine::FakeWindow window(program_folder / "tessevar");
    window.SetPath(1, old_walk);
    window.SetPath(2, old_run);
    EXPECT_NO_THROW(engine::Button1Click(window));
  }
  EXPECT_EQ(VisibleIn(long_folder), Visible(folder));
  EXPECT_EQ(HiddenIn(long_folder), std::vector<std::string>{});

  const Snapshot after = VisibleIn(long_folder);
  EXPECT_EQ(after.at("notes.txt"), notes);
  EXPECT_EQ(after.at("0_9.bmp"), not_a_frame);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongExportFolder, ::testing::Values(std::size_t{4060}, std::size_t{4085}),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::to_string(info.param) + "Characters";
                         });

}  // namespace
}  // namespace reliability
