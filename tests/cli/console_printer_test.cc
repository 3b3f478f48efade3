// The console printer on its own, fed the run's events: what each kind of
// progress prints, and a bar that counts the given slots' groups.
#include "cli/console_printer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace cli {
namespace {

// The events of a slot whose groups all finish, with `frames` frames each.
void ConvertSlot(ConsolePrinter& printer, int slot, int frames) {
  printer.SlotStarted(slot);
  for (int k = 0; k < 5; ++k) {
    const int group = 5 * (slot - 1) + k;
    for (int n = 0; n < frames; ++n) printer.FrameWritten(slot, group, n);
    printer.GroupFinished(slot, group);
  }
  printer.SlotFinished(slot);
}

TEST(ConsolePrinter, TheBarCountsTheGivenSlotsGroups) {
  std::ostringstream out;
  ConsolePrinter printer(ConsolePrinter::Progress::Bar, 2, out);
  ConvertSlot(printer, 2, 1);
  EXPECT_EQ(out.str().substr(out.str().rfind('\r')), "\r[####################....................] 5/10 groups");
  ConvertSlot(printer, 13, 1);
  printer.FinishOutput();
  const std::string text = out.str();
  for (int done = 1; done <= 10; ++done)
    EXPECT_NE(text.find("] " + std::to_string(done) + "/10 groups"), std::string::npos) << done;
  EXPECT_EQ(text.find("/65"), std::string::npos);
  EXPECT_EQ(text.substr(text.rfind('\r')), "\r[########################################] 10/10 groups\n");
  EXPECT_EQ(printer.ConvertedSlots(), 2);
  EXPECT_EQ(printer.WrittenFrames(), 10);
}

// Under --check the run goes on past a failing slot: the bar counts that
// slot whole and goes on from there.
TEST(ConsolePrinter, ASlotThatFailedCountsWholeOnTheBar) {
  std::ostringstream out;
  ConsolePrinter printer(ConsolePrinter::Progress::Bar, 2, out);
  printer.SlotStarted(1);
  printer.GroupFinished(1, 0);
  EXPECT_EQ(printer.ConvertingSlot(), 1);
  printer.FinishOutput();
  printer.SlotStarted(3);
  printer.GroupFinished(3, 10);
  EXPECT_NE(out.str().find("] 6/10 groups"), std::string::npos) << out.str();
  EXPECT_EQ(printer.ConvertedSlots(), 0);
}

TEST(ConsolePrinter, LinesTellEachSlotAndQuietNothing) {
  std::ostringstream lines, quiet;
  ConsolePrinter by_line(ConsolePrinter::Progress::Lines, 2, lines);
  ConsolePrinter silent(ConsolePrinter::Progress::None, 2, quiet);
  for (ConsolePrinter* printer : {&by_line, &silent}) {
    ConvertSlot(*printer, 1, 2);
    ConvertSlot(*printer, 4, 1);
    printer->FinishOutput();
  }
  EXPECT_EQ(lines.str(), "slot 1 (walk): 10 frames, groups 0 to 4\nslot 4 (eat): 5 frames, groups 15 to 19\n");
  EXPECT_EQ(quiet.str(), "");
}

}  // namespace
}  // namespace cli
