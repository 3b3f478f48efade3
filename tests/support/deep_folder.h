// Folders deeper than the paths Linux takes in one call (PATH_MAX, 4096
// bytes with the NUL), for the tests of export folders whose files' paths
// are longer than that. Everything here goes through handles of the
// folders (openat, mkdirat, unlinkat), on its own calls rather than the
// program's, so that what a test sees does not depend on the code it tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// A folder of exactly `length` characters of path, made under `base`
// (which must exist and be shorter) folder by folder, and removed with all
// it holds when the object ends.
class DeepFolder {
 public:
  DeepFolder(const std::filesystem::path& base, std::size_t length);
  ~DeepFolder();
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path base_;
  std::string first_;  // the first folder made under base_
  std::filesystem::path path_;
};

// The entries of a folder (of a path of any length), by name, with the bytes of
// each regular file (a folder's or a link's entry holds none); through the
// folder's handle, so that a file whose path is too long is read all the same.
std::map<std::string, std::vector<std::uint8_t>> FilesIn(const std::filesystem::path& folder);
// The same names alone, sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& folder);
// A file of the folder written whole.
void WriteIn(const std::filesystem::path& folder, const std::string& name, const std::vector<std::uint8_t>& bytes);
// Removes the entry of the folder and, for a folder, all it holds; nothing
// when it is not there.
void RemoveIn(const std::filesystem::path& folder, const std::string& name);

}  // namespace testing_support
