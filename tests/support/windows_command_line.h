// Windows programs get one command line, not a list of arguments: the
// starting side quotes each argument so that the C runtime of the started
// program splits them back exactly.
#pragma once

#ifdef _WIN32
#include <string>

namespace testing_support {

// The argument in double quotes, with backslashes and quotes escaped the way
// CommandLineToArgvW and the C runtime undo it.
std::wstring QuotedArgument(const std::wstring& argument);

// UTF-8 to UTF-16 (invalid bytes become U+FFFD).
std::wstring Wide(const std::string& utf8);

}  // namespace testing_support
#endif
