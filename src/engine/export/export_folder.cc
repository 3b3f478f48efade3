#include "engine/export/export_folder.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/export_names.h"
#include "formats/bitmap_file.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace engine {
namespace {

bool SameName(const std::string& a, const std::string& b) {
  return FolderNameKey(a) == FolderNameKey(b);
}

bool IsExportSetName(const std::string& name, const std::set<int>& groups) {
  if (SameName(name, kFrameListName)) return true;
  const std::optional<FrameFileNumbers> numbers = ParseFrameFileName(name);
  return numbers && (groups.empty() || groups.count(numbers->group) > 0);
}

}  // namespace

std::vector<std::string> Leftovers(const std::filesystem::path& folder,
                                   const std::set<FrameFileNumbers>& listed,
                                   const std::vector<platform::FileIdentity>& inputs) {
  std::vector<std::string> found;
  for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
    const std::optional<FrameFileNumbers> numbers = ParseFrameFileName(entry.name);
    if (!numbers || listed.count(*numbers) > 0 || !entry.regular_file) continue;
    const std::filesystem::path path = PathInFolder(folder, entry.name);
    if (!formats::IsFrameFileHeader(platform::ReadFileStart(path, formats::kBitmapHeaderSize))) continue;
    const std::optional<platform::FileIdentity> identity = platform::IdentityOf(path);
    if (!identity || std::find(inputs.begin(), inputs.end(), *identity) != inputs.end()) continue;
    found.push_back(entry.name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool IsFrameFileOfOurs(const std::filesystem::path& path) {
  // A link is never followed: ReadFileStart reads regular files alone.
  return formats::IsFrameFileHeader(platform::ReadFileStart(path, formats::kBitmapHeaderSize));
}

Removal RemoveFiles(const std::filesystem::path& folder, const std::vector<std::string>& names) {
  Removal result;
  for (const std::string& name : names) {
    const std::string reason = platform::RemoveFile(PathInFolder(folder, name));
    if (reason.empty())
      result.removed.push_back(name);
    else
      result.not_removed.emplace_back(name, reason);
  }
  return result;
}

std::optional<std::size_t> FirstExportSetFile(const std::vector<std::filesystem::path>& paths,
                                              const std::filesystem::path& folder,
                                              const std::set<int>& groups) {
  // The path's own folder and name: the file that is there or would be made.
  std::optional<std::size_t> first;
  for (std::size_t i = 0; i < paths.size() && !first; ++i)
    if (platform::SameFile(platform::NormalPath(paths[i]).parent_path(), folder) &&
        IsExportSetName(FileNameOf(platform::NormalPath(paths[i])), groups))
      first = i;
  // An existing file reached some other way (a link, a second name). The
  // folder is read once for all the paths, and only a file of the same size
  // can be the same file: asking a file's identity means opening it, which
  // costs more than the whole conversion of a frame on some systems, and an
  // everyday export folder holds hundreds of frame files.
  struct Existing {
    std::size_t index;
    platform::FileIdentity identity;
    std::uint64_t size;
  };
  std::vector<Existing> existing;
  for (std::size_t i = 0; i < (first ? *first : paths.size()); ++i) {
    const std::optional<std::uint64_t> size = platform::RegularFileSize(paths[i]);
    if (!size) continue;  // not there, or no regular file: it has no other name here
    if (const std::optional<platform::FileIdentity> identity = platform::IdentityOf(paths[i]))
      existing.push_back(Existing{i, *identity, *size});
  }
  if (existing.empty()) return first;
  for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
    if (!IsExportSetName(entry.name, groups)) continue;
    const std::filesystem::path path = PathInFolder(folder, entry.name);
    const std::optional<std::uint64_t> size = platform::RegularFileSize(path);
    if (!size) continue;
    std::optional<platform::FileIdentity> identity;  // asked only when a size matches
    for (const Existing& e : existing) {
      if (e.size != *size || (first && *first <= e.index)) continue;
      if (!identity) identity = platform::IdentityOf(path);
      if (identity == e.identity) first = e.index;
    }
  }
  return first;
}

bool IsExportSetFile(const std::filesystem::path& path, const std::filesystem::path& folder,
                     const std::set<int>& groups) {
  return FirstExportSetFile({path}, folder, groups).has_value();
}

}  // namespace engine
