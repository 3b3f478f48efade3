// The recording fake of the window, for the run's and the form's tests: the
// plain window (support/plain_window.h) with a log of everything the run and
// the conversion do to it, and a hook that runs a scripted action inside
// message processing, as a click would in the window (a Reset, a picker, a
// close).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/plain_window.h"

namespace engine {

class FakeWindow : public testing_support::PlainWindow {
 public:
  using PlainWindow::PlainWindow;

  std::u16string SlotText(int slot) override {
    log.push_back("text " + std::to_string(slot));
    return PlainWindow::SlotText(slot);
  }
  void SetSlotColor(int slot, SlotColor color) override {
    PlainWindow::SetSlotColor(slot, color);
    log.push_back("color " + std::to_string(slot) + " " + Name(color));
  }
  void SetConvertEnabled(bool enabled) override {
    PlainWindow::SetConvertEnabled(enabled);
    log.push_back(enabled ? "enable" : "disable");
  }
  void SetProgressPosition(int position) override {
    PlainWindow::SetProgressPosition(position);
    progress_positions.push_back(position);
    log.push_back("progress " + std::to_string(position));
  }
  bool ClampChecked() override {
    ++clamp_reads;
    return PlainWindow::ClampChecked();
  }
  void ProcessMessages() override {
    PlainWindow::ProcessMessages();
    log.push_back("messages");
    if (on_messages) on_messages(*this);
  }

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

  int clamp_reads = 0;
  std::vector<int> progress_positions;
  std::vector<std::string> log;
  // Runs inside every ProcessMessages call, after it is logged.
  std::function<void(FakeWindow&)> on_messages;
};

}  // namespace engine
