#include "cli/slot_arguments.h"

#include <filesystem>

#include "engine/slot_table.h"
#include "platform/paths.h"

namespace cli {

int SlotFromName(const std::string& name) {
  // Action names in any letter case: "Walk" and "WALK" are "walk".
  std::string lower = name;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) {
    if (lower == engine::kSlotNames[static_cast<std::size_t>(slot - 1)] || name == std::to_string(slot))
      return slot;
  }
  return 0;
}

std::array<std::u16string, engine::kSlotCount> SlotTexts(
    const std::vector<std::string>& arguments) {
  std::array<std::u16string, engine::kSlotCount> texts;
  std::array<bool, engine::kSlotCount> given{};
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    texts[static_cast<std::size_t>(slot - 1)] =
        std::u16string(engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]);

  for (const std::string& argument : arguments) {
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos)
      throw UsageError("\"" + argument + "\" is not SLOT=GIF: the \"=\" is missing");
    const std::string name = argument.substr(0, equals);
    const std::string gif = argument.substr(equals + 1);
    const int slot = SlotFromName(name);
    if (slot == 0)
      throw UsageError("unknown slot \"" + name + "\" in \"" + argument +
                       "\": use 1 to 13 or an action name (see --help)");
    const std::size_t index = static_cast<std::size_t>(slot - 1);
    if (given[index])
      throw UsageError("slot " + std::to_string(slot) + " (" + engine::kSlotNames[index] +
                       ") is given more than once");
    if (gif.empty()) throw UsageError("no GIF path given for slot \"" + name + "\"");
    // The field holds UTF-16; bytes of a Linux file name that are not
    // UTF-8 are kept in it as they are.
    texts[index] = platform::TextFromArgument(gif);
    given[index] = true;
  }
  return texts;
}

}  // namespace cli
