// The SLOT=GIF arguments of tessevar-convert, turned into the texts of the
// thirteen slot fields.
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

// Every slot's field text: the default text, or the GIF path given for it.
// Raises UsageError for an unknown slot, a slot given twice, an argument
// without "=" or an empty path. A path that is not UTF-8 (a Linux file name
// is any bytes) is kept byte for byte (platform::TextFromArgument).
std::array<std::u16string, engine::kSlotCount> SlotTexts(const std::vector<std::string>& arguments);

}  // namespace cli
