// tessevar-convert --watch against the saves an editor makes: the program
// watches in a child process, the test saves the GIFs and looks at the
// export folder after the next export (or after the quiet time, where none
// is owed). POSIX: the child is started, signalled and waited for with
// fork, kill and waitpid.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/folder_lock.h"
#include "support/animation_gif.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "watcher.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::Utf8;
using testing_support::WriteBytes;
using testing_support::Count;
using testing_support::ReadText;
using testing_support::Watcher;

constexpr auto kQuiet = 200ms;  // the converter's quiet time

testing_support::GifBytes Animation(int images, int width = 64) {
  std::vector<testing_support::Picture> frames;
  for (int i = 0; i < images; ++i) frames.push_back(testing_support::MarkedFrame(i, width));
  return testing_support::AnimationGif(frames);
}

// The export's records per slot (groups 5 s - 5 to 5 s - 1), and whether
// each record's frame file is there.
std::map<int, int> RecordsBySlot(const std::filesystem::path& folder, bool* files_there = nullptr) {
  std::map<int, int> slots;
  const std::string text = ReadText(folder / "liste.txt");
  std::size_t at = 0;
  bool all = true;
  for (int line = 0; at < text.size(); ++line) {
    const std::size_t end = text.find("\r\n", at);
    const std::string record = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 2;
    if (line % 3 != 0) continue;
    const int group = std::stoi(record.substr(0, record.find(':')));
    const int frame = std::stoi(record.substr(record.find(':') + 1));
    ++slots[group / 5 + 1];
    all = all && std::filesystem::exists(folder / (std::to_string(group) + "_" + std::to_string(frame) + ".bmp"));
  }
  if (files_there != nullptr) *files_there = all;
  return slots;
}

bool NoStagingFolder(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(".tessevar-")) return false;
  return true;
}

class WatchTest : public ::testing::Test {
 public:
  WatchTest() {
    WriteBytes(walk, Animation(16));
    WriteBytes(run, Animation(16));
  }
  TempDir dir;
  std::filesystem::path work = dir.path();
  std::filesystem::path out = dir / "out";
  std::filesystem::path walk = dir / "walk.gif";
  std::filesystem::path run = dir / "run.gif";
};

// Writes the bytes into the file in two halves, with a pause between them,
// the file open throughout (an editor writing in place).
void WriteInHalves(const std::filesystem::path& path, const testing_support::GifBytes& bytes,
                   std::chrono::milliseconds pause) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  const std::size_t half = bytes.size() / 2;
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(half));
  file.flush();
  std::this_thread::sleep_for(pause);
  file.write(reinterpret_cast<const char*>(bytes.data() + half), static_cast<std::streamsize>(bytes.size() - half));
}

struct SaveCase {
  const char* name;
  std::function<void(WatchTest&)> save;
  std::size_t exports;        // the re-exports it brings, at the least
  std::map<int, int> records;  // the export's records per slot afterwards (none: not looked at)
  const char* told = "";       // a line that stderr gains, once
};

