// Windows paths in the long form that the system takes beyond MAX_PATH.
//
// Without the machine-wide long path switch, Windows refuses a plain path of
// MAX_PATH (260) characters or more, and a folder path of 248 or more. The
// long form (\\?\C:\... for a drive, \\?\UNC\server\share\... for a network
// share) has no such limit, but the system takes it literally: no "/" as a
// separator, no "." or ".." parts, no relative path. So the path is first
// made absolute and normal, as the system itself would, and only then given
// the prefix.
//
// The conversion is plain text work on UTF-16 paths, kept apart from the
// system calls so that its table of cases runs on every build; only the
// Windows half of the platform and the Windows window's open dialog use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Shorter full paths than this stay in the plain form: every path that works
// today goes to the system as it did (device names such as NUL keep their
// meaning, which the long form would take as a file name).
inline constexpr std::size_t kLongPathFrom = 248;

// `path` made absolute and normal as the system would make it ("\"
// separators, no "." or ".." parts), a relative path taken from
// `current_folder`. Nothing for the forms that are not rewritten (\\?\,
// \\.\, a drive-relative C:name) and for a relative path when the folder is
// not absolute.
std::optional<std::u16string> FullPath(std::u16string_view path, std::u16string_view current_folder);

// `path` as the system should be given it, `current_folder` being the
// absolute working folder (C:\work or \\server\share\work) that a relative
// path is taken from. Paths already in a prefixed form (\\?\, \\.\) and forms
// we do not rewrite (a drive-relative C:name) are returned as they are.
std::u16string LongPathForm(std::u16string_view path, std::u16string_view current_folder);

}  // namespace platform
