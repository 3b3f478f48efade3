/*
 * Reaches folders whose paths are too long for one system call by walking them name by name, each
 * step relative to the descriptor of the folder before. The public functions open their folder
 * through OpenPath and then use bare names under that descriptor, and removal descends the same
 * way. A failing call mostly ends in a runtime_error carrying errno's text, which the destructor
 * of DeepFolder swallows.
 */
#include "support/deep_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testing_support {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

int OpenFolder(int at, const char* name) {
  const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail(std::string("cannot open the folder ") + name);
  return fd;
}

// A folder of a path of any length, opened name by name.
int OpenPath(const std::filesystem::path& path) {
  const std::string text = path.string();
  int folder = OpenFolder(AT_FDCWD, text.starts_with('/') ? "/" : ".");
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('/', at);
    if (end == std::string::npos) end = text.size();
    // Empty names are skipped, so "/a//b/" opens "/", then "a", then "b".
    if (end > at) {
      // The parent is closed once the child's open has been tried, so at most two descriptors are
      // held however deep the path is, and a failure leaves none behind.
      const int next = ::openat(folder, text.substr(at, end - at).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(folder);
      if (next < 0) Fail("cannot open the folder " + text);
      folder = next;
    }
    at = end + 1;
  }
  return folder;
}

// Closes its descriptor when the scope ends, also by a throw. Keep one object per descriptor,
// since a copy would close it twice.
struct Fd {
  int fd;
  ~Fd() { ::close(fd); }
};

// The entries of the open folder, "." and ".." left out.
std::vector<std::string> Entries(int folder) {
  // closedir also closes the descriptor given to fdopendir, so a duplicate is handed over and the
  // caller's stays open. Both share one read position: a second listing through the same
  // descriptor would start where this one ended.
  const int copy = ::dup(folder);
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    ::close(copy);
    Fail("cannot list a folder");
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveEntry(int folder, const std::string& name) {
  struct stat info {};
  // A link is examined itself, so a link to a folder is unlinked and its target keeps its
  // contents.
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    {
      const Fd inner{OpenFolder(folder, name.c_str())};
      // Each level holds its descriptor open while its entries go, so the depth is bounded by the
      // process's descriptor limit.
      for (const std::string& entry : Entries(inner.fd)) RemoveEntry(inner.fd, entry);
    }
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) Fail("cannot remove the folder " + name);
  } else if (::unlinkat(folder, name.c_str(), 0) != 0) {
    Fail("cannot remove " + name);
  }
}

}  // namespace

DeepFolder::DeepFolder(const std::filesystem::path& base, std::size_t length) : base_(base) {
  std::string path = base.string();
  // The least that can be added is a slash and a name of one character.
  if (path.size() + 2 > length) throw std::invalid_argument("the base is too long for the deep folder");
  int folder = OpenFolder(AT_FDCWD, path.c_str());
  // Names of up to 200 characters, the last one making the length exact.
  while (path.size() < length) {
    // The 1 taken off is the slash. From 10 characters to 212, 201 remain: a name of 200 would
    // leave room for a slash alone, so 199 is used, reaching 210, and "/d" completes 212.
    std::size_t size = std::min<std::size_t>(200, length - path.size() - 1);
    // Never leave a remainder too short for a name of its own.
    if (length - path.size() - 1 - size == 1) --size;
    const std::string name = std::string(size, 'd');
    if (::mkdirat(folder, name.c_str(), 0777) != 0) {
      ::close(folder);
      Fail("cannot make a deep folder");
    }
    // The topmost name is enough for the destructor, as removing it takes everything below along.
    if (first_.empty()) first_ = name;
    const int next = OpenFolder(folder, name.c_str());
    ::close(folder);
    folder = next;
    path += "/" + name;
  }
  ::close(folder);
  path_ = path;
}

DeepFolder::~DeepFolder() {
  try {
    RemoveIn(base_, first_);
  } catch (const std::exception&) {
    // Left to the temporary folder's own removal.
  }
}

std::map<std::string, std::vector<std::uint8_t>> FilesIn(const std::filesystem::path& folder) {
  const Fd dir{OpenPath(folder)};
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const std::string& name : Entries(dir.fd)) {
    // The entry is made before the type is checked, so folders and links appear with no bytes.
    std::vector<std::uint8_t>& bytes = files[name];
    struct stat info {};
    if (::fstatat(dir.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    const Fd file{::openat(dir.fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (file.fd < 0) Fail("cannot open " + name);
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
      if (got < 0) Fail("cannot read " + name);
      if (got == 0) break;
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
  }
  return files;
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  const Fd dir{OpenPath(folder)};
  return Entries(dir.fd);
}

void WriteIn(const std::filesystem::path& folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const Fd dir{OpenPath(folder)};
  const Fd file{::openat(dir.fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
  if (file.fd < 0) Fail("cannot create " + name);
  // A short write is thrown as a failure, not continued.
  if (::write(file.fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Fail("cannot write " + name);
}

void RemoveIn(const std::filesystem::path& folder, const std::string& name) {
  const Fd dir{OpenPath(folder)};
  RemoveEntry(dir.fd, name);
}

}  // namespace testing_support
