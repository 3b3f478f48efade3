// A Windows command line split into its arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The arguments of a command line as GetCommandLineW gives it, split by the
// rules of the system's CommandLineToArgvW, the program's name first. Those
// rules are written out here because the shell's library that holds the
// function takes a process tens of milliseconds longer to start under Wine
// and pulls in the window system's libraries with it, which a console
// program does not need.
//
// The program's name runs to the first space or tab, or, when it begins
// with a quotation mark, to the next one; it is taken as it stands. The
// other arguments are separated by spaces and tabs outside quotation marks:
// 2n backslashes before a quotation mark stand for n backslashes, and the
// mark begins or ends a quoted part; 2n + 1 backslashes before one stand
// for n backslashes and the mark itself; two marks within a quoted part
// stand for one mark, and the quoted part ends; backslashes before anything
// else stand for themselves. An empty line has no arguments.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line);

}  // namespace platform
