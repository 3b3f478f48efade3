// Failing disks, locked files and GIFs that change under the run, through the
// engine with a window of plain values: the error the run raises (what the
// failure display would show) and what stays on disk.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "engine/conversion_run.h"
#include "engine/expected_frames.h"
#include "engine/fake_window.h"
#include "platform/errors.h"
#include "reliability/fault_fixture.h"
#include "support/file_size_limit.h"
#include "support/lock_holder.h"
#include "support/run_program.h"

namespace reliability {
namespace {

class EngineFaultTest : public FaultTest {
 protected:
  // The message of the error the run ends with; nullopt when it succeeds.
  std::optional<std::string> Convert() {
    try {
      engine::Button1Click(window);
    } catch (const platform::Exception& e) {
      // The window is given back after every failure.
      EXPECT_TRUE(window.convert_enabled);
      return e.Message();
    }
    return std::nullopt;
  }

  engine::FakeWindow window{bin / "tessevar"};
};

// The disk fills up when no file can grow past the limit: the run is one
// transaction, so every file keeps its older bytes, and neither a temporary
// file nor the staging folder is left. The window's message stays the fixed
// text.
TEST_F(EngineFaultTest, AFullDiskKeepsTheOlderFileWhole) {
  for (const FullDisk& c : FullDisks()) {
    SCOPED_TRACE(c.what);
    WriteEarlierRun();
    window.SetPath(1, c.gif);
    {
      testing_support::FileSizeLimit full_disk(c.limit);
      EXPECT_EQ(Convert(), "Stream write error");
    }
    ExpectUntouched();
    EXPECT_EQ(testing_support::SortedFileNames(export_folder).size(), static_cast<std::size_t>(kOutputCount));
  }
}

// Links at the names of the export set: the window's run replaces them with
// files of its own and leaves every file outside the folder as it was.
TEST_F(EngineFaultTest, LinksAtTheNamesAreReplacedNotWrittenThrough) {
  const std::filesystem::path notes = dir / "notes.txt";
  const std::filesystem::path list = dir / "list.txt";
  const std::filesystem::path fresh = dir / "new.txt";
  const Bytes notes_bytes = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's'};
  const Bytes list_bytes = {'m', 'y', ' ', 'l', 'i', 's', 't'};
  testing_support::WriteBytes(notes, notes_bytes);
  testing_support::WriteBytes(list, list_bytes);
  std::filesystem::remove(Output(0));
  std::filesystem::create_symlink(notes, Output(0));
  std::filesystem::remove(Output(1));
  std::filesystem::create_symlink(fresh, Output(1));
  std::filesystem::remove(Output(kListe));
  std::filesystem::create_hard_link(list, Output(kListe));
  window.SetPath(1, walk_gif);
  EXPECT_EQ(Convert(), std::nullopt);
  ExpectAllWritten();
  for (const int k : {0, 1, kListe}) EXPECT_FALSE(std::filesystem::is_symlink(Output(k))) << k;
  EXPECT_EQ(testing_support::ReadBytes(notes), notes_bytes);
  EXPECT_EQ(testing_support::ReadBytes(list), list_bytes);
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

// A killed run's temporary files are removed by the next run of the window;
// those of a process that still runs stay.
TEST_F(EngineFaultTest, TheNextRunRemovesAKilledRunsTemporaryFiles) {
  const std::string live = ".tessevar-1-0.tmp";  // init runs as long as the system does
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string stale = ".tessevar-" + std::to_string(child) + "-3.tmp";
  testing_support::WriteBytes(export_folder / stale, {'B', 'M'});
  testing_support::WriteBytes(export_folder / live, {'B', 'M'});
  window.SetPath(1, walk_gif);
  EXPECT_EQ(Convert(), std::nullopt);
  ExpectAllWritten();
  EXPECT_FALSE(std::filesystem::exists(export_folder / stale));
  EXPECT_TRUE(std::filesystem::exists(export_folder / live));
}

// Root is exempt from permission bits; it takes another user's id for as
// long as the object lives, the way a user without rights runs the program.
class WithoutRootsRights {
 public:
  WithoutRootsRights() {
    if (::geteuid() != 0) return;
    if (::setegid(testing_support::kNobody) != 0 || ::seteuid(testing_support::kNobody) != 0) {
      ::setegid(0);
      failed_ = true;
      return;
    }
    switched_ = true;
  }
  ~WithoutRootsRights() {
    if (!switched_) return;
    if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();  // the rest of the suite needs root back
  }
  bool failed() const { return failed_; }

