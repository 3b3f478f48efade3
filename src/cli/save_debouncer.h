// When a changed GIF is ready to be converted again: once its save is over.
// An editor's save is several changes (a file created, written in pieces,
// closed, renamed over the old one), and a GIF read in their midst would be
// a half. The system tells only that something changed, so a save counts as
// over once its file has not changed for the quiet time.
//
// The changed slots wait together: one re-export takes every slot whose GIF
// changed, once none of them has changed for the quiet time, so that GIFs
// saved at once (an editor's "save all") make one re-export. A GIF that
// keeps changing holds the others back for at most kLongestHold; then the
// slots that are quiet go on without it.
//
// A plain unit: the clock is given, so that it is tested without threads or
// sleeping.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>

namespace cli {

class SaveDebouncer {
 public:
  using Clock = std::chrono::steady_clock;

  // 200 ms: an editor writes a GIF of a creature (a few hundred KiB to a few
  // MiB) in well under that, piece after piece with no pause longer than a
  // few milliseconds, and the rename that ends a save follows its writing at
  // once; a re-export 200 ms after the save still comes before the artist
  // has switched to the game or the sheet.
  static constexpr std::chrono::milliseconds kQuietTime{200};
  static constexpr std::chrono::milliseconds kLongestHold{2000};

  explicit SaveDebouncer(std::chrono::milliseconds quiet_time = kQuietTime) : quiet_time_(quiet_time) {}

  // The slot's GIF changed at `at`.
  void Changed(int slot, Clock::time_point at);

  // The slots ready to be converted at `now`, taken out of the waiting ones;
  // empty while their saves may still go on.
  std::set<int> TakeReady(Clock::time_point now);

  // How long from `now` until TakeReady may give slots; nothing while none
  // waits.
  std::optional<Clock::duration> NextLook(Clock::time_point now) const;

  bool Waiting() const { return !waiting_.empty(); }

  std::chrono::milliseconds QuietTime() const { return quiet_time_; }

 private:
  struct Pending {
    Clock::time_point first;  // the first change since the slot's last export
    Clock::time_point last;   // its latest change
  };
  std::chrono::milliseconds quiet_time_;
  std::map<int, Pending> waiting_;
};

}  // namespace cli
