// tessevar-convert among the user's own files: every case asserts the bytes
// of every file in the working folder before and after the run, so that an
// option that writes or removes a file it was not asked for shows at once.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "formats/bitmap_file.h"
#include "support/animation_gif.h"
#include "support/gif_bombs.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using testing_support::MarkedFrame;
using testing_support::Picture;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
namespace fs = std::filesystem;

// Every entry under the folder, by its path relative to it: a file's bytes,
// a link's target (never followed), a folder as such.
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const fs::path& folder) {
  Snapshot snapshot;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    const std::string name = fs::relative(path, folder).generic_string();
    if (fs::is_symlink(it->symlink_status())) {
      snapshot[name] = "link to " + fs::read_symlink(path).generic_string();
      it.disable_recursion_pending();
    } else if (fs::is_directory(it->symlink_status())) {
      snapshot[name] = "folder";
    } else {
      const auto bytes = ReadBytes(path);
      snapshot[name] = std::string(bytes.begin(), bytes.end());
    }
  }
  return snapshot;
}

// Names whose entries differ between the two snapshots (gone, new or changed).
std::set<std::string> Changed(const Snapshot& before, const Snapshot& after) {
  std::set<std::string> changed;
  for (const auto& [name, content] : before) {
    const auto found = after.find(name);
    if (found == after.end() || found->second != content) changed.insert(name);
  }
  for (const auto& [name, content] : after)
    if (before.count(name) == 0) changed.insert(name);
  return changed;
}

class HostileCasesTest : public ::testing::Test {
 protected:
  HostileCasesTest() {
    fs::create_directories(bin);
    fs::create_directories(work);
    fs::copy_file(TESSEVAR_CONVERT_PROGRAM, program);
    fs::permissions(program, fs::perms::owner_all);
    std::vector<Picture> frames;
    for (int i = 0; i < 16; ++i) frames.push_back(MarkedFrame(i));
    testing_support::WriteAnimation(work / "walk.gif", frames);
    // A good export of three slots from an earlier day.
    EXPECT_EQ(Run({"-q", "-o", "out", "walk=walk.gif", "run=walk.gif", "die2=walk.gif"}).exit_code, 0);
  }

  testing_support::ProgramResult Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {testing_support::Utf8(program)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    testing_support::ProgramOptions options;
    options.working_folder = work;
    return testing_support::RunProgram(argv, options);
  }

  // A frame file as the program writes it, with other pixels.
  static std::vector<std::uint8_t> FrameLike() {
    std::vector<std::uint8_t> bytes(formats::kBitmapHeaderSize + 4, 0x11);
    const auto header = formats::BitmapFileHeader(1, 1);
    std::copy(header.begin(), header.end(), bytes.begin());
    return bytes;
  }

  testing_support::TempDir dir;
  fs::path bin = dir / "bin";
#ifdef _WIN32
  fs::path program = bin / "tessevar-convert.exe";
#else
  fs::path program = bin / "tessevar-convert";
#endif
  fs::path work = dir / "work";
};

struct SheetCase {
  const char* name;
  std::function<void(const fs::path& work)> setup;
  std::string sheet;
  const char* why;  // in the message
  bool posix_only = false;
};

