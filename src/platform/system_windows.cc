// The Windows half of the operating-system calls. Wide-character calls
// throughout: std::filesystem::path holds UTF-16 here, so a path with any
// letters reaches the system as it is, never through the ANSI code page.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/console_output.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/paths.h"
#include "platform/seams.h"
#include "platform/long_path.h"
#include "platform/stop_request.h"
#include "platform/system.h"

namespace platform {
namespace {

// Error codes travel as int through the error classes; GetLastError's DWORD
// values all fit (the system's codes stay below 2^31).
int LastError() { return static_cast<int>(::GetLastError()); }

std::string Utf8(const wchar_t* text, std::size_t length) {
  if (length == 0) return {};
  const int wide_length = static_cast<int>(std::min<std::size_t>(length, std::numeric_limits<int>::max()));
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, wide_length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string result(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, wide_length, result.data(), size, nullptr, nullptr);
  return result;
}

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// A device (NUL, CON, COM1), a pipe or a console is no file of ours: the
// bytes would go elsewhere, or a read could wait without end. They are
// refused as the system refuses a folder.
bool IsDiskFile(HANDLE handle) { return ::GetFileType(handle) == FILE_TYPE_DISK; }

struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() { ::CloseHandle(handle); }
};

// ReadFile and WriteFile take a DWORD count; larger blocks go in pieces.
constexpr std::size_t kMaxRequest = 1u << 30;

std::wstring CurrentFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length);  // the size it needs, its terminator included
  }
}

// The path as the system calls below are given it: in the long form when it
// is too long for the plain one (an artist's project folders nest deep), so
// that it works without the machine's long path switch. Messages keep
// showing the path as the user gave it.
std::wstring SystemPath(const std::filesystem::path& path) {
  const std::wstring& given = path.native();
  const std::wstring current = CurrentFolder();
  const std::u16string converted =
      LongPathForm(std::u16string(given.begin(), given.end()), std::u16string(current.begin(), current.end()));
  return std::wstring(converted.begin(), converted.end());
}

}  // namespace

std::string SystemErrorText(int error_code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, static_cast<DWORD>(error_code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) {
    // The system has no text for this code; say which code it was, as the
    // C library does for an errno it does not know.
    return "Unknown error " + std::to_string(static_cast<unsigned long>(static_cast<DWORD>(error_code)));
  }
  std::string text = Utf8(buffer, length);
  ::LocalFree(buffer);
  return TrimSystemText(std::move(text));
}

std::filesystem::path ExeName() {
  // MAX_PATH is only where most paths end: a long path (\\?\ or with long
  // path support) can reach 32767 characters, so the buffer grows until the
  // name fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0)
      throw Exception("Cannot read the program's own path. " + SystemErrorText(LastError()));
    if (length < size) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 65536)
      throw Exception("Cannot read the program's own path. " + SystemErrorText(ERROR_INSUFFICIENT_BUFFER));
    buffer.resize(buffer.size() * 2);
  }
}

unsigned AnsiCodePage() { return ::GetACP(); }

namespace {

// Bytes that are no UTF-8 become U+FFFD.
std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), std::numeric_limits<int>::max()));
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, result.data(), size);
  return result;
}

HANDLE StandardHandle(StandardStream stream) {
  return ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// Puts a buffer of ours under the stream when it leads to a console.
void WriteThroughConsole(std::ostream& stream, StandardStream which, std::unique_ptr<ConsoleBuffer>& buffer,
                         std::streambuf*& saved) {
  if (!IsConsole(which)) return;
  stream.flush();
  buffer = std::make_unique<ConsoleBuffer>([which](std::string_view text) { return WriteConsoleText(which, text); });
  saved = stream.rdbuf(buffer.get());
}

void Restore(std::ostream& stream, std::unique_ptr<ConsoleBuffer>& buffer, std::streambuf* saved) {
  if (!buffer) return;
  stream.flush();
  stream.rdbuf(saved);
  buffer.reset();
}

}  // namespace

