// The SLOT=GIF arguments: slot numbers and action names, and the usage
// errors an argument can earn.
#include "cli/slot_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cli {
namespace {

TEST(SlotArguments, NumbersAndActionNamesInAnyCase) {
  // 0 means that no slot was named. The whole text has to match: "01" has a leading zero,
  // "walking" only begins with a name and 14 is past the last slot, so all three give 0.
  const std::pair<const char*, int> cases[] = {
      {"1", 1},       {"13", 13},   {"walk", 1}, {"WALK", 1}, {"Idle2", 10}, {"liedown", 12},
      {"die2", 13},   {"0", 0},     {"14", 0},   {"01", 0},   {"", 0},       {"walking", 0},
      {"lie down", 0}, {"GetHit", 8},
  };
  for (const auto& [name, slot] : cases) EXPECT_EQ(SlotFromName(name), slot) << name;
}

TEST(SlotArguments, GivenSlotsGetTheirPathsTheOthersTheirDefaultText) {
  // The texts are indexed by slot minus one: slot 3 is at index 2 and die2, slot 13, at 12. The
  // bytes C4 9B are UTF-8 for U+011B, which comes back as one UTF-16 unit.
  const auto texts = SlotTexts({"3=idle.gif", "DIE2=a=b.gif", "walk=B\xC4\x9Bh.gif"});
  EXPECT_EQ(texts[0], u"B\u011Bh.gif");
  EXPECT_EQ(texts[2], u"idle.gif");
  EXPECT_EQ(texts[12], u"a=b.gif");  // only the first "=" divides
  EXPECT_EQ(texts[1], engine::SlotDefaultTexts[1]);
}

// A GIF without SLOT= goes to the slot its file name names, in any letter
// case, with or without ".gif".
TEST(SlotArguments, GifsNamedAfterTheirSlots) {
  const auto texts = SlotTexts({"a/Walk.gif", "b/3.GIF", "die2"});
  EXPECT_EQ(texts[0], u"a/Walk.gif");
  EXPECT_EQ(texts[2], u"b/3.GIF");
  EXPECT_EQ(texts[12], u"die2");
  EXPECT_EQ(texts[1], engine::SlotDefaultTexts[1]);
}

TEST(SlotArguments, TheNearestActionNameOfAMisspeltSlot) {
  // An empty string means that no name is near enough. Two swapped letters or one missing letter
  // still find a name; "walking", three letters longer than "walk", does not.
  const std::pair<const char*, const char*> cases[] = {
      {"wlak", "walk"}, {"Idel", "idle"}, {"atack1", "attack1"}, {"liedwon", "liedown"},
      {"jump", ""},     {"14", ""},       {"x", ""},             {"walking", ""},
  };
  for (const auto& [name, nearest] : cases) EXPECT_EQ(NearestActionName(name), nearest) << name;
}

TEST(SlotArguments, EachBadArgumentIsAUsageErrorThatSaysWhy) {
  // Duplicates are told by slot number, not by spelling: "1" and "walk" clash, as do two files
  // whose names both give walk.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"notes.gif"},
       "\"notes.gif\" names no slot: a GIF given without SLOT= is named after its slot (walk.gif, run.gif, ... "
       "die2.gif (walk, run, idle, eat, alert, attack1, attack2, gethit, die1, idle2, fidget, liedown, die2), or "
       "1.gif to 13.gif); else give SLOT=notes.gif"},
      {{"jump=a.gif"}, "unknown slot \"jump\" in \"jump=a.gif\": use 1 to 13 or an action name (see --help)"},
      {{"wlak=a.gif"}, "unknown slot \"wlak\" in \"wlak=a.gif\": did you mean walk? (use 1 to 13 or an action name)"},
      {{"1=a.gif", "walk=b.gif"}, "slot 1 (walk) is given more than once (\"a.gif\" and \"b.gif\")"},
      {{"walk.gif", "x/WALK.GIF"}, "slot 1 (walk) is given more than once (\"walk.gif\" and \"x/WALK.GIF\")"},
      {{"run="}, "no GIF path given for slot \"run\""},
  };
  for (const auto& [arguments, message] : cases) {
    try {
      SlotTexts(arguments);
      // Reached only if nothing was thrown. Without it such a case would pass, since the message
      // is compared in the catch alone.
      ADD_FAILURE() << arguments.front() << " was taken";
    } catch (const UsageError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

}  // namespace
}  // namespace cli