// Each forbidden --sheet path: refused before the run with exit code 2,
// nothing written, not even a frame file.
TEST_F(HostileCasesTest, SheetAtAForbiddenPathIsRefusedAndNothingIsWritten) {
  const std::string mine = "<!DOCTYPE html><html><head><title>My notes</title></head><body>walk</body></html>";
  const SheetCase cases[] = {
      {"the input GIF", nullptr, "walk.gif", "is an input GIF of this run"},
      {"the input GIF by another path", nullptr, "out/../walk.gif", "is an input GIF of this run"},
      {"liste.txt", nullptr, "out/liste.txt", "is a file of the export folder"},
      {"an existing frame file", nullptr, "out/0_1.bmp", "is a file of the export folder"},
      {"a frame file this run may write", nullptr, "out/3_9.bmp", "is a file of the export folder"},
      {"a page of the user's", [&](const fs::path& w) { WriteBytes(w / "mine.html", {mine.begin(), mine.end()}); },
       "mine.html", "did not write"},
      {"a page naming the program in its body only",
       [&](const fs::path& w) {
         const std::string page = "<html><head></head><body>&lt;meta name=\"generator\" content=\"tessevar-convert "
                                  "contact sheet\"&gt; <meta name=\"generator\" content=\"tessevar-convert contact "
                                  "sheet\"></body></html>";
         WriteBytes(w / "about.html", {page.begin(), page.end()});
       },
       "about.html", "did not write"},
      {"a link to a page of the user's",
       [&](const fs::path& w) {
         WriteBytes(w / "mine.html", {mine.begin(), mine.end()});
         fs::create_symlink("mine.html", w / "link.html");
       },
       "link.html", "did not write", true},
      {"a link to the input GIF", [](const fs::path& w) { fs::create_symlink("walk.gif", w / "walk.html"); },
       "walk.html", "is an input GIF of this run", true},
      {"a link to liste.txt", [](const fs::path& w) { fs::create_symlink("out/liste.txt", w / "list.html"); },
       "list.html", "is a file of the export folder", true},
      {"a dangling link", [](const fs::path& w) { fs::create_symlink("gone.html", w / "gone-link.html"); },
       "gone-link.html", "did not write", true},
      {"a missing folder", nullptr, "nowhere/sheet.html", "does not exist"},
      {"a folder", [](const fs::path& w) { fs::create_directory(w / "sheet.html"); }, "sheet.html", "is a folder"},
  };
  for (const SheetCase& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    if (c.posix_only) continue;  // links need rights a Windows user seldom has
#endif
    if (c.setup) c.setup(work);
    const Snapshot before = Take(work);
    const auto result = Run({"-q", "-o", "out", "--sheet", c.sheet, "walk=walk.gif"});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.err.find(c.why), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("nothing was written"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(Changed(before, Take(work)), std::set<std::string>{});
  }
}

// A script of the user's where a watch's sheet would put its news file
// (sheet.watch.js beside sheet.html): the watch is refused before anything
// is written, and a plain run, which writes no news file, leaves it alone.
TEST_F(HostileCasesTest, AUsersFileAtTheNewsFilesPathIsNeverReplaced) {
  const std::string script = "// my own script\nconsole.log('walk');\n";
  WriteBytes(work / "sheet.watch.js", {script.begin(), script.end()});
  const Snapshot before = Take(work);
  const auto refused = Run({"-q", "--watch", "-o", "out", "--sheet", "sheet.html", "walk=walk.gif"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.err.find("the contact sheet's news file \"" + testing_support::Utf8(work / "sheet.watch.js") +
                             "\" is a file that tessevar-convert did not write (it replaces only a news file of its "
                             "own); nothing was written"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(Changed(before, Take(work)), std::set<std::string>{});
  ASSERT_EQ(Run({"-q", "-o", "out", "--sheet", "sheet.html", "walk=walk.gif"}).exit_code, 0);
  EXPECT_EQ(ReadBytes(work / "sheet.watch.js"), std::vector<std::uint8_t>(script.begin(), script.end()));
}

#ifndef _WIN32
// A link at the path to a sheet of ours: the link is replaced by the new
// sheet, and the file it pointed to keeps its bytes.
TEST_F(HostileCasesTest, ALinkToASheetOfOursIsReplacedNotWrittenThrough) {
  fs::create_directory(work / "old");
  ASSERT_EQ(Run({"-q", "-o", "out", "--sheet", "old/sheet.html", "walk=walk.gif"}).exit_code, 0);
  fs::create_symlink("old/sheet.html", work / "sheet.html");
  const auto old_sheet = ReadBytes(work / "old" / "sheet.html");
  const auto result = Run({"-q", "-o", "out", "--sheet", "sheet.html", "walk=walk.gif"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(work / "sheet.html")));
  EXPECT_EQ(ReadBytes(work / "old" / "sheet.html"), old_sheet);
  const auto page = ReadBytes(work / "sheet.html");
  EXPECT_NE(std::string(page.begin(), page.end()).find("src=\"out/4_1.bmp\""), std::string::npos);
}
#endif

// An input GIF the run would overwrite (liste.txt, or a frame file of a
// given slot's groups) is refused before anything is written.
TEST_F(HostileCasesTest, AnInputTheRunWouldOverwriteIsRefused) {
  // Removed first: MinGW's copy_file does not overwrite.
  fs::remove(work / "out" / "2_0.bmp");
  fs::copy_file(work / "walk.gif", work / "out" / "2_0.bmp");
  fs::copy_file(work / "walk.gif", work / "liste.gif");
  for (const std::vector<std::string>& slots :
       {std::vector<std::string>{"walk=walk.gif", "idle=out/2_0.bmp"}, {"walk=out/liste.txt"}}) {
    SCOPED_TRACE(slots.back());
    const Snapshot before = Take(work);
    std::vector<std::string> arguments = {"-q", "-o", "out"};
    arguments.insert(arguments.end(), slots.begin(), slots.end());
    const auto result = Run(arguments);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.err.find("the GIF is a file that this run may write"), std::string::npos) << result.err;
    EXPECT_EQ(Changed(before, Take(work)), std::set<std::string>{});
  }
  // --check writes nothing, so it may read such a GIF.
  EXPECT_EQ(Run({"-q", "--check", "-o", "out", "idle=out/2_0.bmp"}).exit_code, 0);
}

struct CleanCase {
  const char* name;
  std::function<void(const fs::path& out)> setup;
  std::vector<std::string> slots;
  int exit_code;
  std::set<std::string> kept;  // files of the earlier export that must stay as they were
  bool posix_only = false;
};

// --clean-all among foreign files. Slot 1 is converted again alone
// (--only-given); the earlier run's frame files of slots 2 and 13 are the
// leftovers. After a successful run
// exactly they are gone; what the run itself wrote is slot 1's files and
// liste.txt; everything else keeps its bytes. A failed run removes nothing.
TEST_F(HostileCasesTest, CleanRemovesOnlyLeftoversThisProgramWrote) {
  std::set<std::string> slot_one, leftovers;
  for (int g = 0; g < 5; ++g)
    for (int n = 0; n < 2; ++n) slot_one.insert("out/" + std::to_string(g) + "_" + std::to_string(n) + ".bmp");
  for (int g : {5, 6, 7, 8, 9, 60, 61, 62, 63, 64})
    for (int n = 0; n < 2; ++n) leftovers.insert("out/" + std::to_string(g) + "_" + std::to_string(n) + ".bmp");
  const std::vector<std::uint8_t> gif = ReadBytes(work / "walk.gif");
  std::vector<std::uint8_t> bmp24 = FrameLike();
  bmp24[28] = 24;
  const CleanCase cases[] = {
      {"names out of range or with leading zeros",
       [&](const fs::path& out) {
         for (const char* name : {"65_0.bmp", "01_2.bmp", "1_02.bmp", "2023_0815.bmp", "00_0.bmp"})
           WriteBytes(out / name, FrameLike());
       },
       {"walk=walk.gif"}, 0, {"out/65_0.bmp", "out/01_2.bmp", "out/1_02.bmp", "out/2023_0815.bmp", "out/00_0.bmp"}},
      {"a user's 24-bit picture named 9_9.bmp, a short file, a folder",
       [&](const fs::path& out) {
         WriteBytes(out / "9_9.bmp", bmp24);
         WriteBytes(out / "8_3.bmp", {'B', 'M'});
         fs::create_directory(out / "7_5.bmp");
         WriteBytes(out / "7_5.bmp" / "inside.txt", {1});
       },
       {"walk=walk.gif"}, 0, {"out/9_9.bmp", "out/8_3.bmp", "out/7_5.bmp", "out/7_5.bmp/inside.txt"}},
      {"a link named as a frame file",
       [&](const fs::path& out) {
         fs::create_directory(out.parent_path() / "elsewhere");
         WriteBytes(out.parent_path() / "elsewhere" / "8_8.bmp", FrameLike());
         fs::create_symlink("../elsewhere/8_8.bmp", out / "8_8.bmp");
       },
       {"walk=walk.gif"}, 0, {"out/8_8.bmp", "elsewhere/8_8.bmp"}, true},
      {"an input saved as 7_7.bmp",
       [&](const fs::path& out) { WriteBytes(out / "7_7.bmp", gif); },
       {"walk=out/7_7.bmp"}, 0, {"out/7_7.bmp"}},
      {"liste.txt as a folder",
       [&](const fs::path& out) {
         fs::remove(out / "liste.txt");
         fs::create_directory(out / "liste.txt");
       },
       {"walk=walk.gif"}, 1, {"out/liste.txt"}},
      {"a failing slot", nullptr, {"walk=walk.gif", "run=missing.gif"}, 1, {}},
  };
  for (const CleanCase& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    if (c.posix_only) continue;
#endif
    fs::remove_all(work / "out");
    fs::remove_all(work / "elsewhere");
    ASSERT_EQ(Run({"-q", "-o", "out", "walk=walk.gif", "run=walk.gif", "die2=walk.gif"}).exit_code, 0);
    if (c.setup) c.setup(work / "out");
    const Snapshot before = Take(work);
    // Every leftover, those of the slots not given too.
    std::vector<std::string> arguments = {"-q", "--only-given", "--clean-all", "-o", "out"};
    arguments.insert(arguments.end(), c.slots.begin(), c.slots.end());
    const auto result = Run(arguments);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    const Snapshot after = Take(work);
    const std::set<std::string> changed = Changed(before, after);
    for (const std::string& name : c.kept) EXPECT_EQ(changed.count(name), 0u) << name;
    if (c.exit_code == 0) {
      EXPECT_EQ(result.err, "tessevar-convert: removed 20 leftover frame files from \"" +
                                testing_support::Utf8(work / "out") + "\"\n");
      for (const std::string& name : leftovers) EXPECT_EQ(after.count(name), 0u) << name;
      for (const std::string& name : changed)
        EXPECT_TRUE(leftovers.count(name) || slot_one.count(name) || name == "out/liste.txt") << name;
    } else {
      EXPECT_EQ(result.err.find("removed"), std::string::npos) << result.err;
      // The failed run wrote some of slot 1's frame files, and removed nothing.
      for (const std::string& name : changed) {
        EXPECT_TRUE(slot_one.count(name)) << name;
        EXPECT_EQ(after.count(name), 1u) << name;
      }
    }
  }
}

// The leftover warning of a run without --clean counts by the same rule;
// those of slots not given are told apart, and no removal is proposed.
TEST_F(HostileCasesTest, TheLeftoverWarningCountsWhatCleanWouldRemove) {
  WriteBytes(work / "out" / "9_9.bmp", {'B', 'M', 0});
  WriteBytes(work / "out" / "01_2.bmp", FrameLike());
  const auto result = Run({"-q", "--only-given", "-o", "out", "walk=walk.gif"});
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "tessevar-convert: warning: \"" + testing_support::Utf8(work / "out") +
                            "\" holds 20 frame files of run, die2, not given to this run, that liste.txt does not "
                            "list; they stay (without --only-given, liste.txt keeps their records)\n");
}

#ifndef _WIN32
// AddressSanitizer and ThreadSanitizer reserve terabytes of shadow memory at
// start, which an address-space limit forbids.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif
#else
constexpr bool kUnderSanitizer = false;
#endif

// Frames larger than the memory the converter may have: the message is the
// allocation error the window shows, whatever asked for the memory, and
// nothing is written: the export folder the run made stays, empty.
TEST_F(HostileCasesTest, AFrameTooLargeForTheMemoryIsTheAllocationError) {
  if (kUnderSanitizer)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit in the address space this case allows";
  testing_support::GifBuilder gif;
  gif.Screen(16384, 16384).GlobalTable({testing_support::kGifGray, 0x000000, 0xFF0000, 0x00FF00});
  const testing_support::GifBytes codes =
      testing_support::SubBlocks(testing_support::ConstantRunCodes(std::uint64_t{16384} * 16384));
  for (int i = 0; i < 8; ++i)
    gif.Raw({0x2C, 0, 0, 0, 0, 0x00, 0x40, 0x00, 0x40, 0}).Raw({2}).Raw(codes);
  const fs::path huge = work / "huge.gif";
  const testing_support::GifBytes bytes = gif.Trailer().Bytes();
  WriteBytes(huge, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  const Snapshot before = Take(dir.path());
  testing_support::ProgramOptions options;
  options.working_folder = work;
  options.address_space_limit = std::uint64_t{256} << 20;
  const testing_support::ProgramResult result =
      testing_support::RunProgram({program.string(), "-q", "walk=" + huge.string()}, options);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err.rfind("tessevar-convert: slot 1 (walk), \"" + huge.string() +
                                 "\": Can't allocate the DIB handle.\n",
                             0),
            0u)
      << result.err;
  EXPECT_EQ(Changed(before, Take(dir.path())), std::set<std::string>{"bin/Export"});
  EXPECT_TRUE(fs::is_empty(bin / "Export"));
}

// GIFs of a few hundred bytes that declare gigabytes of images of one code
// each, under the same memory: they convert, each frame file holding the
// one pixel the data gives, and the damage is told.
TEST_F(HostileCasesTest, AGifThatDeclaresHugeImagesItDoesNotHoldCostsWhatItsDataHolds) {
  if (kUnderSanitizer)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit in the address space this case allows";
  struct BombCase {
    const char* name;
    testing_support::GifBytes bytes;
    int frame_files;
    std::vector<std::string> options;
  };
  const BombCase cases[] = {
      {"eight images of 16384 x 16384", testing_support::EightHugeImagesOfOneCode(), 5, {}},
      {"200 images of 4000 x 4000", testing_support::ManyLargeImagesOfOneCode(), 125, {}},
      {"200 images of 4000 x 4000, composed", testing_support::ManyLargeImagesOfOneCode(), 125, {"--compose"}},
      // Drawn over the screen as the GIF plays, image after image: the
      // screen costs the rows the images' data reaches.
      {"eight transparent images of 16384 x 16384, composed", testing_support::EightHugeTransparentImagesOfOneCode(),
       5, {"--compose"}},
  };
  for (const BombCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path bomb = work / "bomb.gif";
    WriteBytes(bomb, std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
    fs::remove_all(work / "bombed");
    testing_support::ProgramOptions options;
    options.working_folder = work;
    options.address_space_limit = std::uint64_t{256} << 20;
    std::vector<std::string> arguments = {program.string(), "-o", "bombed", "walk=" + bomb.string()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const testing_support::ProgramResult result = testing_support::RunProgram(arguments, options);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.err.find("kept frames are damaged (image data ends early"), std::string::npos) << result.err;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(work / "bombed")) {
      if (entry.path().extension() != ".bmp") continue;
      ++files;
      // 1 x 1: the decoded pixel, the light end of the clamp.
      std::vector<std::uint8_t> expected(formats::kBitmapHeaderSize + 4);
      const auto header = formats::BitmapFileHeader(1, 1);
      std::copy(header.begin(), header.end(), expected.begin());
      for (int k = 0; k < 3; ++k) expected[formats::kBitmapHeaderSize + k] = 0xF7;
      expected[formats::kBitmapHeaderSize + 3] = 0xFF;
      EXPECT_EQ(ReadBytes(entry.path()), expected) << entry.path();
    }
    EXPECT_EQ(files, c.frame_files);
  }
}
#endif

}  // namespace
