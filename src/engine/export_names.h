// The export folder's names, in one place: the folder itself (Export beside
// the program), the frame files "<group>_<frame>.bmp" and the list file
// liste.txt. The run names its files with these; the converter's report, its
// leftover count and --clean read the names back with the same rule, so what
// they count and remove is exactly what a run can have written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The list file every run writes into the export folder.
inline constexpr const char* kFrameListName = "liste.txt";

// The highest group number a run writes (slot 13's last group).
inline constexpr int kLastGroupNumber = 64;

// A frame file's numbers: output group and frame within the group.
struct FrameFileNumbers {
  int group = 0;
  int frame = 0;
  bool operator==(const FrameFileNumbers&) const = default;
  auto operator<=>(const FrameFileNumbers&) const = default;
};

// "<group>_<frame>.bmp", as the run names a frame file.
std::string FrameFileName(int group, int frame);

// "<group>:<frame>", the label liste.txt gives the frame.
std::string FrameLabel(int group, int frame);

// The numbers of a name that FrameFileName can give: the group 0 to 64 and a
// frame number, both decimal without leading zeros (a lone "0" is fine),
// then ".bmp". On Windows the name is compared without regard to letter case,
// as its file systems do ("0_1.BMP" is the file "0_1.bmp"). Nothing for any
// other name.
std::optional<FrameFileNumbers> ParseFrameFileName(std::string_view name);

// A name as the folder's system compares names: the same on Linux; its ASCII
// letters in lower case on Windows, whose file systems ignore their case.
std::string FolderNameKey(std::string name);

// The path of a file in a folder the run formed itself: the folder, the
// separator and the name (UTF-8).
std::filesystem::path PathInFolder(const std::filesystem::path& folder, const std::string& name);

// The file name of a path in UTF-8, as folder listings give names.
std::string FileNameOf(const std::filesystem::path& path);

// The program's folder followed by the separator and "Export".
std::filesystem::path ExportFolder(const std::filesystem::path& exe_name);

}  // namespace engine
