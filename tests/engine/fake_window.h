// A window for the engine tests: plain values for every control, a log of
// everything the run and the conversion do to them, and a hook that runs a
// scripted action inside message processing, as a click would in the window.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/slot_table.h"
#include "engine/window_operations.h"
#include "platform/bitmap32.h"

namespace engine {

class FakeWindow : public WindowOperations {
 public:
  explicit FakeWindow(std::filesystem::path exe_name = "/nonexistent/bin/tessevar")
      : exe_name(std::move(exe_name)) {
    Reset();
    colors.fill(SlotColor::Window);
  }

  // What Reset does in the window: every field back to its default text,
  // colours untouched.
  void Reset() {
    for (int slot = 1; slot <= kSlotCount; ++slot) texts[Index(slot)] = std::u16string(SlotDefaultTexts[Index(slot)]);
  }
  void SetPath(int slot, const std::filesystem::path& path) { texts[Index(slot)] = path.u16string(); }

  std::u16string SlotText(int slot) override {
    log.push_back("text " + std::to_string(slot));
    return texts[Index(slot)];
  }
  void SetSlotColor(int slot, SlotColor color) override {
    colors[Index(slot)] = color;
    log.push_back("color " + std::to_string(slot) + " " + Name(color));
  }
  void SetConvertEnabled(bool enabled) override {
    convert_enabled = enabled;
    log.push_back(enabled ? "enable" : "disable");
  }
  int ProgressMax() override { return progress_max; }
  void SetProgressPosition(int position) override {
    progress_positions.push_back(position);
    log.push_back("progress " + std::to_string(position));
  }
  bool ClampChecked() override {
    ++clamp_reads;
    return clamp;
  }
  platform::TBitmap32& PreviewRaster() override { return preview; }
  void ProcessMessages() override {
    ++message_calls;
    log.push_back("messages");
    if (on_messages) on_messages(*this);
  }
  std::filesystem::path ExeName() override { return exe_name; }

  static std::string Name(SlotColor color) {
    switch (color) {
      case SlotColor::Window: return "window";
      case SlotColor::Yellow: return "yellow";
      case SlotColor::Lime: return "lime";
    }
    return "?";
  }
  // Only the entries of the log that start with the prefix.
  std::vector<std::string> Log(const std::string& prefix) const {
    std::vector<std::string> kept;
    for (const std::string& entry : log)
      if (entry.rfind(prefix, 0) == 0) kept.push_back(entry);
    return kept;
  }

  std::array<std::u16string, kSlotCount> texts;
  std::array<SlotColor, kSlotCount> colors;
  bool convert_enabled = true;
  bool clamp = true;
  int progress_max = 65;
  int clamp_reads = 0;
  int message_calls = 0;
  std::vector<int> progress_positions;
  platform::TBitmap32 preview;
  std::filesystem::path exe_name;
  std::vector<std::string> log;
  // Runs inside every ProcessMessages call, after it is logged.
  std::function<void(FakeWindow&)> on_messages;

 private:
  static std::size_t Index(int slot) { return static_cast<std::size_t>(slot - 1); }
};

}  // namespace engine
