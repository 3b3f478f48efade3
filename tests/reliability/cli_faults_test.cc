// The same faults through tessevar-convert, started as a user starts it: what
// it prints (the message with a full stop added), its exit code, and what
// stays on disk. The file size limit and the other user's id are the child's
// alone.
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/expected_frames.h"
#include "reliability/fault_fixture.h"
#include "support/lock_holder.h"
#include "support/run_program.h"

namespace reliability {
namespace {

class CliFaultTest : public FaultTest {
 protected:
  CliFaultTest() {
    std::filesystem::copy_file(TESSEVAR_CONVERT_PROGRAM, program);
    using std::filesystem::perms;
    std::filesystem::permissions(program, perms::owner_all | perms::group_read | perms::group_exec |
                                              perms::others_read | perms::others_exec);
  }

  // Converts the GIF as slot 1 into the export folder beside the program.
  testing_support::ProgramResult Convert(const std::filesystem::path& gif,
                                         testing_support::ProgramOptions options = {}) {
    options.working_folder = work;
    options.timeout_seconds = 30;
    return testing_support::RunProgram({program.string(), "-q", "walk=" + gif.string()}, options);
  }

  // A failed conversion: exit code 1, the message on stderr, nothing on
  // stdout. The message names the slot and its GIF (once) when the failure
  // came while converting slot 1, and neither when it came with liste.txt.
  static void ExpectFailure(const testing_support::ProgramResult& result, const std::string& message,
                            const std::filesystem::path& slot_one_gif) {
    std::string where;
    if (!slot_one_gif.empty()) {
      std::string gif(1, '"');
      gif.append(slot_one_gif.string()).push_back('"');
      where = "slot 1 (walk)";
      if (message.find(gif) == std::string::npos) where.append(", ").append(gif);
      where.append(": ");
    }
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "tessevar-convert: " + where + message + ".\n");
    EXPECT_EQ(result.out, "");
  }

  std::filesystem::path program = bin / "tessevar-convert";
};

TEST_F(CliFaultTest, AFullDisk) {
  const Bytes large = engine::reference::ExpectedFile(large_frames[10], true);
  const Bytes liste = NewBytes(kListe);
  struct Case {
    const char* what;
    std::filesystem::path gif;
    std::uint64_t limit;
    int failed;
    Bytes failing_file;
  };
  const Case cases[] = {
      {"during a frame file", large_gif, kFullInsideLargeFrame, 4,
       Bytes(large.begin(), large.begin() + kFullInsideLargeFrame)},
      {"during liste.txt", walk_gif, kFullInsideListe, kListe,
       Bytes(liste.begin(), liste.begin() + kFullInsideListe)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteEarlierRun();
    testing_support::ProgramOptions options;
    options.file_size_limit = c.limit;
    ExpectFailure(Convert(c.gif, options), "Stream write error", c.failed == kListe ? std::filesystem::path() : c.gif);
    ExpectFailedAt(c.failed, c.failing_file);
  }
}

// Everything is converted, but the summary line cannot be written.
TEST_F(CliFaultTest, AFullStandardOutputIsAFailure) {
  testing_support::ProgramOptions options;
  options.stdout_file = "/dev/full";
  const testing_support::ProgramResult result = Convert(walk_gif, options);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "tessevar-convert: cannot write the summary to standard output\n");
  ExpectAllWritten();
}

TEST_F(CliFaultTest, AFileNamedExportFailsAtTheFirstWrite) {
  std::filesystem::remove_all(export_folder);
  testing_support::WriteBytes(export_folder, {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'l', 'd', 'e', 'r'});
  ExpectFailure(Convert(walk_gif), CannotCreate(export_folder / "0_0.bmp", ENOTDIR), walk_gif);
  EXPECT_EQ(testing_support::ReadBytes(export_folder).size(), 12u);
}

TEST_F(CliFaultTest, AnExportFolderInAReadOnlyFolderFailsAtTheFirstWrite) {
  MakeProgramFolderReadOnly();
  testing_support::ProgramOptions options;
  // Root writes into a read-only folder all the same: run as a user who
  // cannot.
  if (::geteuid() == 0) options.user = testing_support::kNobody;
  const testing_support::ProgramResult result = Convert(walk_gif, options);
  if (options.user && result.exit_code == 127 && result.err.empty())
    GTEST_SKIP() << "running as root and cannot start the program under another user's id";
  ExpectFailure(result, CannotCreate(Output(0), ENOENT), walk_gif);
  EXPECT_FALSE(std::filesystem::exists(export_folder));
}

TEST_F(CliFaultTest, AFileHeldOpenFailsKeepsItsBytesAndTheNextRunGoesOn) {
  for (const HeldFile& held : HeldFiles(export_folder)) {
    SCOPED_TRACE(held.what);
    WriteEarlierRun();
    {
      testing_support::LockHolder other(Output(held.output), held.hold);
      ExpectFailure(Convert(walk_gif), CannotCreate(Output(held.output), EAGAIN),
                    held.output == kListe ? std::filesystem::path() : walk_gif);
    }
    ExpectFailedAt(held.output, OldBytes(held.output));
    const testing_support::ProgramResult again = Convert(walk_gif);
    EXPECT_EQ(again.exit_code, 0) << again.err;
    ExpectAllWritten();
  }
}

// The program's own file is gone while it runs (removed, or replaced by an
// upgrade): there is no folder beside it to write into, and the run says so
// before it writes anything, rather than writing into /Export.
TEST_F(CliFaultTest, ADeletedProgramFileFailsBeforeAnythingIsWritten) {
  const bool root_export_before = std::filesystem::exists("/Export");
  testing_support::ProgramOptions options;
  options.delete_program_first = true;
  ExpectFailure(Convert(walk_gif, options),
                "The program's own file \"" + program.string() + "\" was deleted or replaced after the program started",
                std::filesystem::path());
  ExpectUntouched();
  EXPECT_EQ(std::filesystem::exists("/Export"), root_export_before);
}

TEST_F(CliFaultTest, AGifPathThatIsNoFileIsAnErrorNotAHang) {
  for (const auto& [path, error] : NotAFileGifPaths()) {
    SCOPED_TRACE(path.filename().string());
    ExpectFailure(Convert(path), CannotOpen(path, error), path);
    ExpectUntouched();
  }
}

}  // namespace
}  // namespace reliability
