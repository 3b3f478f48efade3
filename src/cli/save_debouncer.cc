/*
 * Keeps the first and latest change time of each waiting slot and works out from them which slots
 * may go and when to ask again. NextLook changes nothing; TakeReady removes what it returns.
 */
#include "cli/save_debouncer.h"

#include <algorithm>

namespace cli {

void SaveDebouncer::Changed(int slot, Clock::time_point at) {
  // try_emplace leaves an existing entry alone, so first keeps its time and further changes cannot
  // extend the longest hold.
  const auto [entry, added] = waiting_.try_emplace(slot, Pending{at, at});
  if (!added) entry->second.last = std::max(entry->second.last, at);
}

std::set<int> SaveDebouncer::TakeReady(Clock::time_point now) {
  std::set<int> ready;
  if (waiting_.empty()) return ready;
  bool all_quiet = true;
  Clock::time_point first = Clock::time_point::max();
  for (const auto& [slot, pending] : waiting_) {
    all_quiet = all_quiet && now - pending.last >= quiet_time_;
    first = std::min(first, pending.first);
  }
  // Held back too long by a GIF that keeps changing: the quiet ones go.
  const bool held_too_long = now - first >= kLongestHold;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    // With a quiet time of 200 ms, a slot last changed at 0 leaves at 2000 ms while one changed at
    // 1950 stays.
    if (all_quiet || (held_too_long && now - it->second.last >= quiet_time_)) {
      ready.insert(it->first);
      it = waiting_.erase(it);
    } else {
      ++it;
    }
  }
  return ready;
}

std::optional<SaveDebouncer::Clock::duration> SaveDebouncer::NextLook(Clock::time_point now) const {
  if (waiting_.empty()) return std::nullopt;
  Clock::time_point latest = Clock::time_point::min();
  Clock::time_point first = Clock::time_point::max();
  Clock::time_point soonest_quiet = Clock::time_point::max();
  for (const auto& [slot, pending] : waiting_) {
    latest = std::max(latest, pending.last);
    first = std::min(first, pending.first);
    soonest_quiet = std::min(soonest_quiet, pending.last);
  }
  // When all are quiet, or, past the longest hold, when the first one is.
  Clock::time_point due = latest + quiet_time_;
  // For those two slots, both first changed at 0: min(2150, max(2000, 200)) gives 2000.
  due = std::min(due, std::max(first + kLongestHold, soonest_quiet + quiet_time_));
  return std::max(due - now, Clock::duration::zero());
}

}  // namespace cli
