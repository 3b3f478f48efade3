/*
 * Builds the whole help page as one string for CLI11: usage, description, positionals, slot table,
 * options and footer, in that order. Running text goes through one word wrapper, which also hangs
 * the option texts in their column; the slot table is laid out by fixed cell widths instead.
 */
#include "cli/help_text.h"

#include <sstream>
#include <vector>

#include "engine/slot_table.h"

namespace cli {
namespace {

// Where an option's text begins; a longer name puts it on the next line.
constexpr std::size_t kTextColumn = 24;

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The option's names as a user types them, with the name of its value:
// "-o, --export FOLDER".
std::string OptionLabel(const CLI::Option* option) {
  std::string label;
  for (const std::string& name : option->get_snames()) label += (label.empty() ? "-" : ", -") + name;
  for (const std::string& name : option->get_lnames()) label += (label.empty() ? "--" : ", --") + name;
  // The option text replaces the type name and is joined without a blank. Flags expect no items,
  // so they show names only.
  if (!option->get_option_text().empty())
    label += option->get_option_text();  // an optional value: "--steady[=SCOPE]"
  else if (option->get_items_expected() > 0 && !option->get_type_name().empty())
    label += " " + option->get_type_name();
  return label;
}

std::string SlotTable() {
  std::string table;
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) {
    std::string cell = std::to_string(slot);
    // Numbers are right-aligned in four columns; with the blank and the resize to 13, a name has
    // eight columns and a longer one is cut.
    cell.insert(0, 4 - cell.size(), ' ');
    cell += std::string(" ") + engine::kSlotNames[static_cast<std::size_t>(slot - 1)];
    cell.resize(13, ' ');
    table += cell;
    if (slot % 6 == 0 || slot == engine::kSlotCount) {
      while (table.ends_with(' ')) table.pop_back();
      table += '\n';
    }
  }
  return table;
}

}  // namespace

// Line breaks and runs of blanks in the text collapse to single blanks. The first line gets no
// indent; the caller places it.
std::string Wrapped(const std::string& text, std::size_t width, std::size_t indent) {
  std::string out;
  std::size_t column = 0;
  for (const std::string& word : Words(text)) {
    // A line that holds no word yet takes the next one whatever its length, so an overlong word
    // overruns the width instead of leaving an empty line.
    if (column > indent && column + 1 + word.size() > width) {
      out += '\n' + std::string(indent, ' ');
      column = indent;
    } else if (!out.empty()) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
  }
  return out;
}

std::string HelpFormatter::make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const {
  if (name.empty()) name = app->get_name();
  std::string help = "Usage: " + name + " [OPTIONS] SLOT=GIF...\n";
  help += "       " + name + " [OPTIONS] GIF... | FOLDER\n\n";
  help += Wrapped(app->get_description(), kHelpWidth, 0) + "\n\n";
  for (const CLI::Option* positional : app->get_options([](const CLI::Option* o) { return o->get_positional(); }))
    help += Wrapped(positional->get_description(), kHelpWidth, 0) + "\n\n";
  help += "Slots:\n" + SlotTable() + "\nOptions:\n";
  for (const CLI::Option* option : app->get_options([](const CLI::Option* o) { return !o->get_positional(); })) {
    std::string line = "  " + OptionLabel(option);
    // At least two blanks must part label and text: a 22-character line still fits, 23 moves the
    // text down. The 24 x's passed to the wrapper stand for the label column; they and their blank
    // are cut off again as 25 characters.
    if (line.size() + 2 > kTextColumn) {
      line += '\n';
      line += std::string(kTextColumn, ' ');
    } else {
      line.resize(kTextColumn, ' ');
    }
    // The first line's words begin at the text column as the others do.
    line += Wrapped(std::string(kTextColumn, 'x') + " " + option->get_description(), kHelpWidth, kTextColumn)
                .substr(kTextColumn + 1);
    help += line + '\n';
  }
  const std::string footer = app->get_footer();
  // The footer is added unwrapped, so its own line breaks survive.
  if (!footer.empty()) help += '\n' + footer;
  return help;
}

}  // namespace cli
