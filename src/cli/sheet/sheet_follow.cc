#include "cli/sheet/sheet_follow.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cli/sheet/sheet_file.h"

namespace cli {
namespace {

// The news file's first line, by which it is told from any other script.
constexpr const char* kNewsMark = "// tessevar-convert contact sheet: the watch's latest export\n";

}  // namespace

std::filesystem::path SheetNewsPath(const std::filesystem::path& sheet) {
  std::filesystem::path news = sheet;
  news.replace_extension(".watch.js");
  return news;
}

std::string SheetNewsScript(const SheetNews& news) {
  nlohmann::json changed = nlohmann::json::object();
  for (const auto& [slot, generation] : news.changed) changed[std::to_string(slot)] = generation;
  const nlohmann::json json = {{"watch", news.watch}, {"generation", news.generation}, {"changed", changed}};
  return std::string(kNewsMark) + "tessevarExport(" + json.dump() + ");\n";
}

bool IsSheetNewsScript(const std::vector<std::uint8_t>& bytes) {
  const std::string mark = kNewsMark;
  return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

void WriteSheetNewsFile(const std::filesystem::path& path, const SheetNews& news) {
  const std::string text = SheetNewsScript(news);
  // Written as the sheet is (sheet_file.h): the stale temporary files of
  // this program's pattern in the folder removed first, then a temporary
  // file renamed over the path.
  WriteSheetFile(path, text);
}

void SheetFollow::Exported(const std::vector<SlotReport>& slots, const std::vector<WrittenFrame>& frames) {
  ++news_.generation;
  for (const SlotReport& report : slots) {
    slots_[report.slot] = report;
    frames_[report.slot].clear();
    news_.changed[report.slot] = news_.generation;
  }
  for (const WrittenFrame& frame : frames) frames_[frame.slot].push_back(frame);
}

std::vector<SlotReport> SheetFollow::Slots() const {
  std::vector<SlotReport> slots;
  for (const auto& [slot, report] : slots_) slots.push_back(report);
  return slots;
}

std::vector<WrittenFrame> SheetFollow::Frames() const {
  std::vector<WrittenFrame> frames;
  for (const auto& [slot, list] : frames_) frames.insert(frames.end(), list.begin(), list.end());
  return frames;
}

}  // namespace cli
