#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <map>
#include <new>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/deep_folder.h"
#include "support/file_size_limit.h"
#endif

#include "platform/errors.h"
#include "platform/file_remover.h"
#include "platform/folder_lock.h"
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

TEST(ExclusiveFile, FullDiskIsAStreamWriteErrorAndKeepsTheOlderFileWhole) {
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "over an older file" : "a new name");
    TempDir dir;
    const auto path = dir / "f.bmp";
    const std::vector<std::uint8_t> old_bytes(100, 0x55);
    if (older) WriteBytes(path, old_bytes);
    {
      ExclusiveFile file = ExclusiveFile::Create(path);
      FileSizeLimit limit(10);
      try {
        file.Write({ConstBytes{"01234", 5}, ConstBytes{"56789abcdefghij", 15}});
        FAIL() << "no error";
      } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
        EXPECT_EQ(e.Detail(), "\"" + Utf8(path) + "\": Stream write error (" + SystemErrorText(EFBIG) + ")");
      }
    }
    // Nothing of the new bytes anywhere: no torn file, no temporary file.
    EXPECT_EQ(testing_support::SortedFileNames(dir.path()),
              older ? std::vector<std::string>{"f.bmp"} : std::vector<std::string>{});
    if (older) {
      EXPECT_EQ(ReadBytes(path), old_bytes);
    }
  }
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
// Whatever stands at the name, the name ends up with a new file of its own
// holding exactly the new bytes: a link is replaced, never written through,
// a hard-linked name leaves the other name its bytes, and nothing is made
// outside the folder.
TEST(ExclusiveFile, EveryNameGetsANewFileOfItsOwn) {
  enum class Before { Nothing, LongerFile, EmptyFile, LinkToFile, DanglingLink, HardLink };
  for (const Before before : {Before::Nothing, Before::LongerFile, Before::EmptyFile, Before::LinkToFile,
                              Before::DanglingLink, Before::HardLink}) {
    SCOPED_TRACE(static_cast<int>(before));
    TempDir dir;
    std::filesystem::create_directory(dir / "Export");
    const auto path = dir / "Export" / "0_0.bmp";
    const auto outside = dir / "notes.txt";
    const std::vector<std::uint8_t> users(100, 'u');
    switch (before) {
      case Before::Nothing: break;
      case Before::LongerFile: WriteBytes(path, std::vector<std::uint8_t>(100, 'o')); break;
      case Before::EmptyFile: WriteBytes(path, {}); break;
      case Before::LinkToFile:
        WriteBytes(outside, users);
        std::filesystem::create_symlink(outside, path);
        break;
      case Before::DanglingLink: std::filesystem::create_symlink(outside, path); break;
      case Before::HardLink:
        WriteBytes(outside, users);
        std::filesystem::create_hard_link(outside, path);
        break;
    }
    ExclusiveFile file = ExclusiveFile::Create(path);
    if (before == Before::LongerFile || before == Before::EmptyFile) {
      EXPECT_THROW(ReadFileShared(path), EFOpenError) << "locked while open";
    }
    file.Write({ConstBytes{"ne", 2}, ConstBytes{"w", 1}});
    file.Close();
    EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(std::filesystem::hard_link_count(path), 1u);
    // A new file of ours, with the default mode.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(info.st_uid, ::geteuid());
    if (before == Before::DanglingLink) {
      EXPECT_FALSE(std::filesystem::exists(outside));
    } else if (before == Before::LinkToFile || before == Before::HardLink) {
      EXPECT_EQ(ReadBytes(outside), users);
    }
    EXPECT_EQ(testing_support::SortedFileNames(dir / "Export"), std::vector<std::string>{"0_0.bmp"});
  }
}

// A file the user may not write is refused before anything is made, as a
// create of it would be, though the folder would let a rename replace it.
TEST(ExclusiveFile, AReadOnlyFileIsRefusedAndKeepsItsBytes) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes through a missing write permission";
  TempDir dir;
  const auto path = dir / "liste.txt";
  WriteBytes(path, {'o', 'l', 'd'});
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  try {
    ExclusiveFile::Create(path);
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), CannotCreate(path, EACCES));
  }
  EXPECT_THROW(CheckReplaceable(path), EFCreateError);
  EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(testing_support::SortedFileNames(dir.path()), std::vector<std::string>{"liste.txt"});
}
#endif

