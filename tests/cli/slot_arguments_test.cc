// The SLOT=GIF arguments: slot numbers and action names, and the usage
// errors an argument can earn.
#include "cli/slot_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cli {
namespace {

TEST(SlotArguments, NumbersAndActionNamesInAnyCase) {
  const std::pair<const char*, int> cases[] = {
      {"1", 1},       {"13", 13},   {"walk", 1}, {"WALK", 1}, {"Idle2", 10}, {"liedown", 12},
      {"die2", 13},   {"0", 0},     {"14", 0},   {"01", 0},   {"", 0},       {"walking", 0},
      {"lie down", 0}, {"GetHit", 8},
  };
  for (const auto& [name, slot] : cases) EXPECT_EQ(SlotFromName(name), slot) << name;
}

TEST(SlotArguments, GivenSlotsGetTheirPathsTheOthersTheirDefaultText) {
  const auto texts = SlotTexts({"3=idle.gif", "DIE2=a=b.gif", "walk=B\xC4\x9Bh.gif"});
  EXPECT_EQ(texts[0], u"B\u011Bh.gif");
  EXPECT_EQ(texts[2], u"idle.gif");
  EXPECT_EQ(texts[12], u"a=b.gif");  // only the first "=" divides
  EXPECT_EQ(texts[1], engine::SlotDefaultTexts[1]);
}

TEST(SlotArguments, EachBadArgumentIsAUsageErrorThatSaysWhy) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"walk.gif"}, "\"walk.gif\" is not SLOT=GIF: the \"=\" is missing"},
      {{"jump=a.gif"}, "unknown slot \"jump\" in \"jump=a.gif\": use 1 to 13 or an action name (see --help)"},
      {{"1=a.gif", "walk=b.gif"}, "slot 1 (walk) is given more than once"},
      {{"run="}, "no GIF path given for slot \"run\""},
  };
  for (const auto& [arguments, message] : cases) {
    try {
      SlotTexts(arguments);
      ADD_FAILURE() << arguments.front() << " was taken";
    } catch (const UsageError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

}  // namespace
}  // namespace cli
