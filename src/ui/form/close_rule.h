// Closing the window during a run does not stop the run: the request is
// noted, the run finishes, and the program ends once the run's handler has
// returned.
#pragma once

namespace ui::form {

class CloseRule {
 public:
  // True when the window may close at once (no run going on); otherwise the
  // request is noted and false is returned.
  bool CloseRequested();
  bool Running() const { return running_ > 0; }
  // True when a close was noted during a run and no run is going on any
  // more: the toolkit then ends its message loop with exit code 0.
  bool EndPending() const { return close_noted_ && running_ == 0; }

  // Marks a run for the time of its handler, on every way out.
  class RunScope {
   public:
    explicit RunScope(CloseRule& rule) : rule_(rule) { ++rule_.running_; }
    ~RunScope() { --rule_.running_; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

   private:
    CloseRule& rule_;
  };

 private:
  int running_ = 0;
  bool close_noted_ = false;
};

}  // namespace ui::form
