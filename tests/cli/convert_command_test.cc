// tessevar-convert run as a user runs it: a copy of the program in a folder
// of its own, started from another working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/expected_frames.h"
#include "platform/system.h"
#include "platform/version.h"
#include "support/animation_gif.h"
#include "support/antialiased_figure.h"
#include "support/run_program.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"

namespace {

using testing_support::MarkedFrame;
using testing_support::Picture;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

using Result = testing_support::ProgramResult;

// Takes the bytes over unchanged, with no line-end translation, so a comparison with "\r\n" in the
// expected text tests what is really on disk.
std::string ReadText(const std::filesystem::path& path) {
  const auto bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// GoogleTest builds a new fixture object for each TEST_F, so each test gets its own copy of the
// program, its own `work` folder and its own walk.gif. That keeps the default Export folder, which
// the program makes beside itself, from being shared between tests.
class ConvertCommandTest : public ::testing::Test {
 protected:
  // The member initializers have already run when this body starts, so `bin`, `work` and `program`
  // are set and only need creating on disk. walk.gif has 16 frames, which is two for each of the
  // eight direction blocks. Five of the blocks are written, hence the 10 frames per slot that the
  // tests count on.
  ConvertCommandTest() {
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(work);
    std::filesystem::copy_file(TESSEVAR_CONVERT_PROGRAM, program);
    // The default mode replaces the permissions, so the copy ends up readable, writable and
    // executable for its owner whatever the source file had.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    for (int i = 0; i < 16; ++i) frames.push_back(MarkedFrame(i));
    // Frame 8 opens the fifth block and so becomes the first file of each slot that converts
    // walk.gif. It differs from the marked frames on purpose: a black rectangle from column 1 up
    // to, not including, column 8 in a picture 40 wide, so cropping must give a width of 7.
    frames[8] = Picture(40, 12).Fill(1, 1, 8, 6, 0x000000).Fill(3, 2, 5, 4, testing_support::kGifGray);
    testing_support::WriteAnimation(work / "walk.gif", frames);
  }

  // Runs the program in `work`, or with stderr on a terminal of its own.
  Result Run(const std::vector<std::string>& arguments, bool stderr_on_terminal = false) {
    // The program's own path goes in front as argv[0]; the tests list only what a user would type
    // after it.
    std::vector<std::string> argv = {testing_support::Utf8(program)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    testing_support::ProgramOptions options;
    // Relative paths in the arguments resolve against `work`, while the default export folder lies
    // under `bin`. Keeping the two apart lets a test see which one the program used.
    options.working_folder = work;
    options.stderr_on_terminal = stderr_on_terminal;
    return testing_support::RunProgram(argv, options);
  }

  // The names come back sorted, so a test may compare them with a literal list without depending
  // on the order in which the file system lists them.
  std::vector<std::string> FileNames(const std::filesystem::path& folder) const {
    return testing_support::SortedFileNames(folder);
  }

  // Must stay declared before the paths below: members are initialized in declaration order and
  // the paths are built from `dir`.
  TempDir dir;
  std::filesystem::path bin = dir / "app" / "bin";
#ifdef _WIN32
  std::filesystem::path program = bin / "tessevar-convert.exe";
#else
  std::filesystem::path program = bin / "tessevar-convert";
#endif
  std::filesystem::path work = dir / "work";
  // The pictures behind walk.gif, kept so that tests can compute the expected file of a frame or
  // write shorter GIFs from the same pictures.
  std::vector<Picture> frames;
};

TEST_F(ConvertCommandTest, ConvertsIntoTheExportFolderBesideTheProgram) {
  const Result result = Run({"walk=walk.gif"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto export_folder = bin / "Export";
  // Two frames in each of groups 0 to 4, plus the listing. The list is in parentheses because the
  // macro would otherwise split it at the commas inside the braces.
  EXPECT_EQ(FileNames(export_folder),
            (std::vector<std::string>{"0_0.bmp", "0_1.bmp", "1_0.bmp", "1_1.bmp", "2_0.bmp", "2_1.bmp",
                                      "3_0.bmp", "3_1.bmp", "4_0.bmp", "4_1.bmp", "liste.txt"}));
  // Source frame of each written file, in file order. With blocks of two frames, groups 0 to 4
  // take blocks 4, 0, 5, 1 and 6. File 1_0 (k = 2) is therefore frame 0, and 4_1 (k = 9) is frame
  // 13. Frames 4 to 7, 14 and 15 belong to the blocks that are not written.
  const int sources[] = {8, 9, 0, 1, 10, 11, 2, 3, 12, 13};
  std::string liste;
  for (int k = 0; k < 10; ++k) {
    const std::string name = std::to_string(k / 2) + "_" + std::to_string(k % 2);
    // The second argument is true for a default run and false under --no-clamp, as the next test
    // passes it.
    EXPECT_EQ(ReadBytes(export_folder / (name + ".bmp")),
              engine::reference::ExpectedFile(frames[static_cast<std::size_t>(sources[k])], true))
        << name;
    // Marked frame i is expected to crop to i + 1 columns and frame 8 to 7. CenterX is half of
    // that, rounded down: 7 gives 3, frame 9 gives 10 / 2 = 5, frame 0 gives 1 / 2 = 0.
    const int width = k == 0 ? 7 : sources[k] + 1;
    liste += std::to_string(k / 2) + ":" + std::to_string(k % 2) + "\r\nCenterX:" + std::to_string(width / 2) +
             "\r\nCenterY:0\r\n";
  }
  EXPECT_EQ(ReadText(export_folder / "liste.txt"), liste);
  EXPECT_EQ(result.err, "slot 1 (walk): 10 frames, groups 0 to 4\n");
  EXPECT_EQ(result.out, "Converted 1 slot, 10 frames into \"" + export_folder.string() + "\"\n");
  // The default folder goes with the program, not with the folder the run was started from.
  EXPECT_FALSE(std::filesystem::exists(work / "Export"));
}

// Slot n owns the five groups from (n - 1) * 5 on. IdLe is slot 3 and starts at group 10, slot 13
// starts at group 60, so 10_0 is frame 8 and 64_1 is frame 13.
TEST_F(ConvertCommandTest, NumbersNamesOptionsAndTheGivenExportFolder) {
  // Action names in any letter case.
  const Result result = Run({"--no-clamp", "-q", "-o", "out/", "13=walk.gif", "IdLe=walk.gif"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // With -q the progress line of each slot is gone; the summary on standard output stays.
  EXPECT_EQ(result.err, "");
  // The slash typed after "out/" does not show up in the reported path.
  EXPECT_EQ(result.out, "Converted 2 slots, 20 frames into \"" + (work / "out").string() + "\"\n");
  EXPECT_EQ(ReadBytes(work / "out" / "10_0.bmp"), engine::reference::ExpectedFile(frames[8], false));
  EXPECT_EQ(ReadBytes(work / "out" / "64_1.bmp"), engine::reference::ExpectedFile(frames[13], false));
  // Twenty frame files and liste.txt.
  EXPECT_EQ(FileNames(work / "out").size(), 21u);
  EXPECT_FALSE(std::filesystem::exists(bin / "Export"));
}

// Arguments are spelled as UTF-8 bytes. A hex escape takes in as many hex digits as follow it, so
// these literals work only because the next letter is not one: the "h" after \x9B, the "s" after
// \xBD. Split the literal if a name changes to one with a letter from a to f there.
TEST_F(ConvertCommandTest, PathsWithCzechLettersInTheArgumentsAndTheMessage) {
  const std::filesystem::path folder = work / std::filesystem::path(u8"Běh");
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(work / "walk.gif", folder / std::filesystem::path(u8"chůze.gif"));
  // The expected message is built with the path class's own "/" operator, which joins with the
  // platform's separator, so the argument has to use the same one for the texts to match.
  const std::string separator(1, platform::kPathDelimiter);
  const Result result = Run({"-q", "-o", "V\xC3\xBDstup", "run=B\xC4\x9Bh" + separator + "ch\xC5\xAFze.gif"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::filesystem::path out = work / std::filesystem::path(u8"Výstup");
  // run is slot 2, whose first group is 5.
  EXPECT_EQ(ReadBytes(out / "5_0.bmp"), engine::reference::ExpectedFile(frames[8], true));
  EXPECT_EQ(result.out, "Converted 1 slot, 10 frames into \"" + testing_support::Utf8(out) + "\"\n");

  // A missing one is named in UTF-8, whatever the system's code page.
  const Result missing = Run({"-q", "-o", "out", "run=B\xC4\x9Bh" + separator + "\xC3\xBAtok.gif"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "tessevar-convert: slot 2 (run): Cannot open file \"" + testing_support::Utf8(folder / std::filesystem::path(u8"útok.gif")) +
                             "\". " + platform::SystemErrorText(testing_support::kFileNotFound) +
                             ".\ntessevar-convert: nothing in \"" + testing_support::Utf8(work / "out") +
                             "\" was changed\n");
}

#ifndef _WIN32
// Linux file names are bytes: a name in Latin-1 (from an old archive, say)
// is not UTF-8 and works like any other, as GIF, export folder and sheet.
TEST_F(ConvertCommandTest, FileNamesThatAreNotUtf8WorkLikeAnyOther) {
  // \xE9 opens a multi-byte sequence in UTF-8, and the "v" after it cannot continue one, so the
  // name as a whole is not valid UTF-8.
  const std::string gif = "ch\xE9val.gif";  // "cheval" with a Latin-1 e acute
  std::filesystem::copy_file(work / "walk.gif", work / gif);
  const Result result = Run({"--json", "-q", "-o", "v\xFDstup", "--sheet", "p\xE1ge.html", "walk=" + gif});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(ReadBytes(work / "v\xFDstup" / "0_0.bmp"), engine::reference::ExpectedFile(frames[8], true));
  // The link carries the raw byte percent-encoded, so it still leads to the folder on disk. A
  // replacement character here would point to a name that does not exist.
  EXPECT_NE(ReadText(work / "p\xE1ge.html").find("v%FDstup/4_1.bmp"), std::string::npos);
  // The report stays UTF-8 and says which paths it could not give exactly.
  const nlohmann::json report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["export_exact"], false);
  // \xEF\xBF\xBD is U+FFFD, the replacement character, standing where the byte \xFD was. Such a
  // path cannot be used to open the file, which is what export_exact false tells a reader of the
  // report.
  EXPECT_EQ(report["export"], testing_support::Utf8(work) + "/v\xEF\xBF\xBDstup");
  EXPECT_EQ(report["slots"][0]["gif_exact"], false);
  EXPECT_EQ(report["slots"][0]["gif"], testing_support::Utf8(work) + "/ch\xEF\xBF\xBDval.gif");
  EXPECT_EQ(report["slots"][0]["frames_written"], 10);

  // A missing one is named with its own bytes.
  const Result missing = Run({"-q", "-o", "out", "walk=\xFF.gif"});
  EXPECT_EQ(missing.exit_code, 1);
  // Standard error is plain bytes, not JSON, so nothing is replaced here: \xFF, which occurs in no
  // valid UTF-8 text, must come through as it is.
  EXPECT_EQ(missing.err, "tessevar-convert: slot 1 (walk): Cannot open file \"" + testing_support::Utf8(work) +
                             "/\xFF.gif\". " + platform::SystemErrorText(ENOENT) + ".\ntessevar-convert: nothing in \"" +
                             testing_support::Utf8(work) + "/out\" was changed\n");
}

// Windows has no pseudo-terminal to hand the program as its error stream.
TEST_F(ConvertCommandTest, OnATerminalProgressIsABarOverTheGroups) {
  // Slots 2 and 12 own groups 5 to 9 and 55 to 59. With numbers that far apart, a bar that
  // followed group numbers would be easy to tell from one that counts to 10.
  const Result result = Run({"-o", "out", "2=walk.gif", "12=walk.gif"}, true);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Redrawn in place after every group of the given slots, full at the end:
  // the bar counts the groups of the slots given, not group numbers.
  for (int done = 1; done <= 10; ++done)
    EXPECT_NE(result.err.find("] " + std::to_string(done) + "/10 groups"), std::string::npos) << done;
  // 65 would be the groups of all 13 slots, five each.
  EXPECT_EQ(result.err.find("/65"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("11/10"), std::string::npos) << result.err;
  // The bar is 40 cells wide, so 5 of 10 groups fill 20. The leading "\r" is what draws it over
  // the previous state on the same line.
  EXPECT_NE(result.err.find("\r[####################....................] 5/10 groups"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("\r[########################################] 10/10 groups"), std::string::npos)
      << result.err;
  // The bar takes the place of the progress lines; on a terminal they must not appear as well.
  EXPECT_EQ(result.err.find("slot 2"), std::string::npos);
  // rfind with position 0 can only match at the very start, so this is a "starts with" test that
  // does not search the rest of the text.
  EXPECT_EQ(result.out.rfind("Converted 2 slots, 20 frames", 0), 0u);
}

// A warning ends the bar's line and stands on a line of its own; the bar
// goes on below it.
TEST_F(ConvertCommandTest, OnATerminalWarningsInterruptTheBar) {
  // Twelve frames make blocks of 12 / 8 = 1, so eight frames are used and four are left after the
  // last block. That gives slot 2 a warning while slot 3 still has its five groups to go.
  testing_support::WriteAnimation(work / "twelve.gif", std::vector<Picture>(frames.begin(), frames.begin() + 12));
  const Result result = Run({"-o", "out", "2=twelve.gif", "3=walk.gif"}, true);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // The text stops before the line end, because the terminal may turn "\n" into "\r\n".
  const std::string warning = "tessevar-convert: slot 2 (run), \"" + testing_support::Utf8(work / "twelve.gif") +
                              "\": warning: 4 frames after the eighth direction block are not used (12 images, "
                              "blocks of 1)";
  // The position splits the output into what came before and after the warning, and the checks
  // below search from it in both directions.
  const std::size_t at = result.err.find(warning);
  ASSERT_NE(at, std::string::npos) << result.err;
  // Both line ends may arrive as CR LF through the terminal.
  EXPECT_NE(result.err.rfind("] 5/10 groups", at), std::string::npos);
  // Slot 2's five groups are done, and the bar's line must have been closed before the warning
  // starts. Otherwise the warning would stand behind the bar.
  EXPECT_TRUE(result.err[at - 1] == '\n') << result.err;
  // A fresh bar has to be drawn after the warning, not only have been there before it.
  EXPECT_NE(result.err.find("\r[", at + warning.size()), std::string::npos);
  EXPECT_NE(result.err.find("] 10/10 groups", at), std::string::npos);
}
#endif

// A run without a slot would only empty liste.txt: it is bad usage.
TEST_F(ConvertCommandTest, NoSlotIsBadUsageAndLeavesListeAlone) {
  std::filesystem::create_directories(dir / "e");
  // Three bytes that a conversion would not produce, so a rewritten listing cannot pass for the
  // untouched one.
  WriteBytes(dir / "e" / "liste.txt", {'0', ':', '0'});
  // No arguments at all, an export folder without a slot, and --check without a slot: an option
  // alone does not make a run valid.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"--export", (dir / "e").string()}, {"--check"}}) {
    const Result result = Run(arguments);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err.rfind("tessevar-convert: no slot given", 0), 0u) << result.err;
    // Here the usage text itself is printed, while the errors in
    // BadUsageExitsTwoAndConvertsNothing only point to --help.
    EXPECT_NE(result.err.find("Usage:"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(ReadBytes(dir / "e" / "liste.txt"), (std::vector<std::uint8_t>{'0', ':', '0'}));
  EXPECT_FALSE(std::filesystem::exists(bin / "Export"));
}

// The failure wording: the message with a full stop added after a letter.
// Every GIF is looked at before the first slot converts: none is, and no
// folder is made.
TEST_F(ConvertCommandTest, AMissingGifFailsWithExitOneAndWritesNothing) {
  // The missing GIF stands between two good ones, so this would catch a program that converts slot
  // 1 before it finds out about slot 3.
  const Result result = Run({"-o", "out", "walk=walk.gif", "3=missing.gif", "die2=walk.gif"});
  EXPECT_EQ(result.exit_code, 1);
  // The slot was given as 3, and the message adds its action name. The GIF's path appears only
  // inside the error text, which already names the file.
  EXPECT_EQ(result.err, "tessevar-convert: slot 3 (idle): Cannot open file \"" +
                            testing_support::Utf8(work / "missing.gif") + "\". " +
                            platform::SystemErrorText(testing_support::kFileNotFound) +
                            ".\ntessevar-convert: nothing in \"" + testing_support::Utf8(work / "out") +
                            "\" was changed\n");
  EXPECT_EQ(result.out, "");
  // Not even an empty export folder may remain, in keeping with the message that nothing was
  // changed.
  EXPECT_FALSE(std::filesystem::exists(work / "out"));
}

TEST_F(ConvertCommandTest, ADamagedGifFailsWithItsMessage) {
  // Thirteen bytes are the full length of a GIF header with its screen descriptor, so the wrong
  // third letter is the fault to be found and not a file cut short.
  WriteBytes(work / "bad.gif", {'G', 'I', 'X', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0});
  const Result result = Run({"-q", "-o", "out", "run=bad.gif"});
  EXPECT_EQ(result.exit_code, 1);
  // This message does not name the file, so the path is put after the slot, unlike the message for
  // a file that cannot be opened.
  EXPECT_EQ(result.err, "tessevar-convert: slot 2 (run), \"" + testing_support::Utf8(work / "bad.gif") +
                            "\": Invalid GIF signature.\ntessevar-convert: nothing in \"" +
                            testing_support::Utf8(work / "out") + "\" was changed\n");
}

TEST_F(ConvertCommandTest, BadUsageExitsTwoAndConvertsNothing) {
  // Each entry pairs the arguments with a piece of the message they must cause. Slot numbers run
  // from 1 to 13, so 0 and 14 are the nearest wrong ones. walk and 1 are the same slot, which
  // makes that pair a duplicate. The -o cases cover the separate, "=" and attached spellings,
  // which count as one option.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"jump=walk.gif"}, "unknown slot \"jump\""},
      {{"14=walk.gif"}, "unknown slot \"14\""},
      {{"0=walk.gif"}, "unknown slot \"0\""},
      {{"walk=walk.gif", "1=walk.gif"}, "slot 1 (walk) is given more than once"},
      {{"notes.gif"}, "\"notes.gif\" names no slot"},
      {{"wlak=walk.gif"}, "did you mean walk?"},
      {{"-o", "a", "-o", "b", "walk=walk.gif"}, "-o is given twice"},
      {{"-q", "--export=a", "-ob", "walk=walk.gif"}, "-o is given twice (as --export and -o)"},
      {{"--only-given", "--keep-others", "walk=walk.gif"}, "--only-given and --keep-others"},
      {{"--clean", "--clean-all", "walk=walk.gif"}, "--clean-all removes what --clean removes"},
      {{"--blocks", "odd", "walk=walk.gif"}, "--blocks takes even or found, not \"odd\""},
      {{"walk="}, "no GIF path given for slot \"walk\""},
      {{"--frobnicate", "walk=walk.gif"}, "--frobnicate"},
      {{"--check", "--sheet", "sheet.html", "walk=walk.gif"}, "--check writes none"},
      {{"--check", "--clean", "walk=walk.gif"}, "--check changes nothing"},
      {{"--watch", "--check", "walk=walk.gif"}, "--check writes nothing"},
      {{"--sheet", "", "walk=walk.gif"}, "the contact sheet's path is empty"},
      {{"-o"}, "-o needs a FOLDER after it"},
      {{"--frobnicate=1", "walk=walk.gif"}, "unknown option --frobnicate"},
  };
  for (const auto& [arguments, message] : cases) {
    // front() needs at least one argument, so an empty list cannot be added to the cases;
    // NoSlotIsBadUsageAndLeavesListeAlone covers it.
    SCOPED_TRACE(arguments.front());
    const Result result = Run(arguments);
    EXPECT_EQ(result.exit_code, 2);
    // One line in the program's words, then where to read more.
    EXPECT_EQ(result.err.rfind("tessevar-convert: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    // Comparing everything from the first line end on proves that the error is one line and that
    // nothing follows the hint.
    EXPECT_EQ(result.err.substr(result.err.find('\n')), "\nRun with --help for more information.\n") << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(std::filesystem::exists(bin / "Export"));
  }
}

// Twelve frames, a figure at the border in kept frames, seven frames: each
// slot's warnings follow its progress line; -q keeps them.
TEST_F(ConvertCommandTest, WarningsFollowTheirSlotsProgressLine) {
  // With blocks of one frame, groups 5 to 9 of slot 2 take frames 4, 0, 5, 1 and 6.
  std::vector<Picture> twelve(frames.begin(), frames.begin() + 12);
  // The rectangle starts in column 0 and so touches the left border. Frame 4 is the first one
  // written for slot 2, which is why the warning calls it 5:0, group 5, frame 0.
  twelve[4] = Picture(10, 4).Fill(0, 1, 3, 3, 0x000000);
  testing_support::WriteAnimation(work / "twelve.gif", twelve);
  testing_support::WriteAnimation(work / "seven.gif", std::vector<Picture>(frames.begin(), frames.begin() + 7));
  const std::string twelve_label = "tessevar-convert: slot 2 (run), \"" + testing_support::Utf8(work / "twelve.gif") + "\": warning: ";
  // The comparison is exact, so the order of the three warnings counts: the odd number of images,
  // the unused frames, the border.
  const std::string warnings =
      twelve_label + "12 images, not a multiple of 8: a direction block is probably short or long, so the "
                     "written groups may mix directions\n" +
      twelve_label + "4 frames after the eighth direction block are not used (12 images, blocks of 1)\n" +
      twelve_label + "the figure touches the border in 1 kept frame: probably cut off; frames 5:0\n";
  // run is given first, yet slot 1 is expected first in the output: slots convert by number, not
  // in the order of the arguments.
  const Result result = Run({"-o", "out", "run=twelve.gif", "walk=walk.gif"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "slot 1 (walk): 10 frames, groups 0 to 4\nslot 2 (run): 5 frames, groups 5 to 9\n" + warnings);
  // Ten frames of walk.gif and five of twelve.gif.
  EXPECT_EQ(result.out, "Converted 2 slots, 15 frames into \"" + testing_support::Utf8(work / "out") + "\"\n");

  const Result quiet = Run({"-q", "-o", "quiet", "run=twelve.gif"});
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.err, warnings);

  // A slot of seven frames would write nothing: it fails the run, before
  // any slot converts.
  const Result seven = Run({"-o", "seven", "run=twelve.gif", "eat=seven.gif"});
  EXPECT_EQ(seven.exit_code, 1);
  // 7 / 8 leaves blocks of no frames at all, hence a failure and not a warning.
  EXPECT_EQ(seven.err, "tessevar-convert: slot 4 (eat), \"" + testing_support::Utf8(work / "seven.gif") +
                           "\": only 7 frames, fewer than 8: nothing would be written for this slot\n"
                           "tessevar-convert: nothing in \"" + testing_support::Utf8(work / "seven") +
                           "\" was changed\n");
  EXPECT_FALSE(std::filesystem::exists(work / "seven"));
}

TEST_F(ConvertCommandTest, CheckWritesNothingAndPrintsTheReport) {
  testing_support::WriteAnimation(work / "seven.gif", std::vector<Picture>(frames.begin(), frames.begin() + 7));
  const Result result = Run({"--check", "-q", "walk=walk.gif", "Alert=seven.gif"});
  // The slot of seven frames would write nothing: --check fails it too.
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_FALSE(std::filesystem::exists(bin / "Export"));
  // `work` still holds only the two GIFs the test put there.
  EXPECT_EQ(FileNames(work), (std::vector<std::string>{"seven.gif", "walk.gif"}));
  const std::string walk = testing_support::Utf8(work / "walk.gif");
  const std::string seven = testing_support::Utf8(work / "seven.gif");
  // 16 frames in blocks of 2 give 10 written and none unused; the six frames of the other three
  // blocks do not count as unused. The failing slot gets a "failed:" line instead of a table row,
  // and the closing "Checked" line is absent.
  EXPECT_EQ(result.out,
            "slot  action  groups  frames block written unused empty edge damaged   halo  gif\n"
            "   1  walk    0-4         16     2      10      0     0    0       0      0  " + walk + "\n"
            "failed: slot 5 (alert): only 7 frames, fewer than 8: nothing would be written for this slot\n");
  EXPECT_EQ(result.err, "tessevar-convert: slot 5 (alert), \"" + seven +
                            "\": only 7 frames, fewer than 8: nothing would be written for this slot\n");
  const Result good = Run({"--check", "-q", "walk=walk.gif"});
  EXPECT_EQ(good.exit_code, 0) << good.err;
  // Finds the row that ends in the GIF's path, then compares all that follows it. The export
  // folder is named even though --check does not create it.
  EXPECT_EQ(good.out.substr(good.out.find('\n', good.out.find(walk)) + 1),
            "Checked 1 slot: 10 frames would be written into \"" + testing_support::Utf8(bin / "Export") + "\"\n");
}

// --check writes nothing, so it goes on past a failing slot and names every
// one; a normal run stops at the first.
TEST_F(ConvertCommandTest, CheckLooksAtEverySlotPastTheFailingOnes) {
  // Twelve bytes, one fewer than a GIF's header and screen descriptor take, and still reported as
  // a wrong signature.
  WriteBytes(work / "plain.txt", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
  const std::string plain = testing_support::Utf8(work / "plain.txt");
  const std::string missing = testing_support::Utf8(work / "missing.gif");
  // Slots 1, 5, 9 and 13: a good one before, and a good one after, the two that fail, each of
  // which fails in a different way.
  const std::vector<std::string> slots = {"walk=walk.gif", "alert=plain.txt", "9=missing.gif", "die2=walk.gif"};
  std::vector<std::string> arguments = {"--check", "-o", "out"};
  arguments.insert(arguments.end(), slots.begin(), slots.end());
  const Result result = Run(arguments);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_FALSE(std::filesystem::exists(work / "out"));
  // The line end and the padded number tie the match to the start of a table row, so the same name
  // inside a path does not count.
  EXPECT_NE(result.out.find("\n   1  walk "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\n  13  die2 "), std::string::npos) << result.out;
  const std::string cannot_open = "Cannot open file \"" + missing + "\". " +
                                  platform::SystemErrorText(testing_support::kFileNotFound) + ".";
  // Searched for as one string, so the two lines must stand next to each other and in slot order.
  EXPECT_NE(result.out.find("\nfailed: slot 5 (alert): Invalid GIF signature.\nfailed: slot 9 (die1): " +
                            cannot_open + "\n"),
            std::string::npos)
      << result.out;
  // Every GIF is looked at before the first slot converts.
  EXPECT_EQ(result.err, "tessevar-convert: slot 5 (alert), \"" + plain +
                            "\": Invalid GIF signature.\ntessevar-convert: slot 9 (die1): " + cannot_open +
                            "\nslot 1 (walk): 10 frames, groups 0 to 4\nslot 13 (die2): 10 frames, groups 60 to 64\n");

  // The same check again, now as JSON; the option goes in after --check.
  arguments.insert(arguments.begin() + 1, "--json");
  const nlohmann::json report = nlohmann::json::parse(Run(arguments).out);
  EXPECT_EQ(report["slots"].size(), 2u);
  // "failed" holds the first failure alone and without its GIF, "failures" holds each one with it.
  EXPECT_EQ(report["failed"], (nlohmann::json{{"slot", 5}, {"message", "Invalid GIF signature."}}));
  // nlohmann reads a braced list as an object when each element is a pair that starts with a
  // string, and as an array otherwise. So the inner lists become objects and the outer one an
  // array.
  EXPECT_EQ(report["failures"], (nlohmann::json{{{"slot", 5}, {"gif", plain}, {"message", "Invalid GIF signature."}},
                                                {{"slot", 9}, {"gif", missing}, {"message", cannot_open}}}));
  // Empty because --check tried each slot. In the conversion below, the two good slots are listed
  // here instead.
  EXPECT_EQ(report["not_reached"], nlohmann::json::array());
  EXPECT_EQ(report["liste_written"], false);

  // The conversion names both as well, and converts no slot.
  std::vector<std::string> converting = {"--json", "-q", "-o", "out"};
  converting.insert(converting.end(), slots.begin(), slots.end());
  const Result stopped = Run(converting);
  EXPECT_EQ(stopped.exit_code, 1);
  const nlohmann::json stopped_report = nlohmann::json::parse(stopped.out);
  EXPECT_EQ(stopped_report["failures"].size(), 2u);
  EXPECT_EQ(stopped_report["slots"].size(), 0u);
  EXPECT_EQ(stopped_report["not_reached"], (nlohmann::json{1, 13}));
  // 60_0.bmp would be the first file of slot 13, the good slot after the failures.
  EXPECT_FALSE(std::filesystem::exists(work / "out" / "60_0.bmp"));
  EXPECT_FALSE(std::filesystem::exists(work / "out" / "liste.txt"));
}

TEST_F(ConvertCommandTest, JsonReportWithAndWithoutCheck) {
  const Result result = Run({"--json", "-o", "out", "walk=walk.gif", "die2=walk.gif"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const nlohmann::json report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["export"], testing_support::Utf8(work / "out"));
  // "failed" is there on success too, with the value null, so a reader can test it without first
  // asking whether the key exists.
  EXPECT_TRUE(report["failed"].is_null());
  // An ASSERT, since the lines below index the second slot and must not run if it is missing.
  ASSERT_EQ(report["slots"].size(), 2u);
  EXPECT_EQ(report["slots"][1]["slot"], 13);
  EXPECT_EQ(report["slots"][1]["action"], "die2");
  EXPECT_EQ(report["slots"][1]["gif"], testing_support::Utf8(work / "walk.gif"));
  // (13 - 1) * 5 = 60.
  EXPECT_EQ(report["slots"][1]["first_group"], 60);
  // What the GIF holds, against the 10 that are written from it.
  EXPECT_EQ(report["slots"][1]["frames"], 16);
  EXPECT_EQ(report["slots"][1]["frames_written"], 10);
  EXPECT_TRUE(std::filesystem::exists(work / "out" / "64_1.bmp"));

  // A complete header for a 1 by 1 picture with no color table, then "!", which opens an
  // extension, with a label the decoder does not know. The signature is right here, so the failure
  // comes from reading the content.
  WriteBytes(work / "bad.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, '!', 0x77});
  const Result failed = Run({"--json", "--check", "-q", "walk=walk.gif", "6=bad.gif"});
  EXPECT_EQ(failed.exit_code, 1);
  const nlohmann::json failed_report = nlohmann::json::parse(failed.out);
  // The good slot is still reported beside the failing one.
  EXPECT_EQ(failed_report["slots"].size(), 1u);
  EXPECT_EQ(failed_report["failed"],
            nlohmann::json::parse(R"({"slot": 6, "message": "Unknown extension type."})"));
}

TEST_F(ConvertCommandTest, LeftoversOfEarlierRunsAreCountedAndCleanRemovesThemAfterTheRun) {
  const auto out = work / "out";
  // An earlier run of three slots, then one of slot 1 alone: by default
  // liste.txt keeps the others' records, so nothing is left over.
  ASSERT_EQ(Run({"-q", "-o", "out", "walk=walk.gif", "run=walk.gif", "13=walk.gif"}).exit_code, 0);
  // A file that is no frame file, put there to see that neither --clean nor --clean-all touches
  // it.
  WriteBytes(out / "keep.txt", {1});
  const Result result = Run({"-q", "-o", "out", "walk=walk.gif"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Shown in spite of -q. The 20 files are the ten each of slots 2 and 13.
  EXPECT_EQ(result.err, "tessevar-convert: kept the records of run, die2 (2 slots, 20 frame files) from the "
                        "earlier liste.txt; --only-given lists the given slots alone\n");
  // With --only-given their frame files are no longer listed; no line
  // proposes to remove them.
  const Result alone = Run({"-q", "--only-given", "-o", "out", "walk=walk.gif"});
  ASSERT_EQ(alone.exit_code, 0) << alone.err;
  EXPECT_EQ(alone.err, "tessevar-convert: warning: \"" + testing_support::Utf8(out) +
                           "\" holds 20 frame files of run, die2, not given to this run, that liste.txt does not "
                           "list; they stay (without --only-given, liste.txt keeps their records)\n");
  // --clean keeps them: they are no leftovers of the given slot's groups.
  const Result kept = Run({"--json", "-q", "--only-given", "--clean", "-o", "out", "walk=walk.gif"});
  ASSERT_EQ(kept.exit_code, 0) << kept.err;
  EXPECT_EQ(nlohmann::json::parse(kept.out)["leftovers"]["count"], 20);
  EXPECT_EQ(nlohmann::json::parse(kept.out)["clean"]["scope"], "given_slots");
  // Thirty frame files of three slots, liste.txt and keep.txt.
  EXPECT_EQ(FileNames(out).size(), 32u);

  const Result cleaned = Run({"--json", "-q", "--only-given", "--clean-all", "-o", "out", "walk=walk.gif"});
  ASSERT_EQ(cleaned.exit_code, 0) << cleaned.err;
  EXPECT_EQ(cleaned.err, "tessevar-convert: removed 20 leftover frame files from \"" + testing_support::Utf8(out) + "\"\n");
  const nlohmann::json report = nlohmann::json::parse(cleaned.out);
  // The leftovers are what is left once --clean has removed them: none.
  EXPECT_EQ(report["leftovers"]["count"], 0);
  EXPECT_EQ(report["leftovers"]["files"], nlohmann::json::array());
  EXPECT_EQ(report["clean"]["removed"].size(), 20u);
  // 5_0.bmp is the first file of slot 2, the lowest group that is not listed any more.
  EXPECT_EQ(report["clean"]["removed"][0], "5_0.bmp");
  EXPECT_EQ(report["clean"]["not_removed"], nlohmann::json::array());
  std::vector<std::string> names = FileNames(out);
  EXPECT_EQ(names.size(), 12u);  // slot 1's ten frames, liste.txt and the user's file
  EXPECT_EQ(std::count(names.begin(), names.end(), "keep.txt"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "5_0.bmp"), 0);

  // A folder that is not there yet has nothing to remove.
  const Result fresh = Run({"-q", "--clean", "-o", "new", "walk=walk.gif"});
  EXPECT_EQ(fresh.exit_code, 0);
  // The line appears even when the count is 0. With --clean it says "of the given slots' groups",
  // words the --clean-all message does not have.
  EXPECT_EQ(fresh.err, "tessevar-convert: removed 0 leftover frame files of the given slots' groups from \"" +
                           testing_support::Utf8(work / "new") + "\"\n");
}

TEST_F(ConvertCommandTest, SheetReferstoTheFramesRelativeToItself) {
  // The sheet's folder has to exist before the run; a missing one is refused, as the next test
  // shows.
  std::filesystem::create_directories(work / "sheets");
  const Result result = Run({"-q", "-o", "out", "--sheet", "sheets/walk.html", "walk=walk.gif"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string page = ReadText(work / "sheets" / "walk.html");
  for (int group = 0; group < 5; ++group)
    for (int n = 0; n < 2; ++n) {
      const std::string file = std::to_string(group) + "_" + std::to_string(n) + ".bmp";
      // The page lies in sheets/ and the frames in out/, so each link has to go up one folder
      // first.
      EXPECT_NE(page.find("src=\"../out/" + file + "\""), std::string::npos) << file;
    }
  EXPECT_NE(page.find("walk, group 4"), std::string::npos);

  EXPECT_NE(page.find("<meta name=\"generator\" content=\"tessevar-convert contact sheet\">"), std::string::npos);

  // The next run replaces a sheet of its own.
  testing_support::WriteAnimation(work / "walk.gif", std::vector<Picture>(frames.begin(), frames.begin() + 8));
  ASSERT_EQ(Run({"-q", "-o", "out", "--sheet", "sheets/walk.html", "walk=walk.gif"}).exit_code, 0);
  const std::string again = ReadText(work / "sheets" / "walk.html");
  EXPECT_NE(again.find("0_0.bmp"), std::string::npos);
  EXPECT_EQ(again.find("0_1.bmp"), std::string::npos);
  EXPECT_EQ(FileNames(work / "sheets"), std::vector<std::string>{"walk.html"}) << "no temporary file left";
}

// The sheet may go into the export folder on the run that creates it.
TEST_F(ConvertCommandTest, TheSheetMayGoIntoTheExportFolderTheRunCreates) {
  const Result result = Run({"-q", "-o", "fresh", "--sheet", "fresh/sheet.html", "walk=walk.gif"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string page = ReadText(work / "fresh" / "sheet.html");
  // Page and frames share a folder here, so the link is the bare file name.
  EXPECT_NE(page.find("src=\"0_0.bmp\""), std::string::npos);
  // Not any folder that is missing: only the export folder is created.
  const Result elsewhere = Run({"-q", "-o", "other", "--sheet", "missing/sheet.html", "walk=walk.gif"});
  // The refusal comes before any work: exit code 2, and the export folder "other" is not created
  // either.
  EXPECT_EQ(elsewhere.exit_code, 2);
  EXPECT_NE(elsewhere.err.find("does not exist"), std::string::npos) << elsewhere.err;
  EXPECT_FALSE(std::filesystem::exists(work / "other"));
}

// --json prints one object on every exit, a run that never started included.
TEST_F(ConvertCommandTest, JsonTellsAUsageErrorAndARefusalAsOneObject) {
  // `message_start` is compared with the beginning of the message only, so the rest of the wording
  // may change without touching these cases.
  struct Case {
    std::vector<std::string> arguments;
    const char* kind;
    const char* message_start;
  };
  // The last case is well-formed but names the export folder's own liste.txt as its GIF. That
  // counts as "refused" rather than "usage", with the same exit code 2.
  const Case cases[] = {
      {{"--json", "--bogus", "walk=walk.gif"}, "usage", "unknown option --bogus"},
      {{"--json"}, "usage", "no slot given"},
      {{"--json", "nine=walk.gif"}, "usage", "unknown slot \"nine\""},
      {{"--json", "--check", "--clean", "walk=walk.gif"}, "usage", "--clean removes files"},
      {{"--json", "-q", "-o", "out", "walk=out/liste.txt"}, "refused", "slot 1 (walk), \""},
  };
  for (const Case& c : cases) {
    const Result result = Run(c.arguments);
    EXPECT_EQ(result.exit_code, 2) << c.kind;
    nlohmann::json report;
    // parse() takes the whole output and throws if anything follows the first value, so this also
    // proves that nothing else was printed. The ASSERT keeps the checks below from reading an
    // empty report.
    ASSERT_NO_THROW(report = nlohmann::json::parse(result.out)) << result.out;
    // The number of the report's layout; a change to it has to be made here and in
    // MendHaloChangesTheFringeAloneAndSaysSo.
    EXPECT_EQ(report["format"], 3);
    EXPECT_EQ(report["error"]["kind"], c.kind);
    const std::string message = report["error"]["message"];
    EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << message;
    // The same words as on standard error.
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
  }
  EXPECT_FALSE(std::filesystem::exists(work / "out" / "liste.txt"));
}

// A failure outside any slot names no GIF.
TEST_F(ConvertCommandTest, AFailureOutsideASlotHasNoGif) {
  // liste.txt cannot be written where a folder has its name.
  std::filesystem::create_directories(work / "out" / "liste.txt");
  const Result result = Run({"--json", "-q", "-o", "out", "walk=walk.gif"});
  // Exit code 1, since the arguments are fine and it is the writing that fails.
  EXPECT_EQ(result.exit_code, 1) << result.err;
  const nlohmann::json report = nlohmann::json::parse(result.out);
  ASSERT_EQ(report["failures"].size(), 1u) << result.out;
  // Both keys are present with null, so a reader can treat this entry like those that belong to a
  // slot.
  EXPECT_TRUE(report["failures"][0]["slot"].is_null()) << result.out;
  EXPECT_TRUE(report["failures"][0]["gif"].is_null()) << result.out;
}

// --mend-halo changes the fringe pixels alone, as many as the report counts,
// and the report tells what was mended; without it the frame files are the
// default conversion's, whose halo the report counts as the same pixels.
TEST_F(ConvertCommandTest, MendHaloChangesTheFringeAloneAndSaysSo) {
  std::vector<testing_support::RenderedFigure> renders;
  // Eight figures make one frame per block, so five of them are written, as the files 0_0.bmp to
  // 4_0.bmp compared below.
  for (int k = 0; k < 8; ++k) renders.push_back(testing_support::RenderFigure(testing_support::Creature(1, k, 80)));
  WriteBytes(work / "wolf.gif", testing_support::FigureGif(renders));
  const Result plain = Run({"--json", "-q", "-o", "plain", "walk=wolf.gif"});
  const Result mended = Run({"--json", "-q", "--mend-halo", "-o", "mended", "walk=wolf.gif"});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  ASSERT_EQ(mended.exit_code, 0) << mended.err;
  const auto before = nlohmann::json::parse(plain.out);
  const auto after = nlohmann::json::parse(mended.out);
  EXPECT_EQ(before["format"], 3);
  EXPECT_EQ(before["mend_halo"], false);
  EXPECT_EQ(after["mend_halo"], true);
  const auto& b = before["slots"][0];
  const auto& a = after["slots"][0];
  // Without any halo the comparisons that follow would hold trivially, so the figures must produce
  // some.
  EXPECT_GT(b["halo_pixels"], 0);
  EXPECT_EQ(b["halo_mended"], 0);
  // halo_pixels counts what was found and halo_mended what was changed. Mending raises the second
  // from 0 to the full count and leaves the first as it was.
  EXPECT_EQ(a["halo_pixels"], b["halo_pixels"]);
  EXPECT_EQ(a["halo_mended"], a["halo_pixels"]);
  EXPECT_NE(mended.err.find("halo pixels in 5 kept frames: fringe blended with the background gray, mended"),
            std::string::npos)
      << mended.err;
  EXPECT_NE(plain.err.find("(--mend-halo mends it)"), std::string::npos) << plain.err;
  long long changed = 0;
  for (const std::string name : {"0_0.bmp", "1_0.bmp", "2_0.bmp", "3_0.bmp", "4_0.bmp"}) {
    // The same frame from both runs. Equal sizes are asserted first because the loop below uses
    // the offsets of one file to read the other.
    const auto x = ReadBytes(work / "plain" / name);
    const auto y = ReadBytes(work / "mended" / name);
    ASSERT_EQ(x.size(), y.size()) << name;
    // The header, and so the crop box's size, stays.
    EXPECT_TRUE(std::equal(x.begin(), x.begin() + 54, y.begin())) << name;
    // Goes through the rest in steps of four bytes and counts each step that differs once, however
    // many of its bytes changed. The condition i + 4 <= size keeps the last step inside the file.
    for (std::size_t i = 54; i + 4 <= x.size(); i += 4)
      if (!std::equal(x.begin() + static_cast<std::ptrdiff_t>(i), x.begin() + static_cast<std::ptrdiff_t>(i + 4),
                      y.begin() + static_cast<std::ptrdiff_t>(i)))
        ++changed;
  }
  EXPECT_GT(changed, 0);
  // An upper bound and not an equality: a mended pixel whose bytes come out the same is not
  // counted here. More changes than the report admits would mean that something besides the fringe
  // was altered.
  EXPECT_LE(changed, a["halo_mended"].get<long long>());
  // The centers must not move when the fringe is mended.
  EXPECT_EQ(ReadText(work / "plain" / "liste.txt"), ReadText(work / "mended" / "liste.txt"));
}

TEST_F(ConvertCommandTest, VersionAndHelp) {
  // Neither --version nor --help needs a slot, although a run without one is otherwise bad usage.
  const Result version = Run({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  // The program's own name and the version project(VERSION) gives.
  EXPECT_EQ(version.out, "tessevar-convert " + std::string(platform::kVersion) + "\n");
  const Result help = Run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  // One action name and one option stand for the two lists the help has to contain.
  EXPECT_NE(help.out.find("liedown"), std::string::npos);
  EXPECT_NE(help.out.find("--no-clamp"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(bin / "Export"));
}

}  // namespace
