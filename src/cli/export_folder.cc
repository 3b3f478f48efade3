/*
 * Tells the converter's own files in an export folder from the user's by name alone, so that they
 * can be counted or removed. Counting and cleaning share one scan that gathers the matching paths
 * first, so files are removed only after the walk is over. No file is opened: a user's file named
 * like a frame counts as one.
 */
#include "cli/export_folder.h"

#include <system_error>
#include <vector>

namespace cli {
namespace {

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// UTF-8 bytes, which spares the code page conversion that string() does on Windows.
std::string FileName(const std::filesystem::directory_entry& entry) {
  const std::u8string name = entry.path().filename().u8string();
  return std::string(name.begin(), name.end());
}

// Regular files (links to them included) of the folder whose names match.
template <typename Match>
std::vector<std::filesystem::path> FilesNamed(const std::filesystem::path& folder, Match match) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return found;
  for (const std::filesystem::directory_entry& entry : it) {
    std::error_code ignored;
    if (entry.is_regular_file(ignored) && match(FileName(entry))) found.push_back(entry.path());
  }
  return found;
}

}  // namespace

bool IsFrameFileName(const std::string& name) {
  constexpr std::string_view kExtension = ".bmp";
  // The size test refuses a bare ".bmp" and keeps the subtraction from wrapping.
  if (name.size() <= kExtension.size() ||
      name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
    return false;
  const std::string stem = name.substr(0, name.size() - kExtension.size());
  // "12_0.bmp" splits into "12" and "0"; "1_2_3.bmp" fails because its second part keeps an
  // underscore, "_5.bmp" because its first is empty.
  const std::size_t underscore = stem.find('_');
  return underscore != std::string::npos && AllDigits(stem.substr(0, underscore)) &&
         AllDigits(stem.substr(underscore + 1));
}

int CountUnlistedFrameFiles(const std::filesystem::path& folder,
                            const std::set<std::string>& listed) {
  return static_cast<int>(
      FilesNamed(folder, [&](const std::string& name) {
        return IsFrameFileName(name) && listed.count(name) == 0;
      }).size());
}

CleanResult CleanExportFolder(const std::filesystem::path& folder) {
  CleanResult result;
  for (const std::filesystem::path& file : FilesNamed(folder, [](const std::string& name) {
         return IsFrameFileName(name) || name == "liste.txt";
       })) {
    // When this raises, files earlier in the list are already gone. A link is removed itself, not
    // its target.
    std::filesystem::remove(file);
    if (file.filename() == "liste.txt")
      result.liste = true;
    else
      ++result.frame_files;
  }
  return result;
}

}  // namespace cli
