// The Linux check that nobody else has a file open, seen from outside: a
// process that opens the file at the very moment we hold the write lease,
// and a file we have no right to lease.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/seams.h"
#include "support/lock_holder.h"
#include "support/run_program.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

// Whether /proc/locks shows a lease on the file that is being broken, that
// is whether the kernel has sent the holder its signal.
bool LeaseBreaking(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  std::ifstream locks("/proc/locks");
  std::string inode = std::to_string(info.st_ino);
  inode.insert(inode.begin(), ':');
  inode.push_back(' ');
  for (std::string line; std::getline(locks, line);)
    if (line.find("LEASE") != std::string::npos && line.find("BREAKING") != std::string::npos &&
        line.find(inode) != std::string::npos)
      return true;
  return false;
}

pid_t opener = -1;
bool saw_break = false;

// While Create holds the lease, a second process opens the file, a plain
// blocking open: it waits in the kernel until the lease is given back, and
// the kernel signals us that the lease is being broken.
void OpenFromAnotherProcess(const std::filesystem::path& path) {
  opener = ::fork();
  if (opener == 0) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    ::_exit(fd >= 0 ? 0 : 1);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(saw_break = LeaseBreaking(path)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(WriteLease, AnOpenWhileTheLeaseIsHeldNeitherEndsNorStopsTheProgram) {
  TempDir dir;
  if (!testing_support::PlainOpenIsSeen(dir.path())) GTEST_SKIP() << "this file system grants no write lease";
  const auto path = dir / "0_0.bmp";
  WriteBytes(path, {'o', 'l', 'd'});
  SetWhileLeaseHeldForTesting(OpenFromAnotherProcess);
  std::optional<ExclusiveFile> file;
  try {
    file.emplace(ExclusiveFile::Create(path));
  } catch (const Exception& e) {
    ADD_FAILURE() << e.Message();
  }
  SetWhileLeaseHeldForTesting(nullptr);
  ASSERT_GT(opener, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(opener, &status, 0), opener);
  // The lease was held and broken, the signal came, and we are still here
  // with the file truncated and ours to write.
  EXPECT_TRUE(saw_break) << "the kernel never started to break the lease";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(file.has_value());
  file->Write("new", 3);
  file->Close();
  EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
}

// Only a file's owner (or a process with CAP_LEASE) may lease it. For a file
// of another owner the flock alone guards it: a program that locks the file
// keeps it, one that merely has it open does not, and no file is taken for
// busy just because it cannot be leased.
TEST(WriteLease, AFileWeMayNotLeaseIsGuardedByTheLockAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another owner";
  TempDir dir;
  // Open to everybody and without the sticky bit, so that another user may
  // open the file there with O_CREAT.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  const auto path = dir / "liste.txt";
  WriteBytes(path, {'o', 'l', 'd'});
  std::filesystem::permissions(path, std::filesystem::perms::all & ~std::filesystem::perms::owner_exec &
                                         ~std::filesystem::perms::group_exec & ~std::filesystem::perms::others_exec);
  using Hold = testing_support::LockHolder::Hold;
  struct Case {
    Hold hold;
    bool refused;
  };
  for (const Case c : {Case{Hold::OpenForReading, false}, Case{Hold::Exclusive, true}}) {
    SCOPED_TRACE(static_cast<int>(c.hold));
    WriteBytes(path, {'o', 'l', 'd'});
    testing_support::LockHolder other(path, c.hold);
    std::string message;
    bool refused = false;
    if (::setegid(testing_support::kNobody) != 0 || ::seteuid(testing_support::kNobody) != 0) {
      ::setegid(0);
      GTEST_SKIP() << "cannot take another user's id";
    }
    try {
      ExclusiveFile::Create(path).Close();
    } catch (const EFCreateError& e) {
      refused = true;
      message = e.Message();
    }
    if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();  // the rest of the suite needs root back
    EXPECT_EQ(refused, c.refused) << message;
    EXPECT_EQ(ReadBytes(path).size(), c.refused ? 3u : 0u);
  }
}

}  // namespace
}  // namespace platform
