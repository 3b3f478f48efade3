// The layout of tessevar-convert --help: "Usage:" first, the slots as a
// table, every option with the name of its value (FOLDER, FILE, WHICH) and
// its text wrapped to 80 columns, then the exit statuses and an example. It
// is made from the options as they are declared, so an option added to the
// command line shows in the help with nothing else to change.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace cli {

// The widest line of the help, for a terminal of 80 columns.
inline constexpr std::size_t kHelpWidth = 80;

class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
};

// `text` broken into lines of at most `width` columns (a word longer than
// that stands alone), each but the first indented by `indent` spaces.
std::string Wrapped(const std::string& text, std::size_t width, std::size_t indent);

}  // namespace cli
