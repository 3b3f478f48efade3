// The words of the converter's warnings and how it names slots and counts:
// the slot's warnings as data (engine::Warning) made from its report, and
// the line an artist reads made from a warning.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "cli/report/report_collector.h"
#include "engine/findings/warning.h"

namespace cli {

// "slot 5 (alert)": a slot and its action.
std::string SlotName(int slot);

// "slot 5 (alert), "/path/alert.gif"": how warnings and errors name a slot.
std::string SlotLabel(int slot, const std::string& gif);

// "1 frame", "2 frames": a number with the word that goes with it.
std::string Counted(long long n, const char* one, const char* many);

// "0:1, 0:2 and 3 more": up to eight labels, then how many more.
std::string NamedFrames(const std::vector<std::string>& labels);

// Every kind of warning a slot can give, as the JSON report and the manual
// page name them; Warnings gives no other.
inline constexpr std::array<const char*, 11> kWarningKinds = {
    "fewer_than_8", "ends_early", "not_multiple_of_8", "unused_frames", "directions", "blocks_not_found",
    "partial",      "empty",      "edge",              "damaged",       "halo"};

// Why the pictures told no directions, by the finder's rules
// (engine/findings/directions.h): "16 images are too few to tell where the
// directions turn (23 at least)", or the confidence against the one needed.
std::string DirectionsNotFound(const SlotReport& report);

// The slot's warnings; none when all is well.
std::vector<engine::Warning> Warnings(const SlotReport& report);

// The line of a warning of the slot, without the program's name before it:
// "<slot label>: warning: <words>; frames <named frames>".
std::string WarningLine(const SlotReport& report, const engine::Warning& warning);

}  // namespace cli