TEST_F(WatchTest, EachSaveIsExportedOnceItIsOver) {
  const std::vector<SaveCase> cases = {
      {"saved in place", [](WatchTest& t) { WriteBytes(t.walk, Animation(24)); }, 1, {{1, 15}, {2, 10}}},
      {"a new file renamed over the old",
       [](WatchTest& t) {
         WriteBytes(t.dir / ".walk.gif.new", Animation(32));
         std::filesystem::rename(t.dir / ".walk.gif.new", t.walk);
       },
       1, {{1, 20}, {2, 10}}},
      {"two halves with a pause of half the quiet time",
       [](WatchTest& t) { WriteInHalves(t.walk, Animation(16), kQuiet / 2); }, 1, {{1, 10}, {2, 10}}},
      {"a damaged save", [](WatchTest& t) { WriteBytes(t.walk, {'G', 'I', 'X', '8', '9', 'a', 0, 0}); }, 0,
       {{1, 10}, {2, 10}}, "Invalid GIF signature: waiting for the next save\n"},
      {"then a good one", [](WatchTest& t) { WriteBytes(t.walk, Animation(24)); }, 1, {{1, 15}, {2, 10}}},
      {"removed", [](WatchTest& t) { std::filesystem::remove(t.walk); }, 0, {{1, 15}, {2, 10}},
       "No such file or directory: waiting for the next save\n"},
      {"created again", [](WatchTest& t) { WriteBytes(t.walk, Animation(16)); }, 1, {{1, 10}, {2, 10}}},
      {"a save that ends early",
       [](WatchTest& t) {
         testing_support::GifBytes bytes = Animation(24);
         bytes.pop_back();  // the trailer
         WriteBytes(t.walk, bytes);
       },
       1, {{1, 15}, {2, 10}}, "warning: the file ends early"},
      {"then a whole one", [](WatchTest& t) { WriteBytes(t.walk, Animation(16)); }, 1, {{1, 10}, {2, 10}},
       "warning gone: the file ends early"},
      {"two GIFs saved at once",
       [](WatchTest& t) {
         WriteBytes(t.walk, Animation(24));
         WriteBytes(t.run, Animation(32));
       },
       1, {{1, 15}, {2, 20}}},
      {"a save during a re-export",
       [](WatchTest& t) {
         // A large save, and the next one once its export is staging, by a
         // new file renamed over the old: the export under way reads the
         // GIF again after its check, and finds one whole file or the other.
         WriteBytes(t.run, Animation(96, 800));
         for (const auto until = std::chrono::steady_clock::now() + 5s;
              NoStagingFolder(t.out) && std::chrono::steady_clock::now() < until;)
           std::this_thread::sleep_for(1ms);
         WriteBytes(t.dir / ".run.gif.new", Animation(24));
         std::filesystem::rename(t.dir / ".run.gif.new", t.run);
       },
       2, {{1, 15}, {2, 15}}},
  };
  Watcher watcher(work, {"-o", "out", "walk=walk.gif", "run=run.gif"});
  ASSERT_TRUE(watcher.Watching()) << watcher.Err();
  EXPECT_EQ(RecordsBySlot(out), (std::map<int, int>{{1, 10}, {2, 10}}));
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = watcher.Exports();
    const std::size_t told_before = c.told[0] != '\0' ? Count(watcher.Err(), c.told) : 0;
    c.save(*this);
    // liste.txt is read only once the watch is quiet: a file another
    // program holds open is never replaced.
    if (c.exports > 0) {
      EXPECT_TRUE(watcher.WaitFor([&] { return watcher.Exports() >= before + c.exports; })) << watcher.Out();
    }
    // Nothing more comes after the quiet time, and the folder is whole.
    std::this_thread::sleep_for(3 * kQuiet);
    if (c.exports > 0) {
      EXPECT_LE(watcher.Exports(), before + c.exports + (c.exports > 1 ? 1 : 0)) << watcher.Out();
    } else {
      EXPECT_EQ(watcher.Exports(), before) << watcher.Out();
    }
    bool files_there = false;
    const std::map<int, int> records = RecordsBySlot(out, &files_there);
    if (!c.records.empty()) {
      EXPECT_EQ(records, c.records);
    }
    EXPECT_TRUE(files_there);
    if (c.told[0] != '\0') {
      EXPECT_EQ(Count(watcher.Err(), c.told), told_before + 1) << watcher.Err();
    }
  }
  // The quiet half never showed as a failure or a cut-off file: the only
  // file that ended early was the one saved so.
  EXPECT_EQ(Count(watcher.Err(), "ends early"), 2u) << watcher.Err();
  EXPECT_EQ(Count(watcher.Err(), "waiting for the next save"), 2u) << watcher.Err();
  const int status = watcher.Stop(SIGINT);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
}

TEST_F(WatchTest, AHalfSavedWithALongPauseIsConvertedAsARunWouldAndTheWholeFollows) {
  Watcher watcher(work, {"-o", "out", "walk=walk.gif", "run=run.gif"});
  ASSERT_TRUE(watcher.Watching()) << watcher.Err();
  WriteInHalves(walk, Animation(24), 2 * kQuiet);
  // The whole save is the last export.
  EXPECT_TRUE(watcher.WaitFor([&] { return watcher.Out().find(" exported slot 1 (walk): 15 frames") != std::string::npos; }))
      << watcher.Out() << watcher.Err();
  std::this_thread::sleep_for(3 * kQuiet);
  EXPECT_EQ(RecordsBySlot(out)[1], 15);
  // The half was told as the run tells it: a failure or a cut-off file.
  const std::string err = watcher.Err();
  EXPECT_TRUE(err.find("waiting for the next save") != std::string::npos || err.find("ends early") != std::string::npos)
      << err;
}