 private:
  bool switched_ = false;
  bool failed_ = false;
};

TEST_F(EngineFaultTest, AnExportFolderInAReadOnlyFolderFailsAtTheFirstWrite) {
  MakeProgramFolderReadOnly();
  window.SetPath(1, walk_gif);
  std::optional<std::string> message;
  {
    WithoutRootsRights user;
    if (user.failed()) GTEST_SKIP() << "running as root and cannot take another user's id";
    message = Convert();
  }
  EXPECT_EQ(message, CannotCreate(Output(0), ENOENT));
  EXPECT_FALSE(std::filesystem::exists(export_folder));
}

// A frame file the user may not write is refused as ever, though the
// folder would let a rename replace it, and keeps its bytes.
TEST_F(EngineFaultTest, AFileTheUserMayNotWriteIsRefusedAndKeepsItsBytes) {
  using std::filesystem::perms;
  for (const auto& folder : {dir.path(), work})
    std::filesystem::permissions(folder, perms::owner_all | perms::group_read | perms::group_exec |
                                             perms::others_read | perms::others_exec);
  for (const auto& folder : {bin, export_folder}) std::filesystem::permissions(folder, perms::all);
  std::filesystem::permissions(Output(0), perms::owner_read | perms::group_read | perms::others_read);
  window.SetPath(1, walk_gif);
  std::optional<std::string> message;
  {
    WithoutRootsRights user;
    if (user.failed()) GTEST_SKIP() << "running as root and cannot take another user's id";
    message = Convert();
  }
  EXPECT_EQ(message, CannotCreate(Output(0), EACCES));
  ExpectUntouched();
  EXPECT_EQ(testing_support::SortedFileNames(export_folder).size(), static_cast<std::size_t>(kOutputCount));
}

// Another program holds one of the files open, locked or not (a viewer, a
// script): the run fails at that file's step and changes nothing; once the
// other program has closed the file the next run goes through.
TEST_F(EngineFaultTest, AFileHeldOpenFailsKeepsItsBytesAndTheNextRunGoesOn) {
  for (const HeldFile& held : HeldFiles(export_folder)) {
    SCOPED_TRACE(held.what);
    WriteEarlierRun();
    window.SetPath(1, walk_gif);
    {
      testing_support::LockHolder other(Output(held.output), held.hold);
      EXPECT_EQ(Convert(), CannotCreate(Output(held.output), EAGAIN));
    }
    ExpectUntouched();
    EXPECT_EQ(testing_support::SortedFileNames(export_folder).size(), static_cast<std::size_t>(kOutputCount));
    EXPECT_EQ(Convert(), std::nullopt);
    ExpectAllWritten();
  }
}

// Slot 2's GIF changes while slot 1 converts: the run learns of it only when
// it reaches slot 2, and stops there.
TEST_F(EngineFaultTest, AGifThatChangesBetweenTwoSlots) {
  const std::filesystem::path second = work / "second.gif";
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string message;
  };
  const Case cases[] = {
      {"vanished", [&] { std::filesystem::remove(second); }, CannotOpen(second, ENOENT)},
      {"truncated to nothing", [&] { std::filesystem::resize_file(second, 0); }, "Invalid GIF signature"},
      {"truncated in the screen descriptor", [&] { std::filesystem::resize_file(second, 9); },
       "Premature end of data"},
      {"truncated in the first image descriptor", [&] { std::filesystem::resize_file(second, 16); },
       "Premature end of data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteEarlierRun();
    std::filesystem::copy_file(walk_gif, second, std::filesystem::copy_options::overwrite_existing);
    window.SetPath(1, walk_gif);
    window.SetPath(2, second);
    bool changed = false;
    window.on_messages = [&](engine::FakeWindow&) {
      if (!changed) c.change();
      changed = true;
    };
    EXPECT_EQ(Convert(), c.message);
    // Slot 1 was converted, slot 2 not at all, and nothing of the run
    // reached the folder.
    ExpectUntouched();
    EXPECT_FALSE(std::filesystem::exists(export_folder / "5_0.bmp"));
    EXPECT_EQ(window.Log("color 2 yellow").size(), 1u);
    EXPECT_TRUE(window.Log("text 3").empty());
    window.log.clear();
  }
}

// Paths that name no readable file end the run with an error, never a
// hang: a fifo without a writer would block a plain open for ever.
TEST_F(EngineFaultTest, AGifPathThatIsNoFileIsAnErrorNotAHang) {
  for (const auto& [path, error] : NotAFileGifPaths()) {
    SCOPED_TRACE(path.filename().string());
    window.SetPath(1, path);
    EXPECT_EQ(Convert(), CannotOpen(path, error));
    ExpectUntouched();
  }
}

}  // namespace
}  // namespace reliability
