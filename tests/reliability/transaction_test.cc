// tessevar-convert's run as one transaction: killed at every step at which a
// file changes, run twice at once into one folder, given links at the names
// of its files, and --keep-others after a full export. After each, the
// export folder holds one run's export whole (or the old frames and no
// liste.txt for a moment of the swap), never a mix and never a torn file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/conversion_run.h"
#include "engine/fake_window.h"
#include "support/animation_gif.h"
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

}  // namespace
}  // namespace reliability
