// The same faults through tessevar-convert, started as a user starts it: what
// it prints (the message as it is shown, with its full stop), its exit code, and what
// stays on disk. The file size limit and the other user's id are the child's
// alone.
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/expected_frames.h"
#include "platform/display_text.h"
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

  // Converts the GIF as slot 1 into the export folder beside the program;
  // liste.txt lists it alone (the earlier run's list is no frame list to
  // keep records of).
  testing_support::ProgramResult Convert(const std::filesystem::path& gif,
                                         testing_support::ProgramOptions options = {},
                                         const std::vector<std::string>& flags = {}) {
    options.working_folder = work;
    options.timeout_seconds = 30;
    std::vector<std::string> arguments = {program.string(), "-q", "--only-given"};
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    arguments.push_back("walk=" + gif.string());
    return testing_support::RunProgram(arguments, options);
  }

  // A failed conversion: exit code 1, the message on stderr, nothing on
  // stdout. The message names the slot and its GIF (once) when the failure
  // came while converting slot 1, and neither when it came with liste.txt.
  // `after`: the lines that follow it (that nothing was changed).
  static void ExpectFailure(const testing_support::ProgramResult& result, const std::string& message,
                            const std::filesystem::path& slot_one_gif, const std::string& after = "") {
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
    EXPECT_EQ(result.err, "tessevar-convert: " + where + platform::DisplayText(message) + "\n" + after);
    EXPECT_EQ(result.out, "");
  }

  // What a failed run of the transaction tells last.
  std::string NothingChanged() const {
    return "tessevar-convert: nothing in \"" + export_folder.string() + "\" was changed\n";
  }

  std::filesystem::path program = bin / "tessevar-convert";
};

// The run is one transaction: a full disk anywhere leaves the export folder
// as it was, the message names the file and the system's reason.
TEST_F(CliFaultTest, AFullDiskChangesNothing) {
  for (const FullDisk& c : FullDisks()) {
    SCOPED_TRACE(c.what);
    WriteEarlierRun();
    testing_support::ProgramOptions options;
    options.file_size_limit = c.limit;
    ExpectFailure(Convert(c.gif, options),
                  "\"" + Output(c.failed).string() + "\": Stream write error (" + SystemText(EFBIG) + ")",
                  c.failed == kListe ? std::filesystem::path() : c.gif, NothingChanged());
    ExpectUntouched();
    EXPECT_EQ(testing_support::SortedFileNames(export_folder).size(), static_cast<std::size_t>(kOutputCount));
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
  ExpectFailure(Convert(walk_gif),
                "cannot create the export folder \"" + export_folder.string() + "\": " + SystemText(ENOTDIR) +
                    "; nothing was written",
                std::filesystem::path());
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
  ExpectFailure(result,
                "cannot create the export folder \"" + export_folder.string() + "\": " + SystemText(EACCES) +
                    "; nothing was written",
                std::filesystem::path());
  EXPECT_FALSE(std::filesystem::exists(export_folder));
}

TEST_F(CliFaultTest, AFileHeldOpenFailsKeepsItsBytesAndTheNextRunGoesOn) {
  for (const HeldFile& held : HeldFiles(export_folder)) {
    SCOPED_TRACE(held.what);
    WriteEarlierRun();
    {
      testing_support::LockHolder other(Output(held.output), held.hold);
      // Found before the swap, so nothing has changed.
      ExpectFailure(Convert(walk_gif), CannotCreate(Output(held.output), EAGAIN), std::filesystem::path(),
                    NothingChanged());
    }
    ExpectUntouched();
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
    // The converter says what stands there instead of the system's text.
    const std::string what = error == EISDIR ? "a folder" : error == EPERM ? "a pipe" : "";
    const std::string message = what.empty() ? CannotOpen(path, error)
                                             : "Cannot open file \"" + path.string() + "\": it is " + what +
                                                   ", not a regular file";
    ExpectFailure(Convert(path), message, path, NothingChanged());
    ExpectUntouched();
  }
}

// --clean-all where one leftover may not be removed: in a folder with the sticky
// bit (as /tmp has it) only a file's owner may remove it. The one that stays
// is named with the system's text, the others still go, and the exit code
// says that not all is well.
TEST_F(CliFaultTest, ALeftoverThatCannotBeRemovedIsNamedAndTheOthersStillGo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to leave a file of another owner behind";
  using std::filesystem::perms;
  const perms readable = perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                         perms::others_exec;
  for (const auto& folder : {dir.path(), work, bin}) std::filesystem::permissions(folder, readable);
  // An earlier run of slots 1 and 2, owned by the user who runs the next one,
  // but for 5_0.bmp.
  std::filesystem::remove_all(export_folder);
  ASSERT_EQ(testing_support::RunProgram({program.string(), "-q", "walk=" + walk_gif.string(),
                                         "run=" + walk_gif.string()})
                .exit_code,
            0);
  std::filesystem::permissions(export_folder, perms::all | perms::sticky_bit);
  for (const auto& entry : std::filesystem::directory_iterator(export_folder)) {
    if (entry.path().filename() != "5_0.bmp") {
      ASSERT_EQ(::chown(entry.path().c_str(), testing_support::kNobody, testing_support::kNobody), 0);
    }
  }
  const Bytes kept = testing_support::ReadBytes(export_folder / "5_0.bmp");

  testing_support::ProgramOptions options;
  options.user = testing_support::kNobody;
  options.working_folder = work;
  const testing_support::ProgramResult result =
      testing_support::RunProgram({program.string(), "-q", "--only-given", "--clean-all", "walk=" + walk_gif.string()},
                                  options);
  if (result.exit_code == 127 && result.err.empty()) GTEST_SKIP() << "cannot start the program under another user's id";
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "tessevar-convert: removed 9 leftover frame files from \"" + export_folder.string() +
                            "\"\ntessevar-convert: cannot remove \"" + (export_folder / "5_0.bmp").string() +
                            "\": " + SystemText(EPERM) + "\n");
  EXPECT_EQ(result.out.rfind("Converted 1 slot, 10 frames", 0), 0u) << result.out;
  EXPECT_EQ(testing_support::ReadBytes(export_folder / "5_0.bmp"), kept);
  for (const char* gone : {"5_1.bmp", "6_0.bmp", "9_1.bmp"}) EXPECT_FALSE(std::filesystem::exists(export_folder / gone));
  ExpectAllWritten();
}

