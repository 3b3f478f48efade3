// The export folder as the converter sees it after a run: which of its
// files are leftovers of earlier runs, and their removal by --clean.
//
// What the converter writes or removes, everywhere: it writes only the files
// of its export set (the frame files and liste.txt of the target folder) and
// the contact sheet it was asked for; it removes only frame files that an
// earlier conversion wrote; it never writes or removes an input GIF or any
// other file of the user's.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/export_names.h"
#include "platform/system.h"

namespace engine {

// The leftovers in the folder, by name, sorted: files named as the run names
// frame files (ParseFrameFileName) that `listed` does not hold, that
// are regular files (a link is never followed nor counted) beginning with a
// frame file's header (formats::IsFrameFileHeader), and that are none of the inputs. Empty when the
// folder cannot be read.
std::vector<std::string> Leftovers(const std::filesystem::path& folder,
                                   const std::set<FrameFileNumbers>& listed,
                                   const std::vector<platform::FileIdentity>& inputs);

// Whether the file is a frame file this program wrote: a regular file (a
// link is never followed) that begins with the header it writes.
bool IsFrameFileOfOurs(const std::filesystem::path& path);

// Removes the named files from the folder, each on its own: one that cannot
// be removed is kept with the system's reason, and the others still go.
struct Removal {
  std::vector<std::string> removed;
  std::vector<std::pair<std::string, std::string>> not_removed;  // name, reason
};
Removal RemoveFiles(const std::filesystem::path& folder, const std::vector<std::string>& names);

// Whether `path` is (or, where nothing is there yet, would be) a file of the
// folder's export set: its liste.txt or a frame file named for one of
// `groups` (all when empty). Where the file exists, by its identity, so that
// a link or another spelling of the path counts; else by the folder the path
// names and the file name.
bool IsExportSetFile(const std::filesystem::path& path, const std::filesystem::path& folder,
                     const std::set<int>& groups = {});

// The index of the first of `paths` that IsExportSetFile holds true for, or
// none; the folder is read once, however many paths are asked about.
std::optional<std::size_t> FirstExportSetFile(const std::vector<std::filesystem::path>& paths,
                                              const std::filesystem::path& folder,
                                              const std::set<int>& groups = {});

}  // namespace engine
