// Files as the program uses them: the GIF it reads whole while nobody may
// write it, and the files it writes with nobody else allowed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <vector>

namespace platform {

// Bytes to write, one piece of a file's contents.
struct ConstBytes {
  const void* data;
  std::size_t size;
};

// A file created (or rewritten) for reading and writing with exclusive
// access. A file that another process has open is refused before anything
// is changed, so it keeps every byte it had: Windows refuses it by the share
// mode; Linux, whose locks bind only the programs that take them, asks for a
// write lease first (granted only while nobody else has the file open) and
// takes the exclusive flock after it, held until the file is closed.
//
// An existing file is not cut to length 0 when it is opened: the new bytes
// are written over it from its start and the file is cut to their length at
// the end (or where a write fails), so that nothing of the older file
// remains. A new or empty file is never cut at all. On Linux's ext4 a file
// cut to length 0 is flushed to the disk at once when it is closed, which
// would cost every frame file a disk write of its own.
class ExclusiveFile {
 public:
  // Raises EFCreateError; nothing is changed on disk when it does.
  static ExclusiveFile Create(const std::filesystem::path& path);

  ExclusiveFile(ExclusiveFile&& other) noexcept;
  ExclusiveFile& operator=(ExclusiveFile&&) = delete;
  ExclusiveFile(const ExclusiveFile&) = delete;
  ExclusiveFile& operator=(const ExclusiveFile&) = delete;
  ~ExclusiveFile();  // closes the file if Close was not reached

  // Writes every byte after those written before, repeating short writes. A
  // write that moves no byte or fails raises EWriteError; the file is then
  // cut after the bytes written before, which stay.
  void Write(const void* data, std::size_t size) { Write({ConstBytes{data, size}}); }
  // The pieces one after another, in one request where the system takes
  // several pieces at once (writev on Linux; one block on Windows).
  void Write(std::initializer_list<ConstBytes> pieces);

  // Cuts the file after the bytes written, when it held more, and closes
  // it; a failure the system reports only now (a delayed write error)
  // raises EWriteError rather than passing for success.
  void Close();

 private:
  ExclusiveFile(std::intptr_t handle, std::uint64_t size) : handle_(handle), size_on_disk_(size) {}
  // Cuts the file after the bytes written, when it holds more; false when
  // the system refuses.
  bool CutAfterWritten();
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
  std::uint64_t size_on_disk_ = 0;  // the file's length as far as we know it
  std::uint64_t written_ = 0;       // bytes written from its start
};

// A whole file in one go: created or rewritten with exclusive access, the
// pieces written in one request, closed. Errors as ExclusiveFile's.
void WriteWholeFile(const std::filesystem::path& path, std::initializer_list<ConstBytes> pieces);

// Whether a folder exists at the path, a link to a folder counting as one.
bool FolderExists(const std::filesystem::path& path);

// Creates the folder with any missing parent folders; false when it could
// not (the reason shows when a file is written into it).
bool CreateFolders(const std::filesystem::path& path);

// Reads a whole file opened for reading only; other processes may read it
// meanwhile but not write it. Only regular files are read: a folder, a pipe or
// a device raises EFOpenError like a missing file, so nothing can hang or read
// without end. The file is closed before the call returns.
std::vector<std::uint8_t> ReadFileShared(const std::filesystem::path& path);

}  // namespace platform
