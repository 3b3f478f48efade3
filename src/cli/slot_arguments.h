// The slot arguments of tessevar-convert, turned into the texts of the
// thirteen slot fields: SLOT=GIF, a GIF named after its slot (walk.gif,
// 3.gif), or a folder of such GIFs.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/slot_table.h"

namespace cli {

// Bad usage: the text says what is wrong with which argument.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Slot number 1 to 13 for "1" to "13" or an action name in any letter case;
// 0 for anything else.
int SlotFromName(const std::string& name);

// The action name nearest to `name` (a letter left out, added, changed or
// two swapped, up to two such for a longer name); empty when none is near.
std::string NearestActionName(const std::string& name);

// The slot a GIF's file name names: its name without ".gif" (any letter
// case) as SlotFromName takes it; 0 when it names none.
int SlotOfFileName(const std::string& file_name);

// Every slot's field text: the default text, or the GIF path given for it.
// An argument SLOT=GIF gives its slot; one without a slot before "=" is a
// GIF whose file name names its slot, or a folder whose GIFs so named are
// taken (the names of the other GIFs in it go to `skipped`, as given).
// Raises UsageError for an unknown slot, a slot given twice, an empty
// path, or a GIF whose name names no slot. A path that is not UTF-8 (a
// Linux file name is any bytes) is kept byte for byte
// (platform::TextFromArgument). On Windows, whose console leaves wildcards
// to the program, "*" and "?" in an argument's file name are expanded.
std::array<std::u16string, engine::kSlotCount> SlotTexts(const std::vector<std::string>& arguments,
                                                         std::vector<std::string>* skipped = nullptr);

}  // namespace cli
