// Files as the program uses them: the GIF it reads whole while nobody may
// write it, and the files it writes with nobody else allowed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

// Bytes to write, one piece of a file's contents.
struct ConstBytes {
  const void* data;
  std::size_t size;
};

// A new file's handle kept open once the file is written, so that moving
// the file into its name later goes through it (RenameReplacing below): on
// Windows a rename by the paths opens the file once more and closes it
// again, which under Wine costs two more requests to its server a file. Only
// Windows keeps one; elsewhere it holds nothing and the move goes by the
// paths, which costs no more there. Closed when dropped.
class KeptFile {
 public:
  KeptFile() = default;
  KeptFile(KeptFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }
  KeptFile& operator=(KeptFile&& other) noexcept;
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;
  ~KeptFile() { Close(); }

  bool Holds() const { return handle_ != kNone; }
  std::intptr_t Handle() const { return handle_; }
  void Close() noexcept;

 private:
  friend class ExclusiveFile;
  explicit KeptFile(std::intptr_t handle) : handle_(handle) {}
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
};

// RenameReplacing (system.h) for the file `from` whose handle is kept:
// through the handle, which is closed then, or by the paths when it holds
// none; 0, else the system's error code.
int RenameReplacing(KeptFile file, const std::filesystem::path& from, const std::filesystem::path& to);

// A file replaced whole: its bytes go to a temporary file of a fresh name in
// the same folder, created with exclusive access, and that file is renamed
// over the name when Close is reached. A kill, a full disk or any failure
// leaves the older file at the name whole, or no file where there was none;
// never a file that is neither.
//
// What stands at the name decides, before anything is made:
// - nothing, a symbolic link (dangling or not) or a hard link: the name gets
//   a new file of its own; the link is replaced, never written through, and
//   nothing is created outside the folder;
// - a file the user may not write (read-only, access denied), a folder, a
//   pipe or a device: refused, as a create of the file itself would be;
// - a file that another process has open: refused, and it keeps every byte.
//   Windows finds it by opening it with share mode 0; Linux, whose locks
//   bind only the programs that take them, asks for a write lease (granted
//   only while nobody else has the file open) and then holds the file's
//   exclusive flock until the new file is renamed over it.
//
// Every message names the final path, never the temporary one.
//
// No fsync: the temporary file is renamed over the name when complete, and a
// kill of the program loses nothing that the kernel has (the page cache
// outlives the process). Only a power failure could leave a new name with
// blocks not yet on the disk, and ext4 writes the data of a file renamed over
// another before the rename reaches its journal. A sync per frame file would
// cost the export many times what the writing does.
class ExclusiveFile {
 public:
  // Raises EFCreateError; nothing is changed on disk when it does. `shown`
  // is the path the messages name, when the file is written somewhere other
  // than where the user will find it (the converter's staging folder).
  static ExclusiveFile Create(const std::filesystem::path& path, const std::filesystem::path& shown = {});

  // A file at a name that nothing has yet, written there directly: for a
  // folder of the program's own that nobody else writes into (the
  // converter's staging folder, whose files count only once the whole set
  // is marked complete), where a temporary name and a rename would only
  // cost time. A name that is taken is refused (EFCreateError); a failure
  // or a file given up without Close removes the file again.
  static ExclusiveFile CreateNew(const std::filesystem::path& path, const std::filesystem::path& shown = {});

  ExclusiveFile(ExclusiveFile&& other) noexcept;
  ExclusiveFile& operator=(ExclusiveFile&&) = delete;
  ExclusiveFile(const ExclusiveFile&) = delete;
  ExclusiveFile& operator=(const ExclusiveFile&) = delete;
  // Without Close: the temporary file is removed and the name keeps what
  // it had.
  ~ExclusiveFile();

  // Writes every byte after those written before, repeating short writes. A
  // write that moves no byte or fails raises EWriteError, the temporary file
  // is removed then, and the name keeps what it had.
  void Write(const void* data, std::size_t size) { Write({ConstBytes{data, size}}); }
  // The pieces one after another, in one request where the system takes
  // several pieces at once (writev on Linux; one block on Windows).
  void Write(std::initializer_list<ConstBytes> pieces);

