#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdio>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include "support/file_size_limit.h"
#endif

#include "platform/errors.h"
#include "platform/system.h"
#include "support/lock_holder.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::Utf8;
using testing_support::WriteBytes;

std::string CannotCreate(const std::filesystem::path& path, int error) {
  return "Cannot create file \"" + Utf8(path) + "\". " + SystemErrorText(error);
}

std::string CannotOpen(const std::filesystem::path& path, int error) {
  return "Cannot open file \"" + Utf8(path) + "\". " + SystemErrorText(error);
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
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const auto absolute = (dir.path() / "missing" / "0_0.bmp").make_preferred();
  try {
    ExclusiveFile::Create(std::filesystem::path("missing") / "0_0.bmp");
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), CannotCreate(absolute, testing_support::kPathNotFound));
#ifdef _WIN32
    EXPECT_EQ(e.Message(), "Cannot create file \"" + Utf8(dir.path()) + "\\missing\\0_0.bmp\". " +
                               (testing_support::RunningUnderWine()
                                    ? "Path not found"
                                    : "The system cannot find the path specified"));
#else
    EXPECT_EQ(e.Message(), "Cannot create file \"" + Utf8(dir.path()) +
                               "/missing/0_0.bmp\". No such file or directory");
#endif
  }
  std::filesystem::current_path(cwd);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// Whether the other program locks the file or merely has it open (a viewer,
// a script), the file is refused before anything is truncated.
TEST(ExclusiveFile, FileHeldByAnotherProcessFailsAndKeepsItsBytes) {
  using Hold = testing_support::LockHolder::Hold;
  for (const Hold hold : {Hold::Exclusive, Hold::Shared, Hold::OpenForReading}) {
    SCOPED_TRACE(static_cast<int>(hold));
    TempDir dir;
    if (hold == Hold::OpenForReading && !testing_support::PlainOpenIsSeen(dir.path())) {
      std::printf("this file system grants no write lease: a plain open cannot be seen\n");
      continue;
    }
    const auto path = dir / "liste.txt";
    const std::vector<std::uint8_t> old_bytes{'o', 'l', 'd', '\r', '\n'};
    WriteBytes(path, old_bytes);
    {
      testing_support::LockHolder other(path, hold);
      try {
        ExclusiveFile::Create(path);
        ADD_FAILURE() << "no error";
      } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), CannotCreate(path, testing_support::kSharingViolation));
#ifdef _WIN32
        EXPECT_EQ(e.Message(), "Cannot create file \"" + Utf8(path) + "\". " +
                                   (testing_support::RunningUnderWine()
                                        ? "Sharing violation"
                                        : "The process cannot access the file because it is being "
                                          "used by another process"));
#else
        EXPECT_EQ(e.Message(), "Cannot create file \"" + Utf8(path) + "\". Resource temporarily unavailable");
#endif
      }
    }
    // Read only now: on Windows the holder keeps even readers out.
    EXPECT_EQ(ReadBytes(path), old_bytes);
    // Once the other process lets go, the file can be written.
    ExclusiveFile::Create(path).Close();
    EXPECT_TRUE(ReadBytes(path).empty());
  }
}

#ifdef _WIN32
// Root on Linux writes through a missing write permission, so only the
// Windows read-only attribute gives a file that cannot be replaced.
TEST(ExclusiveFile, ReadOnlyFileIsAccessDeniedAndKeepsItsBytes) {
  // Wine keeps the attribute in the Unix write permission, which root
  // ignores as well.
  if (testing_support::RunningUnderWine()) GTEST_SKIP() << "Wine keeps read-only as a Unix permission";
  TempDir dir;
  const auto path = dir / "liste.txt";
  WriteBytes(path, {'o', 'l', 'd'});
  std::filesystem::permissions(path, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  try {
    ExclusiveFile::Create(path);
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), CannotCreate(path, testing_support::kAccessDenied));
  }
  EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}
#endif

TEST(ExclusiveFile, KeepsOtherReadersOutWhileOpen) {
  TempDir dir;
  const auto path = dir / "x.bmp";
  ExclusiveFile file = ExclusiveFile::Create(path);
  EXPECT_THROW(ReadFileShared(path), EFOpenError);
  file.Close();
  EXPECT_NO_THROW(ReadFileShared(path));
}

TEST(ExclusiveFile, PathsWithCzechLettersReachTheSystemUnchanged) {
  TempDir dir;
  const std::filesystem::path folder = dir.path() / std::filesystem::path(u8"Běh");
  std::filesystem::create_directory(folder);
  const std::filesystem::path path = folder / std::filesystem::path(u8"chůze.bmp");
  {
    ExclusiveFile file = ExclusiveFile::Create(path);
    file.Write("BM", 2);
    file.Close();
  }
  EXPECT_EQ(ReadFileShared(path), (std::vector<std::uint8_t>{'B', 'M'}));
  // The directory listing shows the very name, not a transliteration.
  ASSERT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  EXPECT_EQ(Utf8(std::filesystem::directory_iterator(folder)->path().filename()), "ch\xC5\xAFze.bmp");

  // Messages carry the name in UTF-8.
  const std::filesystem::path missing = folder / std::filesystem::path(u8"Útok") / "0_0.bmp";
  try {
    ExclusiveFile::Create(missing);
    FAIL() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), CannotCreate(missing.lexically_normal(), testing_support::kPathNotFound));
    // "Běh" and "Útok" as UTF-8 bytes.
    EXPECT_NE(e.Message().find("B\xC4\x9Bh"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("\xC3\x9Atok"), std::string::npos) << e.Message();
  }
}

#ifndef _WIN32
// A file size limit makes the disk "full" after a given number of bytes: the
// first write is cut short, the retry for the rest fails.
using testing_support::FileSizeLimit;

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