// The disk fills up while the contact sheet is written: the run fails and
// says which file and why, and that the export is in place; the sheet of
// the earlier run is whole and no temporary file is left.
TEST_F(CliFaultTest, ASheetThatCannotBeWrittenLeavesTheOldOneWhole) {
  const std::filesystem::path sheet = work / "sheet.html";
  ASSERT_EQ(testing_support::RunProgram({program.string(), "-q", "--sheet", sheet.string(), "walk=" + walk_gif.string()})
                .exit_code,
            0);
  const Bytes old_sheet = testing_support::ReadBytes(sheet);
  ASSERT_GT(old_sheet.size(), kFullInsideListe * 2);
  testing_support::ProgramOptions options;
  options.working_folder = work;
  options.file_size_limit = old_sheet.size() / 2;  // every frame file and liste.txt fit
  const testing_support::ProgramResult result = testing_support::RunProgram(
      {program.string(), "-q", "--sheet", sheet.string(), "walk=" + walk_gif.string(), "run=" + walk_gif.string()},
      options);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "tessevar-convert: the contact sheet was not written: \"" + sheet.string() +
                            "\": Stream write error (" + SystemText(EFBIG) +
                            "); the export itself is in place in \"" + export_folder.string() + "\"\n");
  EXPECT_EQ(testing_support::ReadBytes(sheet), old_sheet);
  EXPECT_EQ(testing_support::SortedFileNames(work), (std::vector<std::string>{"large.gif", "sheet.html", "walk.gif"}));
  // The new export is in place: both slots' groups.
  EXPECT_TRUE(std::filesystem::exists(export_folder / "9_0.bmp"));
}

// A run killed while it writes the sheet leaves its temporary file beside
// it; the next run that writes a sheet there removes it, and only it: a
// temporary name of a process that still runs, a link and a folder of the
// pattern, and the user's own files stay.
TEST_F(CliFaultTest, TheTemporaryFileOfASheetWriteThatWasKilledGoesWithTheNextSheet) {
  const std::filesystem::path sheet = work / "sheet.html";
  ASSERT_EQ(testing_support::RunProgram({program.string(), "-q", "--sheet", sheet.string(), "walk=" + walk_gif.string()})
                .exit_code,
            0);
  const Bytes old_sheet = testing_support::ReadBytes(sheet);
  testing_support::ProgramOptions options;
  options.working_folder = work;
  options.file_size_limit = old_sheet.size() / 2;
  options.file_size_limit_kills = true;
  const testing_support::ProgramResult killed = testing_support::RunProgram(
      {program.string(), "-q", "--sheet", sheet.string(), "walk=" + walk_gif.string(), "run=" + walk_gif.string()},
      options);
  ASSERT_EQ(killed.exit_code, -1);  // ended by the signal
  std::vector<std::string> left;
  for (const std::string& name : testing_support::SortedFileNames(work))
    if (name.rfind(".tessevar-", 0) == 0) left.push_back(name);
  ASSERT_EQ(left.size(), 1u);

  const std::string running = ".tessevar-" + std::to_string(::getpid()) + "-1.tmp";
  const Bytes mine = {'m', 'i', 'n', 'e'};
  testing_support::WriteBytes(work / running, mine);
  testing_support::WriteBytes(work / "notes.txt", mine);
  // The killed run's process id: no process runs under it any more.
  const std::string dead = left.front().substr(0, left.front().rfind('-'));
  std::filesystem::create_symlink("notes.txt", work / (dead + "-5.tmp"));
  std::filesystem::create_directory(work / (dead + "-6.tmp"));
  ASSERT_EQ(testing_support::RunProgram({program.string(), "-q", "--sheet", sheet.string(), "walk=" + walk_gif.string()})
                .exit_code,
            0);
  EXPECT_FALSE(std::filesystem::exists(work / left.front()));
  EXPECT_EQ(testing_support::ReadBytes(work / running), mine);
  EXPECT_EQ(testing_support::ReadBytes(work / "notes.txt"), mine);
  EXPECT_TRUE(std::filesystem::is_symlink(work / (dead + "-5.tmp")));
  EXPECT_TRUE(std::filesystem::is_directory(work / (dead + "-6.tmp")));
  const Bytes page = testing_support::ReadBytes(sheet);
  EXPECT_NE(std::string(page.begin(), page.end()).find("tessevar-convert contact sheet"), std::string::npos);
}

}  // namespace
}  // namespace reliability
