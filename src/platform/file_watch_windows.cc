// ReadDirectoryChangesW on each watched folder, overlapped, and one
// WaitForMultipleObjects over their events and the wake handle.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/errors.h"
#include "platform/file_watch.h"
#include "platform/files.h"
#include "platform/long_path.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace platform {
namespace {

// A file's name created, removed or renamed (a save by a new file renamed
// over the old), and its contents written.
constexpr DWORD kNotify = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;
constexpr DWORD kBufferBytes = 64 * 1024;

std::string Quoted(const std::filesystem::path& path) { return "\"" + DisplayPath(path) + "\""; }

// In the long form where the plain one is too long, as the other calls of
// this half take paths.
std::wstring SystemFolderPath(const std::filesystem::path& folder) {
  std::error_code ignored;
  const std::wstring absolute = std::filesystem::absolute(folder, ignored).native();
  const std::u16string wide(absolute.begin(), absolute.end());
  const std::u16string converted = LongPathForm(wide, wide);
  return std::wstring(converted.begin(), converted.end());
}

}  // namespace

struct FileWatch::System {
  struct Folder {
    std::filesystem::path path;
    std::optional<FileIdentity> identity;
    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    // DWORD-aligned, as the records are.
    std::unique_ptr<DWORD[]> buffer = std::make_unique<DWORD[]>(kBufferBytes / sizeof(DWORD));
    bool reading = false;
    // The folder's parent, watched for its entries' names only: where the
    // system does not end a watch whose folder is removed (Wine), the
    // parent's change tells of it. The number of the folder it guards; -1
    // for a folder watched for its own sake.
    int guards = -1;
  };
  HANDLE wake = nullptr;
  std::vector<std::unique_ptr<Folder>> folders;  // the folder's number is its index