bool IsConsole(StandardStream stream) {
  // Only a console has a console mode; a file, a pipe or NUL has none.
  DWORD mode = 0;
  return ::GetConsoleMode(StandardHandle(stream), &mode) != 0;
}

bool WriteConsoleText(StandardStream stream, std::string_view utf8) {
  const std::wstring text = WideFromUtf8(utf8);
  const HANDLE console = StandardHandle(stream);
  // In pieces: a console takes only so much in one call.
  constexpr std::size_t kPiece = 8192;
  std::size_t done = 0;
  while (done < text.size()) {
    std::size_t piece = std::min(kPiece, text.size() - done);
    // A letter beyond U+FFFF is two code units and goes out whole.
    if (piece < text.size() - done && piece > 1 && text[done + piece - 1] >= 0xD800 && text[done + piece - 1] < 0xDC00)
      --piece;
    DWORD written = 0;
    if (!::WriteConsoleW(console, text.data() + done, static_cast<DWORD>(piece), &written, nullptr) || written == 0)
      return false;
    done += written;
  }
  return true;
}

Utf8Console::Utf8Console() {
  WriteThroughConsole(std::cout, StandardStream::Output, output_, saved_output_);
  WriteThroughConsole(std::cerr, StandardStream::Error, error_, saved_error_);
}

Utf8Console::~Utf8Console() {
  Restore(std::cout, output_, saved_output_);
  Restore(std::cerr, error_, saved_error_);
}

namespace {

// What the system tells of the file or folder at the path, links followed;
// false when it cannot be opened. No access asked for: the information can
// be had even of a file that another process holds without sharing; folders
// need the backup flag to open. `disk_file`: whether it is a file on a disk
// (no device, pipe or console).
bool FileInformation(const std::filesystem::path& path, BY_HANDLE_FILE_INFORMATION* info, bool* disk_file) {
  const HANDLE handle =
      ::CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const HandleCloser closer{handle};
  *disk_file = IsDiskFile(handle);
  return ::GetFileInformationByHandle(handle, info) != 0;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  bool disk_file = false;
  if (!FileInformation(path, &info, &disk_file)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::optional<std::uint64_t> RegularFileSize(const std::filesystem::path& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  bool disk_file = false;
  if (!FileInformation(path, &info, &disk_file) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      !disk_file)
    return std::nullopt;
  return (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

std::string RemoveFile(const std::filesystem::path& path) {
  if (!::DeleteFileW(SystemPath(path).c_str())) return SystemErrorText(LastError());
  FileStepDone(FileStep::Removed, path);
  return {};
}

int RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING))
    return LastError();
  FileStepDone(FileStep::Renamed, to);
  return 0;
}

void KeptFile::Close() noexcept {
  if (handle_ != kNone) ::CloseHandle(AsHandle(handle_));
  handle_ = kNone;
}

int RenameReplacing(KeptFile file, const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!file.Holds()) return RenameReplacing(from, to);
  // What MoveFileExW does once it has opened the file: one request on the
  // handle, with the same rules (the older file at the name replaced in one
  // step, a link replaced and not followed, a file held open refused).
  const std::wstring target = SystemPath(to);
  const std::size_t name_bytes = target.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(info->FileName, target.c_str(), name_bytes + sizeof(wchar_t));
  if (!::SetFileInformationByHandle(AsHandle(file.Handle()), FileRenameInfo, info,
                                    static_cast<DWORD>(buffer.size())))
    return LastError();
  file.Close();
  FileStepDone(FileStep::Renamed, to);
  return 0;
}

std::vector<FolderEntry> ListFolder(const std::filesystem::path& folder) {
  std::vector<FolderEntry> entries;
  const std::wstring pattern = SystemPath(folder / L"*");
  WIN32_FIND_DATAW data{};
  const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const bool folder_entry = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entries.push_back(FolderEntry{Utf8(name.c_str(), name.size()), folder_entry && !link, !folder_entry && !link});
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return entries;
}

bool EntryExists(const std::filesystem::path& path) {
  return ::GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool RemoveEmptyFolder(const std::filesystem::path& path) {
  return ::RemoveDirectoryW(SystemPath(path).c_str()) != 0;
}

unsigned long CurrentProcessId() { return ::GetCurrentProcessId(); }

bool ProcessRunning(unsigned long process_id) {
  if (process_id == 0) return false;
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process_id));
  // ERROR_INVALID_PARAMETER: no process has that id. Any other refusal
  // (access denied) is a process that runs.
  if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  const HandleCloser closer{process};
  DWORD code = 0;
  return !::GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
}