// The new bytes wait in a hidden temporary file beside the name; a file
// given up without Close leaves the name as it was and no temporary file.
TEST(ExclusiveFile, WritesIntoAHiddenTemporaryFileUntilClosed) {
  TempDir dir;
  const auto path = dir / "0_0.bmp";
  WriteBytes(path, {'o', 'l', 'd'});
  auto expect_temporary_beside = [&] {
    const std::vector<std::string> names = testing_support::SortedFileNames(dir.path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "0_0.bmp");
    EXPECT_EQ(TemporaryFileOwner(names[0]), CurrentProcessId()) << names[0];
  };
  {
    ExclusiveFile given_up = ExclusiveFile::Create(path);
    given_up.Write("new", 3);
    expect_temporary_beside();
  }
  EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(testing_support::SortedFileNames(dir.path()), std::vector<std::string>{"0_0.bmp"});
  {
    ExclusiveFile file = ExclusiveFile::Create(path);
    file.Write("new", 3);
    expect_temporary_beside();
    EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    file.Close();
  }
  EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(testing_support::SortedFileNames(dir.path()), std::vector<std::string>{"0_0.bmp"});
}

// The id of a process that no longer runs.
unsigned long EndedProcessId() {
#ifdef _WIN32
  // Windows gives ids in multiples of 4 from the bottom; this one is never
  // reached.
  return 0xFFFFFFF0ul;
#else
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return static_cast<unsigned long>(child);
#endif
}

TEST(TemporaryFiles, NamesTellTheirProcess) {
  const std::string own = TemporaryPathBeside(std::filesystem::path("x") / "liste.txt").filename().string();
  EXPECT_EQ(TemporaryFileOwner(own), CurrentProcessId());
  EXPECT_EQ(TemporaryFileOwner(".tessevar-4242-7.tmp"), 4242u);
  for (const char* none : {"0_0.bmp", "liste.txt", ".tessevar-.tmp", ".tessevar-12.tmp", ".tessevar-12-.tmp",
                           ".tessevar-x-1.tmp", ".tessevar-1-2.tmpx", "tessevar-1-2.tmp", ".tessevar-staging-12"})
    EXPECT_EQ(TemporaryFileOwner(none), 0u) << none;
}