TEST_F(WatchTest, AFirstExportThatFailsOnAGifWaitsForItsSave) {
  WriteBytes(walk, testing_support::GifBytes{'n', 'o', 't', ' ', 'a', ' ', 'G', 'I', 'F'});
  Watcher watcher(work, {"-o", "out", "walk=walk.gif", "run=run.gif"});
  ASSERT_TRUE(watcher.Watching()) << watcher.Err();
  EXPECT_NE(watcher.Err().find("nothing in \"" + Utf8(out) + "\" was changed"), std::string::npos) << watcher.Err();
  EXPECT_FALSE(std::filesystem::exists(out / "liste.txt"));
  WriteBytes(walk, Animation(16));
  EXPECT_TRUE(watcher.WaitFor([&] { return watcher.Exports() == 1; })) << watcher.Out() << watcher.Err();
  // The slot saved is exported with the slot the failed export owed; the
  // lock is held from then on.
  EXPECT_EQ(RecordsBySlot(out)[1], 10);
  EXPECT_EQ(RecordsBySlot(out)[2], 10);
  EXPECT_FALSE(platform::FolderLock::Take(out, false).has_value());
}

TEST_F(WatchTest, TheLockIsHeldForTheWholeWatch) {
  Watcher watcher(work, {"-o", "out", "walk=walk.gif"});
  ASSERT_TRUE(watcher.Watching()) << watcher.Err();
  const testing_support::ProgramResult second =
      testing_support::RunProgram({TESSEVAR_CONVERT_PROGRAM, "-q", "-o", Utf8(out), "walk=" + Utf8(walk)});
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_NE(second.err.find("another run is writing into"), std::string::npos) << second.err;
  EXPECT_FALSE(platform::FolderLock::Take(out, false).has_value());
  watcher.Stop(SIGTERM);
  EXPECT_TRUE(platform::FolderLock::Take(out, false).has_value());
}

// Frames of an earlier, longer walk that the watch's lists no longer list:
// the first export warns of them as a run does; a re-export leaves them to
// the watch and says nothing of them again, and under --clean tells only
// what it removed.
TEST_F(WatchTest, LeftoversAreToldByTheFirstExportOnly) {
  struct LeftoverCase {
    const char* name;
    std::vector<std::string> options;
    const char* first_told;  // once, by the first export
  };
  for (const LeftoverCase& c : {LeftoverCase{"kept", {}, "that liste.txt does not list (--clean removes them)"},
                                LeftoverCase{"cleaned", {"--clean"}, "removed 5 leftover frame files"}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(out);
    WriteBytes(walk, Animation(24));
    ASSERT_EQ(testing_support::RunProgram({TESSEVAR_CONVERT_PROGRAM, "-q", "-o", Utf8(out), "walk=" + Utf8(walk)})
                  .exit_code,
              0);
    WriteBytes(walk, Animation(16));
    std::vector<std::string> arguments = c.options;
    for (const char* a : {"-o", "out", "walk=walk.gif"}) arguments.push_back(a);
    Watcher watcher(work, arguments);
    ASSERT_TRUE(watcher.Watching()) << watcher.Err();
    for (std::size_t save = 1; save <= 2; ++save) {
      WriteBytes(walk, Animation(16, 64 + 8 * static_cast<int>(save)));
      EXPECT_TRUE(watcher.WaitFor([&] { return watcher.Exports() >= save; })) << watcher.Out() << watcher.Err();
    }
    std::this_thread::sleep_for(3 * kQuiet);
    const std::string err = watcher.Err();
    EXPECT_EQ(Count(err, c.first_told), 1u) << err;
    EXPECT_EQ(Count(err, "frame files of the given slots' groups"), 1u) << err;
    EXPECT_EQ(Count(err, "liste.txt does not list"), c.options.empty() ? 1u : 0u) << err;
    watcher.Stop(SIGINT);
  }
}

TEST_F(WatchTest, SignalsEndItWithTheFolderWhole) {
  struct StopCase {
    const char* name;
    int signal;
    bool converting;
  };
  for (const StopCase& c : {StopCase{"SIGINT while waiting", SIGINT, false},
                            StopCase{"SIGTERM while waiting", SIGTERM, false},
                            StopCase{"SIGINT while converting", SIGINT, true}}) {
    SCOPED_TRACE(c.name);
    WriteBytes(walk, Animation(16));
    Watcher watcher(work, {"-o", "out", "walk=walk.gif", "run=run.gif"});
    ASSERT_TRUE(watcher.Watching()) << watcher.Err();
    const auto start = std::chrono::steady_clock::now();
    if (c.converting) {
      // A large save, signalled once its conversion has begun: its staging
      // folder is there (on a busy machine the quiet time alone may not
      // have passed by a fixed time), or the export is over already.
      WriteBytes(walk, Animation(96, 800));
      EXPECT_TRUE(watcher.WaitFor([&] { return !NoStagingFolder(out) || watcher.Exports() == 1; }));
    }
    const int status = watcher.Stop(c.signal);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    if (!c.converting) {
      EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    } else {
      // Stopped inside the re-export, told as a stopped run tells it (its
      // export swapped in or discarded), unless it was over already.
      EXPECT_TRUE(watcher.Err().find("tessevar-convert: stopped") != std::string::npos || watcher.Exports() == 1)
          << watcher.Err();
    }
    EXPECT_TRUE(NoStagingFolder(out));
    bool files_there = false;
    const std::map<int, int> records = RecordsBySlot(out, &files_there);
    EXPECT_TRUE(files_there);
    EXPECT_TRUE(records.at(1) == 10 || records.at(1) == 60) << records.at(1);
    EXPECT_EQ(records.at(2), 10);
    EXPECT_TRUE(platform::FolderLock::Take(out, false).has_value());
  }
}

TEST_F(WatchTest, AGifsFolderThatDisappearsEndsTheWatch) {
  std::filesystem::create_directory(dir / "gifs");
  WriteBytes(dir / "gifs" / "idle.gif", Animation(16));
  Watcher watcher(work, {"-o", "out", "walk=walk.gif", "idle=gifs/idle.gif"});
  ASSERT_TRUE(watcher.Watching()) << watcher.Err();
  std::filesystem::remove_all(dir / "gifs");
  const std::optional<int> status = watcher.Ended(5000ms);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  EXPECT_NE(watcher.Err().find("the watched folder \"" + Utf8(dir / "gifs") + "\" was removed or moved away; the watch ends"),
            std::string::npos)
      << watcher.Err();
}

TEST_F(WatchTest, AMissingFolderIsRefusedBeforeAnythingIsWritten) {
  const testing_support::ProgramResult result = testing_support::RunProgram(
      {TESSEVAR_CONVERT_PROGRAM, "--watch", "-o", Utf8(out), "walk=" + Utf8(dir / "nowhere" / "walk.gif")});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("slot 1 (walk): cannot watch the folder \"" + Utf8(dir / "nowhere") + "\""),
            std::string::npos)
      << result.err;
  EXPECT_FALSE(std::filesystem::exists(out));
}

