/*
 * Lets the window close at once, or notes the request while a run is counted.
 */
#include "ui/form/close_rule.h"

namespace ui::form {

bool CloseRule::CloseRequested() {
  if (running_ == 0) return true;
  close_noted_ = true;
  return false;
}

}  // namespace ui::form
