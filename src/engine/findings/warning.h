// A warning about a slot, as data: what kind of trouble, how much of it,
// the kept frames it names and the words that tell it. The line an artist
// reads, the JSON report and the contact sheet are all made from these
// fields; none of them takes a warning's text apart again.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct Warning {
  std::string kind;                 // its name in the JSON report: "edge", "fewer_than_8", ...
  long long count = 0;              // the number its words tell
  std::vector<std::string> frames;  // "g:n" of every kept frame it is about, in run order
  std::string words;                // what is wrong, without the slot's name or the frames
};

}  // namespace engine