std::optional<FolderLock> FolderLock::Take(const std::filesystem::path& folder, bool wait) {
  const std::optional<FileIdentity> identity = IdentityOf(folder);
  if (!identity)
    throw Exception("Cannot lock the folder \"" + DisplayPath(folder) + "\". " + SystemErrorText(LastError()));
  // A mutex is held by its thread until it is released or the process ends;
  // one left by a killed process is handed on as abandoned, which is free.
  // Global: a converter of another session into the same folder meets it too.
  wchar_t name[96];
  std::swprintf(name, sizeof name / sizeof name[0], L"Global\\tessevar-export-%016llx-%016llx",
                static_cast<unsigned long long>(identity->volume), static_cast<unsigned long long>(identity->file));
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr)
    throw Exception("Cannot lock the folder \"" + DisplayPath(folder) + "\". " + SystemErrorText(LastError()));
  // A stop asked for (its event set) ends the wait.
  const HANDLE objects[2] = {mutex, static_cast<HANDLE>(StopEvent())};
  const DWORD count = wait && objects[1] != nullptr ? 2 : 1;
  const DWORD waited = ::WaitForMultipleObjects(count, objects, FALSE, wait ? INFINITE : 0);
  if (waited == WAIT_OBJECT_0 + 1) {
    ::CloseHandle(mutex);
    throw Stopped();
  }
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
    return FolderLock(reinterpret_cast<std::intptr_t>(mutex), identity->volume, identity->file);
  ::CloseHandle(mutex);
  if (waited == WAIT_TIMEOUT) return std::nullopt;
  throw Exception("Cannot lock the folder \"" + DisplayPath(folder) + "\". " + SystemErrorText(LastError()));
}

bool FolderLock::Names(const std::filesystem::path& folder) const {
  const std::optional<FileIdentity> identity = IdentityOf(folder);
  return identity && identity->volume == volume_ && identity->file == file_ && FolderExists(folder);
}

FolderLock::~FolderLock() {
  if (handle_ == kNone) return;
  ::ReleaseMutex(AsHandle(handle_));
  ::CloseHandle(AsHandle(handle_));
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  const wchar_t* line = ::GetCommandLineW();
  const std::vector<std::u16string> wide =
      SplitCommandLine(std::u16string_view(reinterpret_cast<const char16_t*>(line), std::wcslen(line)));
  if (wide.empty()) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(wide.size());
  for (const std::u16string& argument : wide)
    arguments.push_back(Utf8(reinterpret_cast<const wchar_t*>(argument.data()), argument.size()));
  return arguments;
}

namespace {

const std::filesystem::path& Shown(const std::filesystem::path& path, const std::filesystem::path& shown) {
  return shown.empty() ? path : shown;
}

// The checks a replacement must pass, made on the file at the name: opened
// for reading and writing with share mode 0, it is refused with the
// system's sharing violation while anybody else has it open, with access
// denied when it is read-only, a folder or a device. Nothing at the name,
// or a symbolic link (replaced, never followed), passes. The file is
// closed again before the call returns: the rename needs it free.
void CheckExisting(const std::filesystem::path& path, const std::filesystem::path& shown) {
  const HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const int error = LastError();
    // A missing folder shows in the creation of the temporary file.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
    throw EFCreateError(shown, error);
  }
  const HandleCloser closer{handle};
  if (!IsDiskFile(handle)) throw EFCreateError(shown, ERROR_ACCESS_DENIED);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) throw EFCreateError(shown, LastError());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return;
  // A hidden or system file is refused as access denied rather than
  // replaced, as the system refuses to replace one with a normal file.
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0)
    throw EFCreateError(shown, ERROR_ACCESS_DENIED);
}

}  // namespace

