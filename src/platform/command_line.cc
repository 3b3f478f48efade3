#include "platform/command_line.h"

namespace platform {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> arguments;
  if (line.empty()) return arguments;
  std::size_t at = 0;
  const std::size_t end = line.size();

  // The program's name: no backslash means anything in it.
  std::u16string name;
  if (line[at] == u'"') {
    for (++at; at < end && line[at] != u'"'; ++at) name += line[at];
    if (at < end) ++at;
  } else {
    for (; at < end && !IsBlank(line[at]); ++at) name += line[at];
  }
  arguments.push_back(std::move(name));

  while (true) {
    while (at < end && IsBlank(line[at])) ++at;
    if (at == end) break;
    std::u16string argument;
    bool quoted = false;
    while (at < end && (quoted || !IsBlank(line[at]))) {
      const char16_t c = line[at];
      if (c == u'\\') {
        std::size_t count = 0;
        for (; at < end && line[at] == u'\\'; ++at) ++count;
        if (at < end && line[at] == u'"') {
          argument.append(count / 2, u'\\');
          if (count % 2 == 1) {
            argument += u'"';
            ++at;
          }
          // With an even count the mark is left for the next turn, where it
          // begins or ends a quoted part.
        } else {
          argument.append(count, u'\\');
        }
      } else if (c == u'"') {
        if (quoted && at + 1 < end && line[at + 1] == u'"') {
          argument += u'"';
          at += 2;
          quoted = false;
        } else {
          quoted = !quoted;
          ++at;
        }
      } else {
        argument += c;
        ++at;
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace platform
