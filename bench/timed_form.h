// The window of either toolkit with the view operations both benchmarks time
// alike: the progress bar and the field colours. Each benchmark adds the
// timing of its own message processing.
#pragma once

#include "bench/best_times.h"
#include "ui/form/main_form.h"

namespace bench {

template <typename Window>
class TimedForm : public Window {
 public:
  void SetProgressPosition(int position) override {
    const auto start = Clock::now();
    Window::SetProgressPosition(position);
    if (timing) progress.Add(start);
  }
  void SetFieldColor(int slot, ui::form::FieldColor color) override {
    const auto start = Clock::now();
    Window::SetFieldColor(slot, color);
    if (timing) colours.Add(start);
  }
  bool timing = false;
  Share progress, colours;
};

}  // namespace bench
