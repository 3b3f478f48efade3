// Files as the program uses them: the GIF it reads whole while nobody may
// write it, and the files it writes with nobody else allowed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform {

// A file created (or truncated) for reading and writing with exclusive access.
// A file that another process has open is refused before anything is
// truncated, so it keeps every byte it had: Windows refuses it by the share
// mode; Linux, whose locks bind only the programs that take them, asks for a
// write lease first (granted only while nobody else has the file open) and
// takes the exclusive flock after it.
class ExclusiveFile {
 public:
  // Raises EFCreateError; nothing is changed on disk when it does.
  static ExclusiveFile Create(const std::filesystem::path& path);

  ExclusiveFile(ExclusiveFile&& other) noexcept;
  ExclusiveFile& operator=(ExclusiveFile&&) = delete;
  ExclusiveFile(const ExclusiveFile&) = delete;
  ExclusiveFile& operator=(const ExclusiveFile&) = delete;
  ~ExclusiveFile();  // closes the file if Close was not reached

  // Writes every byte, repeating short writes. A write that moves no byte or
  // fails raises EWriteError; the bytes written before stay.
  void Write(const void* data, std::size_t size);

  // Closes the file; a failure the system reports only now (a delayed write
  // error) raises EWriteError rather than passing for success.
  void Close();

 private:
  explicit ExclusiveFile(std::intptr_t handle) : handle_(handle) {}
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
};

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
