// Paths as the program meets them: typed on a command line or into a slot
// field, shown in a message, compared with one another.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// A path as the messages show it: made absolute and free of "." and "..",
// in UTF-8, but not resolved through links (the user sees the name they chose).
std::string DisplayPath(const std::filesystem::path& path);

// The path made absolute and free of "." and ".." (and of a separator at
// its end), its letters as they are.
std::filesystem::path AbsolutePath(const std::filesystem::path& path);

// The path made absolute and free of "." and "..", and for comparisons on
// Windows without regard to letter case.
std::filesystem::path NormalPath(const std::filesystem::path& path);

// Whether two paths name the same file: by identity where both exist, else
// by their normal paths.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// A path given in UTF-8 (a command-line argument as the program reads it).
std::filesystem::path PathFromUtf8(const std::string& text);

// A command-line argument as the text of a slot field. File names on Linux
// are bytes, not always UTF-8 (an old archive's Latin-1 "é"): every byte
// that is not part of valid UTF-8 becomes the lone surrogate U+DC80 to
// U+DCFF of its value, so that no name is lost on the way and PathFromText
// gives back the same bytes.
std::u16string TextFromArgument(const std::string& argument);

// A slot field's text as a file path. On Linux the lone surrogates U+DC80 to
// U+DCFF stand for the bytes TextFromArgument kept; on Windows the text is
// the path as it is. Nothing when the text names no path (any other lone
// surrogate on Linux, which no file name can hold).
std::optional<std::filesystem::path> PathFromText(const std::u16string& text);

}  // namespace platform