  // A folder's watch opened; its number. `guards`: the number of the
  // folder whose parent this is, -1 for a folder watched for its own sake.
  int Open(const std::filesystem::path& folder, const std::optional<FileIdentity>& identity, int guards) {
    auto watched = std::make_unique<System::Folder>();
    watched->path = folder;
    watched->identity = identity;
    watched->guards = guards;
    // Every sharing allowed, deleting included: the watch must not keep the
    // user from renaming or removing the folder.
    watched->handle = ::CreateFileW(SystemFolderPath(folder).c_str(), FILE_LIST_DIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (watched->handle == INVALID_HANDLE_VALUE)
      throw Exception("cannot watch the folder " + Quoted(folder) + ": " +
                      SystemErrorText(static_cast<int>(::GetLastError())));
    watched->overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (watched->overlapped.hEvent == nullptr) {
      const int error = static_cast<int>(::GetLastError());
      ::CloseHandle(watched->handle);
      throw Exception("cannot watch the folder " + Quoted(folder) + ": " + SystemErrorText(error));
    }
    folders.push_back(std::move(watched));
    const int number = static_cast<int>(folders.size() - 1);
    Read(number);
    return number;
  }

  void Read(int number) {
    Folder& folder = *folders[static_cast<std::size_t>(number)];
    ::ResetEvent(folder.overlapped.hEvent);
    const DWORD notify = folder.guards >= 0 ? FILE_NOTIFY_CHANGE_DIR_NAME : kNotify;
    folder.reading = ::ReadDirectoryChangesW(folder.handle, folder.buffer.get(), kBufferBytes, FALSE, notify,
                                             nullptr, &folder.overlapped, nullptr) != 0;
    if (!folder.reading) {
      const int error = static_cast<int>(::GetLastError());
      // A parent that cannot be watched only takes the second way away.
      if (folder.guards >= 0) return;
      if (!FolderExists(folder.path))
        throw Exception("the watched folder " + Quoted(folder.path) + " was removed or moved away");
      throw Exception("cannot watch the folder " + Quoted(folder.path) + ": " + SystemErrorText(error));
    }
  }
};

FileWatch::FileWatch(std::intptr_t wake) : system_(std::make_unique<System>()) {
  system_->wake = wake == -1 ? nullptr : reinterpret_cast<HANDLE>(wake);
}

FileWatch::~FileWatch() {
  for (const auto& folder : system_->folders) {
    if (folder->reading) {
      ::CancelIoEx(folder->handle, &folder->overlapped);
      DWORD ignored = 0;
      ::GetOverlappedResult(folder->handle, &folder->overlapped, &ignored, TRUE);
    }
    ::CloseHandle(folder->handle);
    ::CloseHandle(folder->overlapped.hEvent);
  }
}

int FileWatch::WatchFolder(const std::filesystem::path& folder) {
  const std::optional<FileIdentity> identity = IdentityOf(folder);
  for (std::size_t i = 0; i < system_->folders.size(); ++i)
    if (identity && system_->folders[i]->guards < 0 && system_->folders[i]->identity == identity)
      return static_cast<int>(i);
  // One wait takes at most MAXIMUM_WAIT_OBJECTS handles, the wake handle
  // among them; the converter's thirteen slots need far fewer.
  if (system_->folders.size() + 2 >= MAXIMUM_WAIT_OBJECTS)
    throw Exception("cannot watch the folder " + Quoted(folder) + ": too many folders are watched");
  const int number = system_->Open(folder, identity, -1);
  // Its parent too, where it has one; one that cannot be opened is left.
  const std::filesystem::path parent = AbsolutePath(folder).parent_path();
  if (!parent.empty() && parent != AbsolutePath(folder)) {
    try {
      system_->Open(parent, IdentityOf(parent), number);
    } catch (const Exception&) {
    }
  }
  return number;
}


std::vector<FileWatch::Change> FileWatch::Wait(std::optional<std::chrono::milliseconds> timeout) {
  std::vector<HANDLE> handles;
  for (const auto& folder : system_->folders) handles.push_back(folder->overlapped.hEvent);
  if (system_->wake != nullptr) handles.push_back(system_->wake);
  std::vector<Change> changes;
  if (handles.empty()) return changes;
  const DWORD wait_ms =
      timeout ? static_cast<DWORD>(std::clamp<long long>(timeout->count(), 0, INFINITE - 1)) : INFINITE;
  const DWORD waited = ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, wait_ms);
  if (waited == WAIT_TIMEOUT || waited == WAIT_FAILED) return changes;
  // Every folder whose read has completed, not only the first one.
  for (std::size_t number = 0; number < system_->folders.size(); ++number) {
    System::Folder& folder = *system_->folders[number];
    if (::WaitForSingleObject(folder.overlapped.hEvent, 0) != WAIT_OBJECT_0) continue;
    DWORD bytes = 0;
    const bool read = ::GetOverlappedResult(folder.handle, &folder.overlapped, &bytes, FALSE) != 0;
    folder.reading = false;
    if (folder.guards >= 0) {
      // A name changed beside the watched folder: is the folder still there?
      const System::Folder& guarded = *system_->folders[static_cast<std::size_t>(folder.guards)];
      if (!FolderExists(guarded.path))
        throw Exception("the watched folder " + Quoted(guarded.path) + " was removed or moved away");
      system_->Read(static_cast<int>(number));
      continue;
    }
    if (!read || !FolderExists(folder.path)) {
      if (!FolderExists(folder.path))
        throw Exception("the watched folder " + Quoted(folder.path) + " was removed or moved away");
      bytes = 0;  // a failed read: every entry counts as changed
    }
    if (bytes == 0) {
      // The system's buffer overflowed: it no longer knows what changed.
      changes.push_back(Change{static_cast<int>(number), {}});
    } else {
      const auto* base = reinterpret_cast<const unsigned char*>(folder.buffer.get());
      for (DWORD at = 0;;) {
        FILE_NOTIFY_INFORMATION record;
        std::memcpy(&record, base + at, offsetof(FILE_NOTIFY_INFORMATION, FileName));
        std::wstring name(record.FileNameLength / sizeof(wchar_t), L'\0');
        std::memcpy(name.data(), base + at + offsetof(FILE_NOTIFY_INFORMATION, FileName), record.FileNameLength);
        changes.push_back(Change{static_cast<int>(number), std::filesystem::path(name)});
        if (record.NextEntryOffset == 0) break;
        at += record.NextEntryOffset;
      }
    }
    system_->Read(static_cast<int>(number));
  }
  return changes;
}

}  // namespace platform