  // Closes the temporary file and renames it over the name. A failure the
  // system reports only now (a delayed write error) raises EWriteError, a
  // rename the system refuses EFCreateError; either way the temporary file
  // is removed and the name keeps what it had.
  void Close();

  // Close for a file made by CreateNew, its handle kept for the rename that
  // moves it on (on Windows; elsewhere it is closed as by Close). Closing
  // the handle later reports nothing: a local file's delayed write error on
  // Windows comes from the system on its own, never from its CloseHandle.
  KeptFile CloseKept();

 private:
  ExclusiveFile(std::intptr_t handle, std::intptr_t held, std::filesystem::path path,
                std::filesystem::path temporary, std::filesystem::path shown)
      : handle_(handle), held_(held), path_(std::move(path)), temporary_(std::move(temporary)),
        shown_(std::move(shown)) {}
  // Closes what is open and removes the temporary file.
  void Discard() noexcept;
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;  // the temporary file
  std::intptr_t held_ = kClosed;    // the older file at the name, held while we write (Linux)
  std::filesystem::path path_;
  std::filesystem::path temporary_;
  std::filesystem::path shown_;
};

// A whole file in one go: replaced with exclusive access, the pieces written
// in one request, closed. Errors as ExclusiveFile's.
void WriteWholeFile(const std::filesystem::path& path, std::initializer_list<ConstBytes> pieces,
                    const std::filesystem::path& shown = {});
// The same for a new file at a free name (ExclusiveFile::CreateNew), its
// handle kept for its move (ExclusiveFile::CloseKept).
KeptFile WriteNewFileKept(const std::filesystem::path& path, std::initializer_list<ConstBytes> pieces,
                          const std::filesystem::path& shown = {});

// Raises the EFCreateError that ExclusiveFile::Create would raise for the
// name (a file held open, read-only, a folder, a pipe), without making or
// changing anything; what the converter asks of every name before it swaps
// a staged file in.
void CheckReplaceable(const std::filesystem::path& path, const std::filesystem::path& shown = {});

// The temporary files: hidden (a leading dot, and the hidden attribute on
// Windows), named ".tessevar-<process id>-<number>.tmp", so that a later run
// knows them and whose they were. They are the only files the program
// removes on its own in a folder it writes into.
std::filesystem::path TemporaryPathBeside(const std::filesystem::path& path);
// The process id in a temporary file's name, or 0 when the name is none.
unsigned long TemporaryFileOwner(const std::string& name);
// Removes the temporary files in the folder that a run killed before it
// could remove them left behind: only regular files of the pattern whose
// process no longer runs.
void RemoveStaleTemporaryFiles(const std::filesystem::path& folder);

// Makes a new folder at the path for files that count only once they move
// out of it (the converter's staging folder): never one already there, and
// hidden as the temporary files are (the name's leading dot; on Windows the
// hidden attribute as well). An empty text when made, else the system's text
// of why not.
std::string CreateHiddenFolder(const std::filesystem::path& path);

// Makes the folder at the path with any missing parent folders; a folder
// already there (made by another process a moment before, say) is taken as
// it is. No error when the path names a folder now, else the system's
// error of why not.
std::error_code MakeFolderPath(const std::filesystem::path& path);

// Whether a folder exists at the path, a link to a folder counting as one.
bool FolderExists(const std::filesystem::path& path);

// Creates the folder with any missing parent folders; false when it could
// not (the reason shows when a file is written into it).
bool CreateFolders(const std::filesystem::path& path);

// The first `count` bytes of the regular file at the path, or all of a
// shorter one; empty when no regular file is there (a link is never
// followed) or it cannot be read. What tells a frame file of this program's
// by its header, without reading the whole file.
std::vector<std::uint8_t> ReadFileStart(const std::filesystem::path& path, std::size_t count);

// Reads a whole file opened for reading only; other processes may read it
// meanwhile but not write it. Only regular files are read: a folder, a pipe or
// a device raises EFOpenError like a missing file, so nothing can hang or read
// without end. The file is closed before the call returns.
std::vector<std::uint8_t> ReadFileShared(const std::filesystem::path& path);

}  // namespace platform
