// tessevar-convert in an artist's working day: command lines against a
// folder that holds a full 13-slot export. Each case gives its exit status,
// the bytes of every file of the folder afterwards (as they were, or what
// changed) and its messages; no message may point to an option that removes
// the frame files of a slot the user did not name.
#include <gtest/gtest.h>

// GCC 12 takes "literal" + std::string for an overlapping copy (a false
// -Wrestrict warning that MinGW's optimiser gives here).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "engine/slot_table.h"
#include "platform/folder_lock.h"
#include "platform/system.h"
#include "support/animation_gif.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using testing_support::MarkedFrame;
using testing_support::Picture;
using testing_support::ReadBytes;
using testing_support::Utf8;
using testing_support::WriteBytes;
using Bytes = std::vector<std::uint8_t>;
using Snapshot = std::map<std::string, Bytes>;
using Result = testing_support::ProgramResult;
namespace fs = std::filesystem;

// Markers run upwards from first_marker, so no two frames of one call share a marker: Frames(8,
// 30) has the markers 30 to 37. A count of 0 gives an empty list.
std::vector<Picture> Frames(int count, int first_marker) {
  std::vector<Picture> frames;
  for (int i = 0; i < count; ++i) frames.push_back(MarkedFrame(first_marker + i));
  return frames;
}

// Takes the bytes over one for one, so "\r\n" stays two characters and searches for "5:0\r\n" work
// on a list read from disk.
std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The search goes on one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa". The test cases compare the result with 1 to catch a message that is
// missing as well as one that is said twice.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Each test gets a temporary folder of its own with a finished export in out, and keeps that
// export's bytes in memory so that Restore can put it back between runs. The program under test
// runs as a separate process; the tests see it only through its exit status, its output and the
// files it leaves.
class FullExportTest : public ::testing::Test {
 protected:
  // The order matters: the full export is taken into export_ before anything else may change out,
  // and the fixed walk is converted into a folder of its own, so only its list is learnt and out
  // stays as it was. The checks here are EXPECT because ASSERT returns from the function, which a
  // constructor does not allow.
  FullExportTest() {
    fs::create_directories(bin);
    fs::create_directories(creature);
    fs::create_directories(work / "fixed");
    // The tests run a copy inside the temporary folder, which lets a test open the way to the
    // program for another user by changing only folders that belong to it.
    fs::copy_file(TESSEVAR_CONVERT_PROGRAM, program);
    // Thirteen actions of sixteen frames, each with markers of its own, in
    // files named after them; the whole creature converted from its folder.
    for (int slot = 1; slot <= engine::kSlotCount; ++slot)
      testing_support::WriteAnimation(creature / (std::string(engine::kSlotNames[slot - 1]) + ".gif"),
                                      Frames(16, slot));
    const Result full = Run({"-q", "-o", "out", "creature"});
    EXPECT_EQ(full.exit_code, 0) << full.err;
    export_ = Take();
    // Sixteen frames in eight directions make two a direction, and five groups are written for
    // each slot: 13 x 5 x 2 = 130 frame files, and liste.txt.
    EXPECT_EQ(export_.size(), 131u);
    // The walk fixed: eight frames, so one frame a group where there were two.
    testing_support::WriteAnimation(work / "fixed" / "walk.gif", Frames(8, 30));
    const Result fixed = Run({"-q", "-o", "fresh", "fixed/walk.gif"});
    EXPECT_EQ(fixed.exit_code, 0) << fixed.err;
    // The list has to be read before the folder is removed; the frame files themselves are not
    // kept.
    fixed_list_ = Text(ReadBytes(work / "fresh" / "liste.txt"));
    fs::remove_all(work / "fresh");
    // The old list without walk's ten records, after the fixed walk's.
    const std::string old_list = Text(export_.at("liste.txt"));
    // Walk has the groups 0 to 4, so the first "5:0" record is where the second slot begins, and
    // everything from there on belongs to the other twelve. Later records such as "15:0" contain
    // the same text, but find stops at the first. Were the record missing, substr would throw
    // instead of giving a wrong list.
    merged_list_ = fixed_list_ + old_list.substr(old_list.find("5:0\r\n"));
  }

