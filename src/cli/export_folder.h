// The export folder's own files: the frame files ("<number>_<number>.bmp")
// and liste.txt. Other files in the folder are the user's and are never
// touched.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace cli {

// True for "<digits>_<digits>.bmp".
bool IsFrameFileName(const std::string& name);

// Frame files in the folder whose names are not in `listed`; 0 when the
// folder cannot be read.
int CountUnlistedFrameFiles(const std::filesystem::path& folder, const std::set<std::string>& listed);

struct CleanResult {
  int frame_files = 0;
  bool liste = false;  // liste.txt was there and is gone
};

// Removes the frame files and liste.txt from the folder, nothing else; a
// missing folder has nothing to remove. Raises std::filesystem::filesystem_error
// when a file cannot be removed.
CleanResult CleanExportFolder(const std::filesystem::path& folder);

}  // namespace cli
