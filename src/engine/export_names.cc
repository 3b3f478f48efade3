#include "engine/export_names.h"

#include "platform/system.h"

namespace engine {
namespace {

// Decimal digits without a leading zero, at most nine of them (no frame
// number comes near; the limit keeps the value inside an int).
std::optional<int> Number(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool SameExtension(std::string_view given, std::string_view wanted) {
  if (given.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < given.size(); ++i) {
    char c = given[i];
#ifdef _WIN32
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
#endif
    if (c != wanted[i]) return false;
  }
  return true;
}

}  // namespace

std::string FolderNameKey(std::string name) {
#ifdef _WIN32
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
#endif
  return name;
}

std::string FrameFileName(int group, int frame) {
  return std::to_string(group) + "_" + std::to_string(frame) + ".bmp";
}

std::string FrameLabel(int group, int frame) {
  return std::to_string(group) + ":" + std::to_string(frame);
}

std::optional<FrameFileNumbers> ParseFrameFileName(std::string_view name) {
  constexpr std::string_view kExtension = ".bmp";
  if (name.size() <= kExtension.size() ||
      !SameExtension(name.substr(name.size() - kExtension.size()), kExtension))
    return std::nullopt;
  const std::string_view stem = name.substr(0, name.size() - kExtension.size());
  const std::size_t underscore = stem.find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  const std::optional<int> group = Number(stem.substr(0, underscore));
  const std::optional<int> frame = Number(stem.substr(underscore + 1));
  if (!group || !frame || *group > kLastGroupNumber) return std::nullopt;
  return FrameFileNumbers{*group, *frame};
}

std::filesystem::path PathInFolder(const std::filesystem::path& folder, const std::string& name) {
  std::filesystem::path::string_type text = folder.native();
  text += static_cast<std::filesystem::path::value_type>(platform::kPathDelimiter);
  // The name is UTF-8, as listings give names: a path made from a plain
  // string would read it in the ANSI code page on Windows.
  text += std::filesystem::path(std::u8string(name.begin(), name.end())).native();
  return std::filesystem::path(std::move(text));
}

std::string FileNameOf(const std::filesystem::path& path) {
  const std::u8string name = path.filename().u8string();
  return std::string(name.begin(), name.end());
}

std::filesystem::path ExportFolder(const std::filesystem::path& exe_name) {
  return PathInFolder(exe_name.parent_path(), "Export");
}

}  // namespace engine