// Only the temporary files of processes that no longer run go; ours, other
// files and anything that is no regular file stay.
TEST(TemporaryFiles, AStaleOneIsRemovedAndNothingElse) {
  TempDir dir;
  // A process id that no process has: one of a child that has ended.
  const unsigned long gone = EndedProcessId();
  const std::string stale = ".tessevar-" + std::to_string(gone) + "-0.tmp";
  const std::string ours = TemporaryPathBeside(dir / "a").filename().string();
  const std::string stale_folder = ".tessevar-" + std::to_string(gone) + "-1.tmp";
  for (const std::string& name : {stale, ours, std::string("0_0.bmp"), std::string(".tessevar-x.tmp")})
    WriteBytes(dir / name, {'x'});
  std::filesystem::create_directory(dir / stale_folder);
  RemoveStaleTemporaryFiles(dir.path());
  std::vector<std::string> expected{ours, stale_folder, ".tessevar-x.tmp", "0_0.bmp"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(testing_support::SortedFileNames(dir.path()), expected);
}

// The converter's staging folder: made new and hidden, never over what is at
// its name already (a file, a folder or a link of the user's stays as it is).
TEST(HiddenFolder, IsMadeNewAndHiddenAndNeverOverAnythingThere) {
  TempDir dir;
  const auto made = dir / ".tessevar-staging-1";
  ASSERT_EQ(CreateHiddenFolder(made), "");
  EXPECT_TRUE(std::filesystem::is_directory(made));
#ifdef _WIN32
  const DWORD attributes = ::GetFileAttributesW(made.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
#endif
  EXPECT_EQ(CreateHiddenFolder(made), SystemErrorText(testing_support::kAlreadyExists));
  const auto file = dir / ".tessevar-staging-2";
  WriteBytes(file, {'x'});
  EXPECT_EQ(CreateHiddenFolder(file), SystemErrorText(testing_support::kAlreadyExists));
  EXPECT_EQ(ReadBytes(file), (std::vector<std::uint8_t>{'x'}));
#ifndef _WIN32
  // A dangling link is not followed: nothing appears where it points.
  const auto link = dir / ".tessevar-staging-3";
  std::filesystem::create_symlink(dir / "elsewhere", link);
  EXPECT_EQ(CreateHiddenFolder(link), SystemErrorText(EEXIST));
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
#endif
  EXPECT_EQ(CreateHiddenFolder(dir / "missing" / "x"), SystemErrorText(testing_support::kPathNotFound));
}

#ifndef _WIN32
// The converter's swap gives each older file a second name in its staging
// folder before it renames over it: the second name is of the file (or the
// link) itself, never of what a link points to, and a taken name is refused.
TEST(SwapFiles, ASecondNameIsOfTheFileItselfAndATakenNameIsRefused) {
  TempDir dir;
  const auto user_file = dir / "notes.txt";
  WriteBytes(user_file, {'u'});
  WriteBytes(dir / "0_0.bmp", {'o', 'l', 'd'});
  ASSERT_EQ(LinkAside(dir / "0_0.bmp", dir / ".replaced-0_0.bmp"), 0);
  EXPECT_EQ(ReadBytes(dir / ".replaced-0_0.bmp"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  WriteBytes(dir / "taken", {'t'});
  EXPECT_EQ(LinkAside(dir / "0_0.bmp", dir / "taken"), EEXIST);
  EXPECT_EQ(ReadBytes(dir / "taken"), (std::vector<std::uint8_t>{'t'}));
  EXPECT_NE(LinkAside(dir / "missing.bmp", dir / ".replaced-missing.bmp"), 0);
  EXPECT_FALSE(EntryExists(dir / ".replaced-missing.bmp"));
  std::filesystem::create_symlink(user_file, dir / "link");
  ASSERT_EQ(LinkAside(dir / "link", dir / ".replaced-link"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / ".replaced-link"));
  EXPECT_EQ(ReadBytes(user_file), (std::vector<std::uint8_t>{'u'}));
}
#endif

// A staged file whose handle is kept moves in through it: over the older
// file in one step, its handle closed afterwards (the file can be read and
// removed at once). A name another process holds refuses it on Windows, as
// a rename by the paths would, and both files keep their bytes: the staged
// one stays for the next run to move in.
TEST(SwapFiles, AKeptFileMovesInWholeAndItsHandleIsLetGo) {
  TempDir dir;
  std::filesystem::create_directories(dir / "staging");
  const std::vector<std::uint8_t> old_bytes{'o', 'l', 'd'}, new_bytes{'n', 'e', 'w', '!'};
  for (const char* name : {"0_0.bmp", "1_0.bmp"}) {
    SCOPED_TRACE(name);
    WriteBytes(dir / name, old_bytes);
    const std::filesystem::path staged = dir / "staging" / name;
    KeptFile kept = WriteNewFileKept(staged, {ConstBytes{new_bytes.data(), new_bytes.size()}});
#ifdef _WIN32
    EXPECT_TRUE(kept.Holds());
#else
    EXPECT_FALSE(kept.Holds());
#endif
    EXPECT_EQ(RenameReplacing(std::move(kept), staged, dir / name), 0);
    EXPECT_EQ(ReadBytes(dir / name), new_bytes);
    EXPECT_FALSE(EntryExists(staged));
    EXPECT_EQ(RemoveFile(dir / name), "");
  }
#ifdef _WIN32
  WriteBytes(dir / "2_0.bmp", old_bytes);
  const std::filesystem::path staged = dir / "staging" / "2_0.bmp";
  KeptFile kept = WriteNewFileKept(staged, {ConstBytes{new_bytes.data(), new_bytes.size()}});
  {
    testing_support::LockHolder other(dir / "2_0.bmp");
    EXPECT_NE(RenameReplacing(std::move(kept), staged, dir / "2_0.bmp"), 0);
  }
  EXPECT_EQ(ReadBytes(dir / "2_0.bmp"), old_bytes);
  EXPECT_EQ(ReadBytes(staged), new_bytes);
  EXPECT_EQ(RenameReplacing(KeptFile(), staged, dir / "2_0.bmp"), 0);
  EXPECT_EQ(ReadBytes(dir / "2_0.bmp"), new_bytes);
#endif
}

// Removing many files at once removes those names alone, links themselves,
// never what they point to, and goes past a name that is gone already.
TEST(SwapFiles, ManyRemovedAtOnceTakeTheirNamesAlone) {
  TempDir dir;
  const auto user_file = dir / "notes.txt";
  WriteBytes(user_file, {'u'});
  std::vector<std::filesystem::path> names{dir / "never-there"};
  for (int i = 0; i < 40; ++i) {
    std::string name = "f";
    name += std::to_string(i);
    names.push_back(dir / name);
    WriteBytes(names.back(), {static_cast<std::uint8_t>(i)});
  }
  std::vector<std::string> expected{"kept.bmp", "notes.txt"};
  WriteBytes(dir / "kept.bmp", {'k'});
#ifndef _WIN32
  std::filesystem::create_symlink(user_file, dir / "link");
  std::filesystem::create_symlink(user_file, dir / "kept-link");
  names.push_back(dir / "link");
  expected.push_back("kept-link");
#endif
  RemoveFiles(names);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(testing_support::SortedFileNames(dir.path()), expected);
  EXPECT_EQ(ReadBytes(user_file), (std::vector<std::uint8_t>{'u'}));
  EXPECT_EQ(ReadBytes(dir / "kept.bmp"), (std::vector<std::uint8_t>{'k'}));
}

// What a listing says of each entry: a link, whatever it points to, is
// neither a folder nor a regular file.
TEST(ListFolder, TellsFoldersAndRegularFilesAndNoLinkIsEither) {
  TempDir dir;
  WriteBytes(dir / "file.bmp", {'x'});
  std::filesystem::create_directory(dir / "folder");
  std::map<std::string, std::pair<bool, bool>> expected{{"file.bmp", {false, true}}, {"folder", {true, false}}};
#ifndef _WIN32
  std::filesystem::create_symlink(dir / "file.bmp", dir / "to-file");
  std::filesystem::create_directory_symlink(dir / "folder", dir / "to-folder");
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  for (const char* name : {"to-file", "to-folder", "dangling", "pipe"}) expected[name] = {false, false};
#endif
  std::map<std::string, std::pair<bool, bool>> listed;
  for (const FolderEntry& entry : ListFolder(dir.path())) listed[entry.name] = {entry.folder, entry.regular_file};
  EXPECT_EQ(listed, expected);
  EXPECT_TRUE(ListFolder(dir / "missing").empty());
}

TEST(ExclusiveFile, RefusesFoldersAndNonRegularFiles) {
  TempDir dir;
  EXPECT_THROW(ExclusiveFile::Create(dir.path()), EFCreateError);
  EXPECT_THROW(ExclusiveFile::Create(NotAFile(dir)), EFCreateError);
}

// One holder of a folder's lock at a time, whatever path leads to the
// folder; another thread stands for another process (a Windows mutex is
// its thread's, a Linux flock its descriptor's). With wait, the second
// taker gets it once the first lets go.
TEST(FolderLock, OneHolderAtATimeAndAWaiterGetsItAfterwards) {
  TempDir dir;
  std::filesystem::create_directory(dir / "Export");
  std::optional<FolderLock> held = FolderLock::Take(dir / "Export", false);
  ASSERT_TRUE(held.has_value());
  bool second = true;
  std::thread([&] { second = FolderLock::Take(dir.path() / "." / "Export", false).has_value(); }).join();
  EXPECT_FALSE(second);
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    const std::optional<FolderLock> later = FolderLock::Take(dir / "Export", true);
    got = later.has_value();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(got);
  held.reset();
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_THROW(FolderLock::Take(dir / "missing", false), Exception);
}

// The lock is the folder's: once it was moved aside and another made at
// its path, the path no longer names the folder locked.
TEST(FolderLock, NamesTheFolderItLockedWhereverItWent) {
  TempDir dir;
  std::filesystem::create_directory(dir / "Export");
  const std::optional<FolderLock> held = FolderLock::Take(dir / "Export", false);
  ASSERT_TRUE(held.has_value());
  EXPECT_TRUE(held->Names(dir / "Export"));
  EXPECT_TRUE(held->Names(dir.path() / "." / "Export"));
  std::filesystem::rename(dir / "Export", dir / "Aside");
  EXPECT_FALSE(held->Names(dir / "Export"));
  std::filesystem::create_directory(dir / "Export");
  EXPECT_FALSE(held->Names(dir / "Export"));
  EXPECT_TRUE(held->Names(dir / "Aside"));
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

#ifndef _WIN32
namespace platform {
namespace {

// A folder whose own path fits Linux's limit of a path (PATH_MAX, 4096 with
// the NUL) though the paths of what it holds do not: every operation the
// program makes inside an export folder works there as in a short folder,
// and its messages name the full path.
TEST(LongPaths, EveryFileOperationWorksBeyondTheLimitOfAPath) {
  TempDir dir;
  for (const std::size_t length : {std::size_t{4060}, std::size_t{4085}, std::size_t{4095}}) {
    SCOPED_TRACE(std::to_string(length) + " characters");
    const testing_support::DeepFolder deep(dir.path(), length);
    const std::filesystem::path folder = deep.path();
    ASSERT_EQ(folder.native().size(), length);
    const std::filesystem::path staging = folder / ".tessevar-staging-1234567";
    // The temporary files in the staging folder are past the limit even at
    // 4,060 characters; the staged files themselves from 4,085 on.
    ASSERT_GE((staging / ".tessevar-1234567-0.tmp").native().size(), std::size_t{PATH_MAX});

    EXPECT_EQ(CreateHiddenFolder(staging), "");
    EXPECT_TRUE(FolderExists(staging));
    const std::vector<std::uint8_t> bytes = {'a', 'b', 'c'};
    KeptFile kept = WriteNewFileKept(staging / "0_0.bmp", {ConstBytes{bytes.data(), bytes.size()}});
    WriteWholeFile(staging / "liste.txt", {ConstBytes{"list", 4}});
    WriteWholeFile(staging / "liste.txt", {ConstBytes{"list2", 5}});  // over an older file
    EXPECT_EQ(ReadFileShared(staging / "liste.txt"), (std::vector<std::uint8_t>{'l', 'i', 's', 't', '2'}));
    EXPECT_EQ(ReadFileStart(staging / "0_0.bmp", 2), (std::vector<std::uint8_t>{'a', 'b'}));
    EXPECT_EQ(RegularFileSize(staging / "0_0.bmp"), std::uint64_t{3});
    EXPECT_TRUE(EntryExists(staging / "0_0.bmp"));
    EXPECT_TRUE(IdentityOf(staging / "0_0.bmp").has_value());
    EXPECT_NO_THROW(CheckReplaceable(staging / "0_0.bmp"));
    EXPECT_EQ(LinkAside(staging / "0_0.bmp", staging / ".replaced-0_0.bmp"), 0);
    EXPECT_EQ(IdentityOf(staging / "0_0.bmp"), IdentityOf(staging / ".replaced-0_0.bmp"));
    EXPECT_EQ(RenameReplacing(std::move(kept), staging / "0_0.bmp", folder / "0_0.bmp"), 0);
    EXPECT_EQ(RemoveFile(staging / ".replaced-0_0.bmp"), "");
    RemoveFiles({staging / "liste.txt"});
    EXPECT_EQ(testing_support::NamesIn(staging), std::vector<std::string>{});
    EXPECT_TRUE(RemoveEmptyFolder(staging));
    EXPECT_FALSE(EntryExists(staging));

    // A temporary file of a process that no longer runs beside the file.
    const std::string stale = ".tessevar-999999999-0.tmp";
    testing_support::WriteIn(folder, stale, {});
    RemoveStaleTemporaryFiles(folder);
    EXPECT_EQ(testing_support::NamesIn(folder), std::vector<std::string>{"0_0.bmp"});
    EXPECT_EQ(testing_support::FilesIn(folder)["0_0.bmp"], bytes);
    {
      const std::optional<FolderLock> lock = FolderLock::Take(folder, false);
      ASSERT_TRUE(lock.has_value());
      EXPECT_TRUE(lock->Names(folder));
    }
    // The messages name the full path, and the system's own reason.
    const std::filesystem::path missing = folder / "missing-folder-with-a-long-name" / "liste.txt";
    EXPECT_THROW(
        {
          try {
            WriteWholeFile(missing, {ConstBytes{"x", 1}});
          } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message(), CannotCreate(missing, ENOENT));
            throw;
          }
        },
        EFCreateError);
    EXPECT_THROW(
        {
          try {
            ReadFileShared(missing);
          } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), CannotOpen(missing, ENOENT));
            throw;
          }
        },
        EFOpenError);
    EXPECT_FALSE(EntryExists(missing));
    EXPECT_EQ(ListFolder(missing.parent_path()).size(), 0u);
    EXPECT_EQ(RemoveFile(folder / "0_0.bmp"), "");
  }
}

}  // namespace
}  // namespace platform
#endif
