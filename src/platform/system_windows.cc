// The Windows half of the operating-system calls. Wide-character calls
// throughout: std::filesystem::path holds UTF-16 here, so a path with any
// letters reaches the system as it is, never through the ANSI code page.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "platform/console_output.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/long_path.h"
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

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
  // No access asked for: the identity can be had even of a file that another
  // process holds without sharing; folders need the backup flag to open.
  const HANDLE handle =
      ::CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const HandleCloser closer{handle};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::string RemoveFile(const std::filesystem::path& path) {
  if (::DeleteFileW(SystemPath(path).c_str())) return {};
  return SystemErrorText(LastError());
}

int RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING))
    return 0;
  return LastError();
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i], std::wcslen(wide[i])));
  ::LocalFree(wide);
  return arguments;
}

ExclusiveFile ExclusiveFile::Create(const std::filesystem::path& path) {
  // Share mode 0: nobody else may open the file while it is ours, and the
  // call fails with a sharing violation while anybody else has it open.
  // OPEN_ALWAYS opens an existing file as it is (it is written over and cut
  // at the end, see files.h) and makes a missing one with normal attributes.
  // A read-only file is refused as access denied.
  const HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw EFCreateError(path, LastError());
  const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
  if (!IsDiskFile(handle)) {
    ::CloseHandle(handle);
    throw EFCreateError(path, ERROR_ACCESS_DENIED);
  }
  std::uint64_t size = 0;
  if (existed) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
      const int error = LastError();
      ::CloseHandle(handle);
      throw EFCreateError(path, error);
    }
    // A hidden or system file is refused as access denied rather than
    // replaced, as the system refuses to replace one with a normal file.
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
      ::CloseHandle(handle);
      throw EFCreateError(path, ERROR_ACCESS_DENIED);
    }
    size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  }
  return ExclusiveFile(reinterpret_cast<std::intptr_t>(handle), size);
}

ExclusiveFile::ExclusiveFile(ExclusiveFile&& other) noexcept
    : handle_(other.handle_), size_on_disk_(other.size_on_disk_), written_(other.written_) {
  other.handle_ = kClosed;
}

ExclusiveFile::~ExclusiveFile() {
  if (handle_ != kClosed) ::CloseHandle(AsHandle(handle_));
}

bool ExclusiveFile::CutAfterWritten() {
  if (size_on_disk_ <= written_) return true;
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(written_);
  if (!::SetFilePointerEx(AsHandle(handle_), end, nullptr, FILE_BEGIN) || !::SetEndOfFile(AsHandle(handle_)))
    return false;
  size_on_disk_ = written_;
  return true;
}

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
      // What the disk took stays, and nothing of an older file after it.
      written_ += written;
      CutAfterWritten();
      throw EWriteError();
    }
    written_ += written;
    size_on_disk_ = std::max(size_on_disk_, written_);
    bytes += written;
    size -= written;
  }
}

void ExclusiveFile::Close() {
  const bool cut = CutAfterWritten();
  const HANDLE handle = AsHandle(handle_);
  handle_ = kClosed;
  if (!::CloseHandle(handle) || !cut) throw EWriteError();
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

}  // namespace platform
