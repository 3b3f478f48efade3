#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "platform/errors.h"
#include "platform/system.h"
#include "support/lock_holder.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

std::string CannotCreate(const std::filesystem::path& path, int error) {
  return "Cannot create file \"" + path.string() + "\". " + SystemErrorText(error);
}

TEST(ExclusiveFile, CreatesWritesAndTruncatesALongerFile) {
  TempDir dir;
  const auto path = dir / "a.bin";
  WriteBytes(path, std::vector<std::uint8_t>(100, 0x55));
  {
    ExclusiveFile file = ExclusiveFile::Create(path);
    file.Write("abc", 3);
    file.Close();
  }
  EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

TEST(ExclusiveFile, MissingFolderNamesTheAbsolutePathAndLeavesNoFile) {
  TempDir dir;
  const auto relative_dir = std::filesystem::relative(dir.path());
  const auto path = relative_dir / "missing" / "0_0.bmp";
  try {
    ExclusiveFile::Create(path);
    FAIL() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), CannotCreate(dir.path() / "missing" / "0_0.bmp", ENOENT));
    EXPECT_EQ(e.Message(), "Cannot create file \"" + (dir.path() / "missing/0_0.bmp").string() +
                               "\". No such file or directory");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(ExclusiveFile, FileLockedByAnotherProcessFailsAndKeepsItsBytes) {
  TempDir dir;
  const auto path = dir / "liste.txt";
  const std::vector<std::uint8_t> old_bytes{'o', 'l', 'd', '\r', '\n'};
  WriteBytes(path, old_bytes);
  {
    testing_support::LockHolder other(path);
    try {
      ExclusiveFile::Create(path);
      FAIL() << "no error";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message().rfind("Cannot create file \"" + path.string() + "\". ", 0), 0u)
          << e.Message();
    }
    EXPECT_EQ(ReadBytes(path), old_bytes);
  }
  // Once the other process lets go, the file can be written.
  ExclusiveFile::Create(path).Close();
  EXPECT_TRUE(ReadBytes(path).empty());
}

TEST(ExclusiveFile, KeepsOtherReadersOutWhileOpen) {
  TempDir dir;
  const auto path = dir / "x.bmp";
  ExclusiveFile file = ExclusiveFile::Create(path);
  EXPECT_THROW(ReadFileShared(path), EFOpenError);
  file.Close();
  EXPECT_NO_THROW(ReadFileShared(path));
}

// A file size limit makes the disk "full" after a given number of bytes: the
// first write is cut short, the retry for the rest fails.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, saved_handler_);
  }

 private:
  rlimit saved_{};
  void (*saved_handler_)(int) = nullptr;
};

TEST(ExclusiveFile, FullDiskIsAStreamWriteErrorAndKeepsWhatWasWritten) {
  TempDir dir;
  const auto path = dir / "f.bmp";
  {
    ExclusiveFile file = ExclusiveFile::Create(path);
    FileSizeLimit limit(10);
    try {
      file.Write("0123456789abcdefghij", 20);
      FAIL() << "no error";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message(), "Stream write error");
    }
  }
  EXPECT_EQ(ReadBytes(path).size(), 10u);
}

TEST(ExclusiveFile, RefusesFoldersAndNonRegularFiles) {
  TempDir dir;
  EXPECT_THROW(ExclusiveFile::Create(dir.path()), EFCreateError);
  const auto fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_THROW(ExclusiveFile::Create(fifo), EFCreateError);
}

TEST(ReadFileShared, ReadsTheWholeFile) {
  TempDir dir;
  std::vector<std::uint8_t> bytes(200000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  WriteBytes(dir / "g.gif", bytes);
  EXPECT_EQ(ReadFileShared(dir / "g.gif"), bytes);
  WriteBytes(dir / "empty.gif", {});
  EXPECT_TRUE(ReadFileShared(dir / "empty.gif").empty());
}

TEST(ReadFileShared, OtherReadersMayReadMeanwhile) {
  TempDir dir;
  WriteBytes(dir / "g.gif", {'G', 'I', 'F'});
  testing_support::LockHolder reader(dir / "g.gif", /*exclusive=*/false);
  EXPECT_EQ(ReadFileShared(dir / "g.gif").size(), 3u);
}

TEST(ReadFileShared, FailuresNameThePathAndNeverHang) {
  TempDir dir;
  const auto fifo = dir / "pipe.gif";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "gone.gif", dir / "link.gif");
  struct Case {
    std::filesystem::path path;
    int error;
  };
  for (const Case& c : {Case{dir / "missing.gif", ENOENT}, Case{dir.path(), EISDIR},
                        Case{fifo, EPERM}, Case{dir / "link.gif", ENOENT}}) {
    try {
      ReadFileShared(c.path);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(),
                "Cannot open file \"" + c.path.string() + "\". " + SystemErrorText(c.error));
    }
  }
}

TEST(ReadFileShared, FileLockedForWritingCannotBeOpened) {
  TempDir dir;
  WriteBytes(dir / "g.gif", {'G'});
  testing_support::LockHolder writer(dir / "g.gif");
  EXPECT_THROW(ReadFileShared(dir / "g.gif"), EFOpenError);
}

}  // namespace
}  // namespace platform