void CheckReplaceable(const std::filesystem::path& path, const std::filesystem::path& shown) {
  CheckExisting(path, Shown(path, shown));
}

ExclusiveFile ExclusiveFile::Create(const std::filesystem::path& path, const std::filesystem::path& shown) {
  const std::filesystem::path& named = Shown(path, shown);
  CheckExisting(path, named);
  // A fresh name, made with CREATE_NEW and share mode 0: nobody else may
  // open it while it is ours. Hidden until it is complete.
  std::filesystem::path temporary = TemporaryPathBeside(path);
  const HANDLE handle = ::CreateFileW(SystemPath(temporary).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw EFCreateError(named, LastError());
  FileStepDone(FileStep::TemporaryCreated, temporary);
  return ExclusiveFile(reinterpret_cast<std::intptr_t>(handle), kClosed, path, std::move(temporary), named);
}

ExclusiveFile ExclusiveFile::CreateNew(const std::filesystem::path& path, const std::filesystem::path& shown) {
  // DELETE as well, for a rename through the handle (CloseKept).
  const HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw EFCreateError(Shown(path, shown), LastError());
  FileStepDone(FileStep::TemporaryCreated, path);
  // The file is its own temporary file: removed on failure, never renamed.
  return ExclusiveFile(reinterpret_cast<std::intptr_t>(handle), kClosed, path, path, Shown(path, shown));
}

ExclusiveFile::ExclusiveFile(ExclusiveFile&& other) noexcept
    : handle_(other.handle_), held_(other.held_), path_(std::move(other.path_)),
      temporary_(std::move(other.temporary_)), shown_(std::move(other.shown_)) {
  other.handle_ = kClosed;
  other.held_ = kClosed;
  other.temporary_.clear();
}

void ExclusiveFile::Discard() noexcept {
  if (handle_ != kClosed) ::CloseHandle(AsHandle(handle_));
  handle_ = kClosed;
  if (!temporary_.empty()) {
    const std::wstring system = SystemPath(temporary_);
    // A hidden file is removed all the same; the attribute only keeps it
    // out of sight.
    ::DeleteFileW(system.c_str());
    FileStepDone(FileStep::Removed, temporary_);
  }
  temporary_.clear();
}

ExclusiveFile::~ExclusiveFile() { Discard(); }

void ExclusiveFile::Write(std::initializer_list<ConstBytes> pieces) {
  // WriteFile takes one block (its gathering form needs unbuffered,
  // page-aligned files): several pieces are joined first.
  std::vector<unsigned char> joined;
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
  for (const ConstBytes& piece : pieces) {
    if (piece.size == 0) continue;
    if (size == 0) {
      bytes = static_cast<const unsigned char*>(piece.data);
    } else {
      if (joined.empty()) joined.assign(bytes, bytes + size);
      const auto* more = static_cast<const unsigned char*>(piece.data);
      joined.insert(joined.end(), more, more + piece.size);
      bytes = joined.data();
    }
    size += piece.size;
  }
  while (size > 0) {
    const DWORD request = static_cast<DWORD>(std::min(size, kMaxRequest));
    DWORD written = 0;
    if (!::WriteFile(AsHandle(handle_), bytes, request, &written, nullptr) || written == 0) {
      const int error = written == 0 && ::GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : LastError();
      // The older file stays whole at the name; the new bytes go.
      Discard();
      throw EWriteError(shown_, error);
    }
    bytes += written;
    size -= written;
  }
}

KeptFile ExclusiveFile::CloseKept() {
  if (temporary_ != path_) {
    Close();
    return KeptFile();
  }
  KeptFile kept(handle_);
  handle_ = kClosed;
  FileStepDone(FileStep::TemporaryWritten, temporary_);
  temporary_.clear();
  return kept;
}

void ExclusiveFile::Close() {
  const HANDLE handle = AsHandle(handle_);
  handle_ = kClosed;
  if (!::CloseHandle(handle)) {
    const int error = LastError();
    Discard();
    throw EWriteError(shown_, error);
  }
  if (temporary_ == path_) {
    FileStepDone(FileStep::TemporaryWritten, temporary_);
    temporary_.clear();
    return;
  }
  const std::wstring temporary = SystemPath(temporary_);
  // The file takes its place as a normal file: the rename keeps attributes.
  ::SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
  FileStepDone(FileStep::TemporaryWritten, temporary_);
  // The name is asked again right before the rename: a program that opened
  // the file since is refused with the sharing violation it causes, which
  // tells the user more than the rename's own access denied.
  try {
    CheckExisting(path_, shown_);
  } catch (...) {
    Discard();
    throw;
  }
  if (!::MoveFileExW(temporary.c_str(), SystemPath(path_).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const int error = LastError();
    Discard();
    throw EFCreateError(shown_, error);
  }
  temporary_.clear();
  FileStepDone(FileStep::Renamed, path_);
}

bool FolderExists(const std::filesystem::path& path) {
  // GetFileAttributesW follows no link; opening the folder does.
  const HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  HandleCloser closer{handle};
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string CreateHiddenFolder(const std::filesystem::path& path) {
  const std::wstring name = SystemPath(path);
  if (!::CreateDirectoryW(name.c_str(), nullptr)) return SystemErrorText(LastError());
  // Only Explorer's view depends on the attribute: a folder it could not be
  // set on still works, so the run goes on.
  ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  FileStepDone(FileStep::FolderMade, path);
  return {};
}

bool CreateFolders(const std::filesystem::path& path) {
  if (FolderExists(path)) return true;
  const std::filesystem::path parent = path.parent_path();
  if (!parent.empty() && parent != path && !CreateFolders(parent)) return false;
  return ::CreateDirectoryW(SystemPath(path).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

std::vector<std::uint8_t> ReadFileShared(const std::filesystem::path& path) {
  // Others may read the file meanwhile but not write it; an open fails with
  // a sharing violation while somebody has it open for writing.
  const HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw EFOpenError(path, LastError());
  HandleCloser closer{handle};
  if (!IsDiskFile(handle)) throw EFOpenError(path, ERROR_ACCESS_DENIED);

  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle, &size)) throw EFOpenError(path, LastError());
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
  } catch (const std::bad_alloc&) {
    throw EFOpenError(path, ERROR_NOT_ENOUGH_MEMORY);
  } catch (const std::length_error&) {
    throw EFOpenError(path, ERROR_NOT_ENOUGH_MEMORY);
  }
  // With writers shut out by the share mode the size cannot change while
  // the file is open, so the bytes it reported are all there is.
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const DWORD request = static_cast<DWORD>(std::min(bytes.size() - filled, kMaxRequest));
    DWORD got = 0;
    if (!::ReadFile(handle, bytes.data() + filled, request, &got, nullptr))
      throw EFOpenError(path, LastError());
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

std::vector<std::uint8_t> ReadFileStart(const std::filesystem::path& path, std::size_t count) {
  std::vector<std::uint8_t> bytes;
  // A link is opened itself, and then refused below, never followed.
  const HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return bytes;
  HandleCloser closer{handle};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!IsDiskFile(handle) || !::GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
    return bytes;
  bytes.resize(count);
  std::size_t filled = 0;
  while (filled < count) {
    const DWORD request = static_cast<DWORD>(std::min(count - filled, kMaxRequest));
    DWORD got = 0;
    if (!::ReadFile(handle, bytes.data() + filled, request, &got, nullptr) || got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace platform
