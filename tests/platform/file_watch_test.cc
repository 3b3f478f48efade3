#include "platform/file_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/stop_request.h"
#include "platform/system.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Waits for changes until one names `name` in `folder` (an empty name in
// the folder counts too: everything changed), for at most five seconds.
bool SeesChange(FileWatch& watch, int folder, const std::string& name) {
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < until) {
    for (const FileWatch::Change& change : watch.Wait(200ms))
      if (change.folder == folder && (change.name.empty() || change.name == std::filesystem::path(name)))
        return true;
  }
  return false;
}

// Takes whatever the system still has to tell, so that a case sees only
// the changes of its own step.
void Drain(FileWatch& watch) {
  while (!watch.Wait(100ms).empty()) {
  }
}

struct SaveCase {
  const char* name;
  std::function<void(const TempDir&)> save;  // what happens to walk.gif
};

TEST(FileWatch, TellsOfEachWayAFileIsSaved) {
  const std::vector<SaveCase> cases = {
      {"saved in place", [](const TempDir& dir) { WriteBytes(dir / "walk.gif", {1, 2, 3, 4}); }},
      {"a new file renamed over the old",
       [](const TempDir& dir) {
         WriteBytes(dir / "walk.gif~", {5, 6});
         ASSERT_EQ(RenameReplacing(dir / "walk.gif~", dir / "walk.gif"), 0);
       }},
      {"removed", [](const TempDir& dir) { ASSERT_EQ(RemoveFile(dir / "walk.gif"), ""); }},
      {"created", [](const TempDir& dir) { WriteBytes(dir / "walk.gif", {7}); }},
      {"renamed away", [](const TempDir& dir) { ASSERT_EQ(RenameReplacing(dir / "walk.gif", dir / "old.gif"), 0); }},
  };
  TempDir dir;
  WriteBytes(dir / "walk.gif", {0});
  FileWatch watch;
  const int folder = watch.WatchFolder(dir.path());
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Drain(watch);
    c.save(dir);
    EXPECT_TRUE(SeesChange(watch, folder, "walk.gif"));
  }
}

TEST(FileWatch, WaitsQuietlyUntilItsTimeIsUp) {
  TempDir dir;
  FileWatch watch;
  watch.WatchFolder(dir.path());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(watch.Wait(150ms).empty());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 140ms);
}

TEST(FileWatch, KeepsFoldersApart) {
  TempDir dir;
  std::filesystem::create_directory(dir / "a");
  std::filesystem::create_directory(dir / "b");
  FileWatch watch;
  const int a = watch.WatchFolder(dir / "a");
  const int b = watch.WatchFolder(dir / "b");
  EXPECT_NE(a, b);
  // The same folder by another path is the same watch.
  EXPECT_EQ(watch.WatchFolder(dir / "a" / ".." / "a"), a);
  WriteBytes(dir / "b" / "run.gif", {1});
  EXPECT_TRUE(SeesChange(watch, b, "run.gif"));
}

TEST(FileWatch, AFolderRemovedOrMovedAwayIsAnErrorNamingIt) {
  struct GoneCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> gone;
  };
  const std::vector<GoneCase> cases = {
#ifndef _WIN32
      // Windows keeps a folder that a handle holds open until the handle is
      // closed ("delete pending"); Wine then tells the watch nothing.
      {"removed", [](const std::filesystem::path& folder) { std::filesystem::remove(folder); }},
#endif
      {"moved away",
       [](const std::filesystem::path& folder) { std::filesystem::rename(folder, folder.string() + "-old"); }},
  };
  for (const GoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::filesystem::path gifs = dir / "gifs";
    std::filesystem::create_directory(gifs);
    FileWatch watch;
    watch.WatchFolder(gifs);
    c.gone(gifs);
    try {
      for (int i = 0; i < 25; ++i) watch.Wait(200ms);
      ADD_FAILURE() << "never told";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find("gifs\" was removed or moved away"), std::string::npos) << e.Message();
    }
  }
}

TEST(FileWatch, AMissingFolderIsRefused) {
  TempDir dir;
  FileWatch watch;
  EXPECT_THROW(watch.WatchFolder(dir / "missing"), Exception);
}

#ifndef _WIN32
// A stop is noted for the whole process, so each case runs in a child.
TEST(StopRequest, WakesAWaitWithoutEndAndEndsAsTheSignalWould) {
  TempDir dir;  // the parent's, so that it is removed
  const auto woken_then_ended = [&dir] {
    StopRequests stop;
    FileWatch watch(StopWaitHandle());
    watch.WatchFolder(dir.path());
    if (StopWaitHandle() < 0 || StopRequested()) std::_Exit(3);
    // From another thread while the wait sleeps, as a terminal's Ctrl+C.
    std::thread signaller([] {
      std::this_thread::sleep_for(100ms);
      ::kill(::getpid(), SIGINT);
    });
    const auto start = std::chrono::steady_clock::now();
    const bool empty = watch.Wait(std::nullopt).empty();
    const bool soon = std::chrono::steady_clock::now() - start < 2s;
    signaller.join();
    if (!empty || !soon || !StopRequested()) std::_Exit(4);
    // A wait after the stop ends at once: the handle stays readable.
    if (!watch.Wait(std::nullopt).empty()) std::_Exit(5);
    stop.Finish();
    std::_Exit(6);
  };
  EXPECT_EXIT(woken_then_ended(), ::testing::KilledBySignal(SIGINT), "");
}
#else
// The console's handler sets the event StopWaitHandle gives; set here by
// hand, so that no stop is noted for the rest of the tests.
TEST(StopRequest, ItsEventWakesAWaitWithoutEnd) {
  TempDir dir;
  StopRequests stop;
  ASSERT_NE(StopWaitHandle(), -1);
  FileWatch watch(StopWaitHandle());
  watch.WatchFolder(dir.path());
  ::SetEvent(reinterpret_cast<HANDLE>(StopWaitHandle()));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(watch.Wait(std::nullopt).empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  ::ResetEvent(reinterpret_cast<HANDLE>(StopWaitHandle()));
  EXPECT_FALSE(StopRequested());
}
#endif

}  // namespace
}  // namespace platform