  // Relative paths in the arguments are resolved from work, which is why the command lines can say
  // "out" or "fixed/walk.gif". Without a user the program runs under the id of the test itself.
  Result Run(const std::vector<std::string>& arguments, std::optional<unsigned> user = std::nullopt) {
    std::vector<std::string> argv = {Utf8(program)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    testing_support::ProgramOptions options;
    options.working_folder = work;
    options.user = user;
    return testing_support::RunProgram(argv, options);
  }

  // Reads the folder as it is at the time of the call, so a snapshot to compare with must be taken
  // before the next run or Restore.
  Snapshot Take() const {
    Snapshot files;
    for (const std::string& name : testing_support::SortedFileNames(out)) files[name] = ReadBytes(out / name);
    return files;
  }

  // The folder is removed first so that files an earlier run added go as well; writing over the
  // old ones would leave them. It needs export_ filled, which the constructor has done by then.
  void Restore() const {
    fs::remove_all(out);
    fs::create_directories(out);
    for (const auto& [name, bytes] : export_) WriteBytes(out / name, bytes);
  }

  // The export with the fixed walk's frame files over walk's old ones.
  Snapshot WithFixedWalk(bool old_second_frames) const {
    // The new bytes of 0_0.bmp to 4_0.bmp come from out itself, so this must be called after the
    // run and before the next Restore. liste.txt is still the old one here; callers put in the
    // list they expect.
    Snapshot expected = export_;
    for (int group = 0; group < 5; ++group) {
      const std::string name = std::to_string(group) + "_0.bmp";
      expected[name] = ReadBytes(out / name);
      // The fixed walk has one frame a group, so it writes over the first frame files only. The
      // old 0_1.bmp to 4_1.bmp are the five leftovers that the messages count: they stay by
      // default and go with --clean.
      if (!old_second_frames) expected.erase(std::to_string(group) + "_1.bmp");
    }
    return expected;
  }

  // Messages give the full path in quotes, although the command lines name the folder just "out".
  std::string Folder() const { return "\"" + Utf8(out) + "\""; }
  std::string NothingChanged() const { return "tessevar-convert: nothing in " + Folder() + " was changed\n"; }

  // The members below are built from one another in the order they are declared: dir must come
  // before every path, bin before program, and work before creature and out. Being first, dir is
  // also destroyed last.
  testing_support::TempDir dir;
  fs::path bin = dir / "app" / "bin";
#ifdef _WIN32
  fs::path program = bin / "tessevar-convert.exe";
#else
  fs::path program = bin / "tessevar-convert";
#endif
  fs::path work = dir / "work";
  fs::path creature = work / "creature";
  fs::path out = work / "out";
  Snapshot export_;
  std::string fixed_list_;
  std::string merged_list_;
};

// The twelve slots besides walk, in slot order and with the separators the messages use; the
// expected texts contain it as it stands, so a reordering here breaks them.
const char* const kOthers = "run, idle, eat, alert, attack1, attack2, gethit, die1, idle2, fidget, liedown, die2";

// One command line and what it must leave behind. A nullptr for setup or expected makes an empty
// std::function, which the loop tests before it calls.
struct Case {
  const char* name;
  std::function<void()> setup;  // before the run, after the export is restored
  std::vector<std::string> arguments;
  // In the cases 1 goes with inputs or a folder the program cannot use, and 2 with a command line
  // it does not accept, a missing parent of -o included.
  int exit_code;
  // The folder afterwards; empty: as it was.
  std::function<Snapshot()> expected;
  // Parts that end in a line break also pin down that nothing follows on that line.
  std::vector<std::string> said;  // parts of standard error, each once
};

// Table-driven: the locals first build input files, the messages that several cases share and the
// functions that work out an expected folder; then each case runs against a freshly restored
// export. The expected folders are worked out after the run, since they take the new frame files
// from disk.
TEST_F(FullExportTest, EachCommandLineAgainstAFullExport) {
  const std::string walk_gif = Utf8(work / "fixed" / "walk.gif");
  WriteBytes(work / "empty.gif", {});
  WriteBytes(work / "picture.gif", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
  testing_support::WriteAnimation(work / "five.gif", Frames(5, 40));
  const std::string five = Utf8(work / "five.gif");
  const std::string own_leftovers = "tessevar-convert: warning: " + Folder() +
                                    " holds 5 frame files of the given slots' groups from earlier runs that "
                                    "liste.txt does not list (--clean removes them)\n";
  const std::string kept = "tessevar-convert: kept the records of " + std::string(kOthers) +
                           " (12 slots, 120 frame files) from the earlier liste.txt; --only-given lists the given "
                           "slots alone\n";
  // Left without an ending because that depends on the case: a hint about --only-given, a plain
  // line break after a foreign list, or no check of the ending at all.
  const std::string others_stay = "tessevar-convert: warning: " + Folder() + " holds 120 frame files of " + kOthers +
                                  ", not given to this run, that liste.txt does not list; they stay";
  // Gives back a function to be called after the run. The list and the flag are copied into it
  // because these parameters are gone by then; the fixture and the test's locals outlive it and
  // are held by reference.
  auto listed = [&](const std::string& list, bool second_frames) {
    return [&, list, second_frames] {
      Snapshot s = WithFixedWalk(second_frames);
      s["liste.txt"] = Bytes(list.begin(), list.end());
      return s;
    };
  };
  // The fixed walk's frame files and its list, nothing else.
  auto walk_alone = [&] {
    Snapshot s;
    // stoi reads the digits up to the underscore, so "12_3.bmp" gives group 12. liste.txt has no
    // leading digits and would make it throw, so the name is tested first. Of the 130 old frame
    // files 5 are written over, which leaves the 125 that --clean-all reports as removed.
    for (const auto& [name, bytes] : WithFixedWalk(false))
      if (name != "liste.txt" && std::stoi(name) < 5) s[name] = bytes;
    s["liste.txt"] = Bytes(fixed_list_.begin(), fixed_list_.end());
    return s;
  };
  // A walk whose direction 3 is a frame short and direction 4 a frame long.
  WriteBytes(work / "turning.gif",
             testing_support::AnimationGif(testing_support::TurningAnimation({6, 6, 6, 5, 7, 6, 6, 6})));
  // Directions 0 to 2 take images 0 to 17, so direction 3 has the five images 18 to 22 and
  // direction 4 the seven images 23 to 29. The 48 images split evenly into blocks of 6, where
  // direction 4's block is 24 to 29 and image 23 falls to direction 3.
  const std::string turning_walk = "tessevar-convert: slot 1 (walk), \"" + Utf8(work / "turning.gif") + "\": warning: ";
  // The export with walk converted again from `gif` as `options` convert it
  // (into a folder of its own first), the other slots' records kept.
  auto walk_again = [&](const std::string& gif, std::vector<std::string> options) {
    // The options under test come first and the fixed ones follow, so the reference is converted
    // with the same --blocks choice as the run it is compared with.
    options.insert(options.end(), {"-q", "-o", "alone", "walk=" + gif});
    return [&, options] {
      // Without this, files of an earlier case could remain in the folder and be taken for part of
      // the expected export.
      fs::remove_all(work / "alone");
      EXPECT_EQ(Run(options).exit_code, 0);
      Snapshot s;
      // Walk's old frame files are left out. None of them may survive as a leftover: with six or
      // more frames a group, the new walk writes over both old ones.
      for (const auto& [name, bytes] : export_)
        if (name == "liste.txt" || std::stoi(name) >= 5) s[name] = bytes;
      // This also copies the folder's liste.txt over the old one, and the list put together below
      // relies on that: at that point s holds walk's new records alone.
      for (const std::string& name : testing_support::SortedFileNames(work / "alone"))
        s[name] = ReadBytes(work / "alone" / name);
      const std::string old_list = Text(export_.at("liste.txt"));
      const std::string list = Text(s.at("liste.txt")) + old_list.substr(old_list.find("5:0\r\n"));
      s["liste.txt"] = Bytes(list.begin(), list.end());
      return s;
    };
  };
  // The fields are name, setup, arguments, exit status, expected folder and messages. Out is
  // restored for each case, but files made elsewhere in work remain, so a case that adds one needs
  // it removed in the loop.
  const Case cases[] = {
      {"one slot again, by default", nullptr, {"-q", "-o", "out", "fixed/walk.gif"}, 0, listed(merged_list_, true),
       {kept, own_leftovers}},
      {"one slot again, --only-given", nullptr, {"-q", "--only-given", "-o", "out", "walk=fixed/walk.gif"}, 0,
       [&] {
         // The old second frames stay on disk, but the list names the fixed walk alone, so both
         // the 5 leftovers of walk and the 120 files of the other slots are unlisted and reported.
         Snapshot s = WithFixedWalk(true);
         s["liste.txt"] = Bytes(fixed_list_.begin(), fixed_list_.end());
         return s;
       },
       {own_leftovers, others_stay + " (without --only-given, liste.txt keeps their records)\n"}},
      {"one slot again, --clean", nullptr, {"-q", "--clean", "-o", "out", "walk=fixed/walk.gif"}, 0,
       listed(merged_list_, false),
       {kept, "tessevar-convert: removed 5 leftover frame files of the given slots' groups from " + Folder() + "\n"}},
      {"one slot again, --only-given --clean", nullptr,
       {"-q", "--only-given", "--clean", "-o", "out", "walk=fixed/walk.gif"}, 0,
       [&] {
         // --clean reaches only the groups of the given slots: walk's five leftovers go, while the
         // other 120 files stay although the new list no longer names them.
         Snapshot s = WithFixedWalk(false);
         s["liste.txt"] = Bytes(fixed_list_.begin(), fixed_list_.end());
         return s;
       },
       {others_stay}},
      {"one slot again, --only-given --clean-all", nullptr,
       {"-q", "--only-given", "--clean-all", "-o", "out", "walk=fixed/walk.gif"}, 0, walk_alone,
       {"tessevar-convert: removed 125 leftover frame files from " + Folder() + "\n"}},
      {"a foreign liste.txt", [&] { WriteBytes(out / "liste.txt", {'n', 'o', 't', 'e', 's', '\r', '\n'}); },
       {"-q", "-o", "out", "walk=fixed/walk.gif"}, 0,
       [&] {
         // With no records to keep, the outcome on disk is the same as with --only-given; only the
         // messages tell the two apart.
         Snapshot s = WithFixedWalk(true);
         s["liste.txt"] = Bytes(fixed_list_.begin(), fixed_list_.end());
         return s;
       },
       {"tessevar-convert: \"" + Utf8(out / "liste.txt") +
            "\" was not a frame list this program wrote: none of its records were kept, and it was replaced\n",
        others_stay + "\n"}},
      {"one slot again, --check", nullptr, {"-q", "--check", "-o", "out", "walk=fixed/walk.gif"}, 0, nullptr,
       {"tessevar-convert: would keep the records of " + std::string(kOthers) +
        " (12 slots, 120 frame files) from the current liste.txt; --only-given would list the given slots alone\n"}},
      {"--check, a foreign liste.txt", [&] { WriteBytes(out / "liste.txt", {'n', 'o', 't', 'e', 's', '\r', '\n'}); },
       {"-q", "--check", "-o", "out", "walk=fixed/walk.gif"}, 0, nullptr,
       {"tessevar-convert: \"" + Utf8(out / "liste.txt") +
        "\" is not a frame list this program wrote: none of its records would be kept, and it would be replaced\n"}},
      {"a walk a direction short, the even split", nullptr, {"-q", "-o", "out", "walk=turning.gif"}, 0,
       walk_again("turning.gif", {}),
       {kept, turning_walk + "direction 3 looks 1 frame short and direction 4 1 frame long (images 18 to 22 and 23 "
                             "to 29): group 0 keeps 6 of direction 4's 7 frames (--blocks found converts each "
                             "direction from where it begins)\n"}},
      {"a walk a direction short, --blocks found", nullptr, {"-q", "--blocks", "found", "-o", "out", "walk=turning.gif"},
       0, walk_again("turning.gif", {"--blocks", "found"}),
       {kept, turning_walk + "direction 3 looks 1 frame short and direction 4 1 frame long (images 18 to 22 and 23 "
                             "to 29): converted from where each direction begins (--blocks found), so groups 0 to 4 "
                             "have 7, 6, 6, 6 and 6 frames\n"}},
      {"--blocks found, nothing found", nullptr, {"-q", "--blocks", "found", "-o", "out", "walk=fixed/walk.gif"}, 0,
       listed(merged_list_, true),
       {kept, own_leftovers,
        "tessevar-convert: slot 1 (walk), \"" + walk_gif + "\": warning: --blocks found converted the even split "
        "(blocks of 1): 8 images are too few to tell where the directions turn (23 at least)\n"}},
      {"a GIF of five images alone", nullptr, {"-q", "-o", "out", "walk=five.gif"}, 1, nullptr,
       {"tessevar-convert: slot 1 (walk), \"" + five +
            "\": only 5 frames, fewer than 8: nothing would be written for this slot\n" + NothingChanged()}},
      {"a GIF of five images among others", nullptr, {"-o", "out", "run=fixed/walk.gif", "walk=five.gif", "idle=creature/idle.gif"}, 1,
       nullptr,
       {"tessevar-convert: slot 1 (walk), \"" + five +
        "\": only 5 frames, fewer than 8: nothing would be written for this slot\n" + NothingChanged()}},
      {"two misspelt paths", nullptr, {"-q", "-o", "out", "walk=creature/wlak.gif", "idle=creature/idel.gif"}, 1,
       nullptr,
       {"tessevar-convert: slot 1 (walk): Cannot open file \"" + Utf8(creature / "wlak.gif") + "\".",
        "tessevar-convert: slot 3 (idle): Cannot open file \"" + Utf8(creature / "idel.gif") + "\".",
        NothingChanged()}},
      {"an empty file and a PNG", nullptr, {"-q", "-o", "out", "walk=empty.gif", "run=picture.gif"}, 1, nullptr,
       {"tessevar-convert: slot 1 (walk): Invalid GIF signature: \"" + Utf8(work / "empty.gif") + "\" is empty (0 bytes)\n",
        "tessevar-convert: slot 2 (run): Invalid GIF signature: \"" + Utf8(work / "picture.gif") + "\" is a PNG image.\n",
        NothingChanged()}},
      {"a folder at a GIF's place", nullptr, {"-q", "-o", "out", "walk=creature"}, 1, nullptr,
       {"tessevar-convert: slot 1 (walk): Cannot open file \"" + Utf8(creature) + "\": it is a folder, not a regular file.\n",
        NothingChanged()}},
      {"a misspelt slot", nullptr, {"-q", "-o", "out", "wlak=fixed/walk.gif"}, 2, nullptr,
       {"tessevar-convert: unknown slot \"wlak\" in \"wlak=fixed/walk.gif\": did you mean walk? (use 1 to 13 or an "
        "action name)\nRun with --help for more information.\n"}},
      {"-o given twice", nullptr, {"-q", "-o", "out", "-o", "other", "fixed/walk.gif"}, 2, nullptr,
       {"tessevar-convert: -o is given twice\nRun with --help for more information.\n"}},
      {"a missing parent of -o", nullptr, {"-q", "-o", "missing/deeper/out", "fixed/walk.gif"}, 2, nullptr,
       {"tessevar-convert: the export folder's parent \"" + Utf8(work / "missing" / "deeper") +
        "\" does not exist (the export folder itself is created, its parents are not); nothing was written\n"}},
      {"every GIF by its name", nullptr,
       {"-q", "-o", "out", "creature/walk.gif", "creature/run.gif", "creature/idle.gif", "creature/eat.gif",
        "creature/alert.gif", "creature/attack1.gif", "creature/attack2.gif", "creature/gethit.gif",
        "creature/die1.gif", "creature/idle2.gif", "creature/fidget.gif", "creature/liedown.gif",
        "creature/die2.gif"},
       0, [&] { return export_; }, {}},
      {"a GIF whose name names no slot", nullptr, {"-q", "-o", "out", "creature/walk.gif", "five.gif"}, 2, nullptr,
       {"tessevar-convert: \"five.gif\" names no slot: a GIF given without SLOT= is named after its slot"}},
      {"two GIFs for one slot", nullptr, {"-q", "-o", "out", "creature/walk.gif", "fixed/walk.gif"}, 2, nullptr,
       {"tessevar-convert: slot 1 (walk) is given more than once (\"creature/walk.gif\" and \"fixed/walk.gif\")\n"}},
      {"a folder with a GIF of another name", [&] { fs::copy_file(work / "five.gif", creature / "notes.gif"); },
       {"-q", "-o", "out", "creature"}, 0, [&] { return export_; },
       {"tessevar-convert: warning: skipped 1 GIF whose names name no slot: \"" + Utf8(creature / "notes.gif") +
        "\"\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restore();
    // Removes the GIF that the last case adds; for the others there is nothing to remove, which
    // fs::remove does not treat as an error.
    fs::remove(creature / "notes.gif");
    if (c.setup) c.setup();
    // Taken after setup, so that in the --check case with a foreign liste.txt the foreign file is
    // what must be left unchanged.
    const Snapshot before = Take();
    const Result result = Run(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    // Taken before expected is called, because that may start the program again.
    const Snapshot after = Take();
    if (c.expected) {
      const Snapshot expected = c.expected();
      // Equal sizes and every expected name present together mean the same set of files. Comparing
      // file by file lets a failure name the file instead of printing two whole exports.
      EXPECT_EQ(after.size(), expected.size());
      for (const auto& [name, bytes] : expected) {
        EXPECT_EQ(after.count(name), 1u) << name;
        // EXPECT does not stop the test, and at would throw for a file that is missing.
        if (after.count(name) > 0) {
          EXPECT_EQ(after.at(name), bytes) << name;
        }
      }
    } else {
      EXPECT_EQ(after, before);
    }
    for (const std::string& part : c.said) EXPECT_EQ(Count(result.err, part), 1u) << part << "\nin\n" << result.err;
    // No slot converted before a failure found in the inputs.
    if (c.exit_code != 0) {
      // The case with five images among others runs without -q, with a good GIF before the bad one
      // on its command line.
      EXPECT_EQ(result.err.find("frames, groups"), std::string::npos) << result.err;
    }
    // No hint removes the frames of a slot the user did not name.
    EXPECT_EQ(result.err.find("--clean-all"), std::string::npos) << result.err;
    // Looks from each "not given" to the end of its line only, since the message about the given
    // slots' own leftovers may well name --clean. On a last line without a break, substr simply
    // runs to the end of the text.
    for (std::size_t at = result.err.find("not given"); at != std::string::npos; at = result.err.find("not given", at + 1))
      EXPECT_EQ(result.err.substr(at, result.err.find('\n', at) - at).find("--clean"), std::string::npos) << result.err;
    // Creating even the first of the missing parents would show here.
    EXPECT_FALSE(fs::exists(work / "missing"));
  }
}

#ifndef _WIN32
// A FIFO at a GIF's place is named as such and read by nobody; --check of a
// folder the run may not write into fails as the run would.
TEST_F(FullExportTest, APipeAndAReadOnlyFolder) {
  // Opening a FIFO for reading normally blocks until someone writes, and nobody does here, so a
  // program that opened it that way would hang rather than fail the comparison.
  ASSERT_EQ(::mkfifo((work / "pipe.gif").c_str(), 0600), 0);
  Result result = Run({"-q", "-o", "out", "walk=pipe.gif"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "tessevar-convert: slot 1 (walk): Cannot open file \"" + Utf8(work / "pipe.gif") +
                            "\": it is a pipe, not a regular file.\n" + NothingChanged());
  EXPECT_EQ(Take(), export_);

  // Root writes into a read-only folder all the same: run as one who cannot.
  using fs::perms;
  // Another user must be able to pass through each folder on the way to the program and the
  // inputs, which needs the execute permission on all of them, the temporary folder itself
  // included.
  for (const fs::path& folder : {dir.path(), work, bin, creature, work / "fixed"})
    fs::permissions(folder, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read |
                                perms::others_exec);
  // Readable and passable but writable for nobody, the owner included, so a test not run by root
  // needs no other user.
  fs::permissions(out, perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                           perms::others_read | perms::others_exec);
  const std::optional<unsigned> user =
      ::geteuid() == 0 ? std::optional<unsigned>(testing_support::kNobody) : std::nullopt;
  result = Run({"-q", "--check", "-o", "out", "walk=fixed/walk.gif"}, user);
  // Status 127 without a message is taken to mean that the program could not be started under the
  // other id. That can only happen when root runs the test, and root can clear the folder away
  // despite its permissions.
  if (user && result.exit_code == 127 && result.err.empty()) GTEST_SKIP() << "cannot run under another user's id";
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_EQ(result.err, "tessevar-convert: cannot write into the export folder " + Folder() + ": " +
                            platform::SystemErrorText(EACCES) + "\n");
  EXPECT_EQ(result.out.find("would be written"), std::string::npos) << result.out;
  // Files can only be deleted from a folder one may write into, so the permission is given back
  // before the temporary folder is cleared.
  fs::permissions(out, perms::owner_all);
  EXPECT_EQ(Take(), export_);
}
#endif

// --wait behind another run's lock says once which folder it waits for, and
// which process holds it where that run's staging folder tells; -q keeps
// quiet.
TEST_F(FullExportTest, WaitSaysWhatItWaitsFor) {
  // The test process itself plays the other run: it holds the lock, and its id in the staging
  // folder's name is what the message must repeat.
  const std::string pid = std::to_string(platform::CurrentProcessId());
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "-q" : "");
    // The first round ends with a real conversion into out, so the second starts from the export
    // again.
    Restore();
    fs::create_directory(out / (".tessevar-staging-" + pid));
    std::optional<platform::FolderLock> lock = platform::FolderLock::Take(out, false);
    // Checked before the thread starts: returning with a thread not yet joined would end the whole
    // test program.
    ASSERT_TRUE(lock);
    // Written by the thread and read only after join, so it needs no lock.
    Result result;
    std::thread run([&] {
      result = Run({quiet ? "-q" : "--report", "--wait", "-o", "out", "walk=fixed/walk.gif"});
    });
    // Time for the program to start and meet the lock. If the lock were released before that, the
    // run would have nothing to wait for and the message would be missing.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Our staging folder goes before the lock does: the other run settles it.
    fs::remove(out / (".tessevar-staging-" + pid));
    // Destroys the lock object, which lets the waiting run go on; joining before this would wait
    // for a run that is itself waiting.
    lock.reset();
    run.join();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const std::string line =
        "tessevar-convert: waiting for another run writing into " + Folder() + " (process " + pid + ") to end\n";
    // Exactly one message, however long the wait took; with -q none, though the run still waits
    // and succeeds.
    EXPECT_EQ(Count(result.err, line), quiet ? 0u : 1u) << result.err;
  }
}

}  // namespace
