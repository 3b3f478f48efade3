// Closing the window during a run: noted, and carried out once the run is
// over, also when the run ends in an error.
#include "ui/form/close_rule.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/errors.h"

namespace ui::form {
namespace {

TEST(CloseRule, IdleCloseEndsAtOnce) {
  CloseRule rule;
  EXPECT_FALSE(rule.Running());
  EXPECT_TRUE(rule.CloseRequested());
  EXPECT_FALSE(rule.EndPending());  // nothing noted: the window just closes
}

TEST(CloseRule, CloseDuringARunWaitsForItsEnd) {
  CloseRule rule;
  {
    const CloseRule::RunScope run(rule);
    EXPECT_TRUE(rule.Running());
    EXPECT_FALSE(rule.CloseRequested());
    EXPECT_FALSE(rule.EndPending());
    EXPECT_FALSE(rule.CloseRequested());  // a second request changes nothing
    EXPECT_FALSE(rule.EndPending());
  }
  EXPECT_FALSE(rule.Running());
  EXPECT_TRUE(rule.EndPending());
}

TEST(CloseRule, RunEndingInAnErrorStillEndsTheProgram) {
  CloseRule rule;
  try {
    const CloseRule::RunScope run(rule);
    EXPECT_FALSE(rule.CloseRequested());
    throw platform::EWriteError();
  } catch (const platform::EWriteError&) {
  }
  EXPECT_FALSE(rule.Running());
  EXPECT_TRUE(rule.EndPending());
}

TEST(CloseRule, NestedRunScopesEndWithTheOuterOne) {
  CloseRule rule;
  const auto outer = std::make_unique<CloseRule::RunScope>(rule);
  {
    const CloseRule::RunScope inner(rule);
    EXPECT_FALSE(rule.CloseRequested());
  }
  EXPECT_TRUE(rule.Running());
  EXPECT_FALSE(rule.EndPending());
}

}  // namespace
}  // namespace ui::form