// The new bytes go over an older, longer file from its start; when the disk
// fills up part-way, the file is cut after the bytes written, and nothing of
// the older file stays behind them.
TEST(ExclusiveFile, FullDiskOverALongerFileKeepsOnlyWhatWasWritten) {
  TempDir dir;
  const auto path = dir / "f.bmp";
  WriteBytes(path, std::vector<std::uint8_t>(100, 0x55));
  {
    ExclusiveFile file = ExclusiveFile::Create(path);
    FileSizeLimit limit(10);
    EXPECT_THROW(file.Write({ConstBytes{"01234", 5}, ConstBytes{"56789abcdefghij", 15}}), EWriteError);
  }
  const std::string expected = "0123456789";
  EXPECT_EQ(ReadBytes(path), std::vector<std::uint8_t>(expected.begin(), expected.end()));
}
#endif

// Pieces written in one request come out one after another, over an older
// file that was longer, shorter or empty.
TEST(ExclusiveFile, PiecesGoOutInOrderOverAnyOlderFile) {
  TempDir dir;
  const auto path = dir / "0_0.bmp";
  const std::string expected = "BM header, then the pixels";
  for (const std::size_t older : {0u, 5u, 26u, 4000u}) {
    SCOPED_TRACE(older);
    WriteBytes(path, std::vector<std::uint8_t>(older, 0xEE));
    WriteWholeFile(path, {ConstBytes{"BM header", 9}, ConstBytes{"", 0}, ConstBytes{", then the pixels", 17}});
    EXPECT_EQ(ReadBytes(path), std::vector<std::uint8_t>(expected.begin(), expected.end()));
  }
}

// Something that is no regular file: a fifo here, the NUL device on Windows.
std::filesystem::path NotAFile(const TempDir& dir) {
#ifdef _WIN32
  (void)dir;
  return L"NUL";
#else
  const auto fifo = dir / "pipe";
  if (::mkfifo(fifo.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo";
  return fifo;
#endif
}

#ifndef _WIN32
// A name that is free is created, one that is taken is written over; either
// way the file ends up holding exactly the new bytes, and a link is written
// through, to the file it names, as ever.
TEST(ExclusiveFile, NewAndTakenNamesEndWithTheNewBytesAlike) {
  enum class Before { Nothing, LongerFile, EmptyFile, LinkToFile, DanglingLink };
  for (const Before before : {Before::Nothing, Before::LongerFile, Before::EmptyFile, Before::LinkToFile,
                              Before::DanglingLink}) {
    SCOPED_TRACE(static_cast<int>(before));
    TempDir dir;
    const auto path = dir / "0_0.bmp";
    const auto target = dir / "target.bmp";
    switch (before) {
      case Before::Nothing: break;
      case Before::LongerFile: WriteBytes(path, std::vector<std::uint8_t>(100, 'o')); break;
      case Before::EmptyFile: WriteBytes(path, {}); break;
      case Before::LinkToFile:
        WriteBytes(target, std::vector<std::uint8_t>(100, 'o'));
        std::filesystem::create_symlink(target, path);
        break;
      case Before::DanglingLink: std::filesystem::create_symlink(target, path); break;
    }
    ExclusiveFile file = ExclusiveFile::Create(path);
    EXPECT_THROW(ReadFileShared(path), EFOpenError) << "locked while open";
    file.Write({ConstBytes{"ne", 2}, ConstBytes{"w", 1}});
    file.Close();
    EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
    const bool link = before == Before::LinkToFile || before == Before::DanglingLink;
    EXPECT_EQ(std::filesystem::is_symlink(path), link);
    if (link) {
      EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
    }
  }
}
#endif

TEST(ExclusiveFile, RefusesFoldersAndNonRegularFiles) {
  TempDir dir;
  EXPECT_THROW(ExclusiveFile::Create(dir.path()), EFCreateError);
  EXPECT_THROW(ExclusiveFile::Create(NotAFile(dir)), EFCreateError);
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
  struct Case {
    std::filesystem::path path;
    int error;
  };
  std::vector<Case> cases{{dir / "missing.gif", testing_support::kFileNotFound},
                          {dir.path() / "gone" / "x.gif", testing_support::kPathNotFound},
                          {dir.path(), testing_support::kIsAFolder}};
#ifndef _WIN32
  cases.push_back({NotAFile(dir), testing_support::kNotAFile});
  std::filesystem::create_symlink(dir / "gone.gif", dir / "link.gif");
  cases.push_back({dir / "link.gif", ENOENT});
#endif
  for (const Case& c : cases) {
    try {
      ReadFileShared(c.path);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(), CannotOpen(std::filesystem::path(c.path).make_preferred(), c.error));
    }
  }
#ifdef _WIN32
  // A device has no folder; only the reason is ours to check.
  try {
    ReadFileShared(NotAFile(dir));
    ADD_FAILURE() << "no error for NUL";
  } catch (const EFOpenError& e) {
    const std::string reason = ". " + SystemErrorText(testing_support::kNotAFile);
    EXPECT_TRUE(e.Message().starts_with("Cannot open file \"")) << e.Message();
    EXPECT_TRUE(e.Message().ends_with(reason)) << e.Message();
  }
#endif
}

TEST(ReadFileShared, FileHeldForWritingCannotBeOpened) {
  TempDir dir;
  WriteBytes(dir / "g.gif", {'G'});
  testing_support::LockHolder writer(dir / "g.gif");
  try {
    ReadFileShared(dir / "g.gif");
    FAIL() << "no error";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), CannotOpen(dir / "g.gif", testing_support::kSharingViolation));
  }
}

}  // namespace
}  // namespace platform
