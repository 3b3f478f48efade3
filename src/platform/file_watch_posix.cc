// inotify on the watched folders, poll() on its descriptor and the wake
// handle together.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <string>

#include "platform/errors.h"
#include "platform/file_watch.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace platform {
namespace {

// Every way a save reaches a name: written and closed or changed in place
// (IN_MODIFY tells a writer that pauses with the file open, so that the
// quiet time is counted from its last write), created, removed, renamed in
// or out; and the folder itself removed or moved away.
constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string Quoted(const std::filesystem::path& path) { return "\"" + DisplayPath(path) + "\""; }

}  // namespace

struct FileWatch::System {
  int inotify = -1;
  int wake = -1;
  std::map<int, std::filesystem::path> folders;  // by watch descriptor, which is the folder's number
};

FileWatch::FileWatch(std::intptr_t wake) : system_(std::make_unique<System>()) {
  system_->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (system_->inotify < 0) {
    const int error = errno;
    if (error == EMFILE)
      throw Exception(
          "cannot watch files: the system's limit of inotify instances is reached (raise "
          "fs.inotify.max_user_instances)");
    throw Exception("cannot watch files: " + SystemErrorText(error));
  }
  system_->wake = static_cast<int>(wake);
}

FileWatch::~FileWatch() { ::close(system_->inotify); }

int FileWatch::WatchFolder(const std::filesystem::path& folder) {
  const int watch = ::inotify_add_watch(system_->inotify, folder.c_str(), kEvents);
  if (watch < 0) {
    const int error = errno;
    if (error == ENOSPC)
      throw Exception("cannot watch the folder " + Quoted(folder) +
                      ": the system's limit of inotify watches is reached (raise fs.inotify.max_user_watches)");
    throw Exception("cannot watch the folder " + Quoted(folder) + ": " + SystemErrorText(error));
  }
  system_->folders.emplace(watch, folder);
  return watch;
}

std::vector<FileWatch::Change> FileWatch::Wait(std::optional<std::chrono::milliseconds> timeout) {
  pollfd fds[2] = {{system_->inotify, POLLIN, 0}, {system_->wake, POLLIN, 0}};
  const nfds_t count = system_->wake >= 0 ? 2 : 1;
  const int wait_ms =
      timeout ? static_cast<int>(std::min<long long>(std::max<long long>(timeout->count(), 0), INT_MAX)) : -1;
  const int ready = ::poll(fds, count, wait_ms);
  std::vector<Change> changes;
  if (ready <= 0 || (fds[0].revents & POLLIN) == 0) return changes;  // the time is up, woken, or a signal
  // Room for many events at once, aligned as the records are.
  alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
  for (;;) {
    const ssize_t got = ::read(system_->inotify, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EAGAIN: everything read
    for (ssize_t at = 0; at < got;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      if ((event.mask & IN_Q_OVERFLOW) != 0) {
        for (const auto& [watch, folder] : system_->folders) changes.push_back(Change{watch, {}});
        continue;
      }
      const auto folder = system_->folders.find(event.wd);
      if (folder == system_->folders.end()) continue;
      if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0)
        throw Exception("the watched folder " + Quoted(folder->second) + " was removed or moved away");
      if (event.len == 0) continue;
      changes.push_back(Change{event.wd, std::filesystem::path(std::string(name, ::strnlen(name, event.len)))});
    }
  }
  return changes;
}

}  // namespace platform