// The system's limit of inotify watches, met in a user namespace of the
// child's own where the limit is 1 (it counts per namespace, so nothing
// else on the machine is touched): the second GIF's folder cannot be
// watched, which is told before anything is written, and the watch exits 1.
TEST_F(WatchTest, AWatchTheSystemRefusesSaysWhichAndExits1) {
  std::filesystem::create_directory(dir / "a");
  std::filesystem::create_directory(dir / "b");
  WriteBytes(dir / "a" / "walk.gif", Animation(16));
  WriteBytes(dir / "b" / "run.gif", Animation(16));
  const std::filesystem::path err = dir / "watch.err";
  const pid_t child = ::fork();
  if (child == 0) {
    const std::string uid = "0 " + std::to_string(::getuid()) + " 1";
    const std::string gid = "0 " + std::to_string(::getgid()) + " 1";
    auto write = [](const char* file, const std::string& text) {
      const int fd = ::open(file, O_WRONLY);
      const bool done = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      if (fd >= 0) ::close(fd);
      return done;
    };
    if (::unshare(CLONE_NEWUSER) != 0 || !write("/proc/self/setgroups", "deny") ||
        !write("/proc/self/uid_map", uid) || !write("/proc/self/gid_map", gid) ||
        !write("/proc/sys/user/max_inotify_watches", "1"))
      ::_exit(125);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 2);
    std::vector<std::string> argv = {TESSEVAR_CONVERT_PROGRAM, "--watch", "-o", "out", "walk=a/walk.gif",
                                     "run=b/run.gif"};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 125) GTEST_SKIP() << "no user namespace of our own here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(ReadText(err), "tessevar-convert: slot 2 (run): cannot watch the folder \"" + Utf8(dir / "b") +
                               "\": the system's limit of inotify watches is reached (raise "
                               "fs.inotify.max_user_watches); nothing was written\n");
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
