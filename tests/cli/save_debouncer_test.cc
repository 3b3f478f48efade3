#include "cli/save_debouncer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace cli {
namespace {

using Clock = SaveDebouncer::Clock;
using std::chrono::milliseconds;

// A step of a case: at `ms`, a change of `slot` (0: none), then a look
// that must give `ready`.
struct Step {
  int ms;
  int slot;
  std::set<int> ready;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

TEST(SaveDebouncer, GivesASlotOnceItsSaveIsOver) {
  const Clock::time_point t0{};
  const std::vector<Case> cases = {
      {"one save, quiet for the quiet time", {{0, 1, {}}, {199, 0, {}}, {200, 0, {1}}, {500, 0, {}}}},
      {"several saves within the quiet time make one", {{0, 1, {}}, {150, 1, {}}, {300, 1, {}}, {499, 0, {}},
                                                        {500, 0, {1}}, {2000, 0, {}}}},
      // A save written in two halves with a pause of half the quiet time:
      // the half is never given.
      {"a pause of half the quiet time", {{0, 1, {}}, {100, 0, {}}, {100, 1, {}}, {299, 0, {}}, {300, 0, {1}}}},
      // With a pause of twice the quiet time the half is given, and the
      // whole save after it once more.
      {"a pause of twice the quiet time", {{0, 1, {}}, {200, 0, {1}}, {400, 1, {}}, {600, 0, {1}}}},
      {"two GIFs saved at once make one", {{0, 1, {}}, {30, 2, {}}, {200, 0, {}}, {230, 0, {1, 2}}}},
      {"a GIF changing without end holds the others back only so long",
       {{0, 1, {}}, {0, 2, {}}, {150, 2, {}}, {300, 2, {}}, {450, 2, {}}, {600, 2, {}}, {750, 2, {}},
        {900, 2, {}}, {1050, 2, {}}, {1200, 2, {}}, {1350, 2, {}}, {1500, 2, {}}, {1650, 2, {}}, {1800, 2, {}},
        {1950, 2, {}}, {2000, 0, {1}}, {2100, 2, {}}, {2300, 0, {2}}}},
      {"a change seen late counts from when it was seen", {{500, 3, {}}, {600, 0, {}}, {700, 0, {3}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveDebouncer debouncer;
    for (const Step& step : c.steps) {
      const Clock::time_point at = t0 + milliseconds(step.ms);
      if (step.slot != 0) debouncer.Changed(step.slot, at);
      EXPECT_EQ(debouncer.TakeReady(at), step.ready) << "at " << step.ms << " ms";
    }
  }
}

TEST(SaveDebouncer, SaysWhenToLookAgain) {
  const Clock::time_point t0{};
  SaveDebouncer debouncer;
  EXPECT_FALSE(debouncer.NextLook(t0).has_value());
  debouncer.Changed(1, t0);
  EXPECT_EQ(debouncer.NextLook(t0), Clock::duration(milliseconds(200)));
  debouncer.Changed(2, t0 + milliseconds(50));
  EXPECT_EQ(debouncer.NextLook(t0 + milliseconds(100)), Clock::duration(milliseconds(150)));
  // Once the time is up, at once; a look then gives them.
  EXPECT_EQ(debouncer.NextLook(t0 + milliseconds(400)), Clock::duration::zero());
  EXPECT_EQ(debouncer.TakeReady(t0 + milliseconds(400)), (std::set<int>{1, 2}));
  EXPECT_FALSE(debouncer.Waiting());
}

TEST(SaveDebouncer, LooksWhenTheLongestHoldEnds) {
  const Clock::time_point t0{};
  SaveDebouncer debouncer;
  debouncer.Changed(1, t0);
  for (int ms = 0; ms <= 1900; ms += 100) debouncer.Changed(2, t0 + milliseconds(ms));
  EXPECT_EQ(debouncer.NextLook(t0 + milliseconds(1900)), Clock::duration(milliseconds(100)));
  EXPECT_EQ(debouncer.TakeReady(t0 + milliseconds(2000)), std::set<int>{1});
}

}  // namespace
}  // namespace cli
