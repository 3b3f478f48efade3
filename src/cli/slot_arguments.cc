/*
 * Works out which GIF goes into which slot field. SlotTexts expands the arguments, reads each as
 * SLOT=GIF, a folder or a single file, and collects slot and path pairs; only then does it write
 * them over the default texts, so a slot claimed twice is caught however the two claims were made.
 * Names are resolved by SlotFromName, and EditDistance serves the suggestion in the error for an
 * unknown slot. Bad usage leaves by UsageError, so the caller gets either all thirteen texts or
 * none.
 */
#include "cli/slot_arguments.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "engine/slot_table.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace cli {
namespace {

// Changes A to Z alone, byte by byte and whatever the locale, so the bytes of UTF-8 letters beyond
// ASCII pass through unchanged.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Edits from one word to the other: a letter left out, added, changed, or
// two neighbours swapped (the optimal string alignment distance).
std::size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the number of edits from the first i letters of a to the first j of b. Row and
  // column 0 are the cost of adding or leaving out everything, hence the extra 1 in both sizes.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Two neighbours swapped cost one edit on top of what came before both. For "wlak" and
      // "walk", at i = 3 and j = 3, "la" faces "al", so the cell becomes d[1][1] + 1 = 1 instead
      // of 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

std::string SlotNames() {
  std::string names;
  for (const char* name : engine::kSlotNames) names += std::string(names.empty() ? "" : ", ") + name;
  return names;
}

std::string UnknownSlot(const std::string& name, const std::string& argument) {
  std::string message = "unknown slot \"" + name + "\" in \"" + argument + "\": ";
  if (const std::string nearest = NearestActionName(name); !nearest.empty())
    return message + "did you mean " + nearest + "? (use 1 to 13 or an action name)";
  return message + "use 1 to 13 or an action name (see --help)";
}

std::string FileNameOf(const std::string& path) {
  // A backslash separates folders on Windows only; elsewhere it may be part of a file name. A path
  // that ends in a separator gives an empty name.
  const std::size_t slash = path.find_last_of(platform::kPathDelimiter == '/' ? "/" : "/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The size check leaves out a file called just ".gif", which would have no stem to name a slot.
bool EndsWithGif(const std::string& name) { return name.size() > 4 && Lower(name).ends_with(".gif"); }

std::string Joined(const std::string& folder, const std::string& name) {
  // The slash is tested besides the platform's delimiter, since Windows takes both and a second
  // separator would show in the path.
  if (folder.ends_with('/') || folder.ends_with(platform::kPathDelimiter)) return folder + name;
  return folder + platform::kPathDelimiter + name;
}

bool IsFolder(const std::string& path) {
  // The error_code overload does not throw for a path that cannot be looked up; such a path counts
  // as no folder.
  std::error_code ignored;
  return std::filesystem::is_directory(platform::PathFromUtf8(path), ignored);
}

// Whether `name` matches `pattern`, "*" standing for any letters and "?"
// for one, without regard to letter case (as Windows compares names).
bool Matches(const std::string& pattern, const std::string& name) {
  const std::string p = Lower(pattern);
  const std::string n = Lower(name);
  // star is the place of the last "*" seen and resume the first letter it has not swallowed. On a
  // mismatch that "*" takes one letter more and matching starts again behind it. For "*.gif" and
  // "a.b.gif" the first dot fails at "b", so the star grows until it holds "a.b". Going back to
  // the last "*" alone is enough.
  std::size_t pi = 0, ni = 0, star = std::string::npos, resume = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      resume = ni;
    } else if (star != std::string::npos) {
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

// The arguments with wildcards in their file names expanded, as a Windows
// program does for itself; a pattern that matches nothing stays as it is.
// Elsewhere the shell has expanded them, and "*" may be a name's own.
std::vector<std::string> Expanded(const std::vector<std::string>& arguments) {
#ifdef _WIN32
  std::vector<std::string> expanded;
  for (const std::string& argument : arguments) {
    const std::string name = FileNameOf(argument);
    // An argument with "=" is left whole, so a wildcard in a SLOT=GIF path is not expanded.
    if (argument.find('=') != std::string::npos || name.find_first_of("*?") == std::string::npos) {
      expanded.push_back(argument);
      continue;
    }
    // Keeps its trailing separator, so folder + entry.name is a full path again; it is empty for a
    // bare file name, and then "." is listed.
    const std::string folder = argument.substr(0, argument.size() - name.size());
    std::vector<std::string> matches;
    for (const platform::FolderEntry& entry : platform::ListFolder(platform::PathFromUtf8(folder.empty() ? "." : folder)))
      if (entry.regular_file && Matches(name, entry.name)) matches.push_back(folder + entry.name);
    // Sorted so that the result does not depend on the order in which the folder is listed.
    std::sort(matches.begin(), matches.end());
    if (matches.empty()) matches.push_back(argument);
    expanded.insert(expanded.end(), matches.begin(), matches.end());
  }
  return expanded;
#else
  (void)&Matches;
  return arguments;
#endif
}

struct SlotGif {
  int slot = 0;
  std::string gif;
};

}  // namespace

int SlotFromName(const std::string& name) {
  // Action names in any letter case: "Walk" and "WALK" are "walk".
  const std::string lower = Lower(name);
  // The number is compared as text, so "1" is slot 1 while "01" or "+1" is none.
  for (int slot = 1; slot <= engine::kSlotCount; ++slot) {
    if (lower == engine::kSlotNames[static_cast<std::size_t>(slot - 1)] || name == std::to_string(slot))
      return slot;
  }
  return 0;
}

std::string NearestActionName(const std::string& name) {
  const std::string lower = Lower(name);
  // Without a letter there is no word to correct: a wrong number such as "14" gets no suggestion.
  if (lower.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos) return {};
  std::string nearest;
  std::size_t best = 3;
  for (const char* action : engine::kSlotNames) {
    const std::size_t distance = EditDistance(lower, action);
    // At most two edits, and no more than one for every three bytes typed: three to five bytes
    // allow one edit, six or more allow two. "wlak" is one edit from "walk", and 1 * 3 <= 4, so it
    // is suggested. On equal distances the earlier name stays.
    if (distance < best && distance * 3 <= lower.size()) {
      best = distance;
      nearest = action;
    }
  }
  return nearest;
}

int SlotOfFileName(const std::string& file_name) {
  std::string stem = file_name;
  if (EndsWithGif(stem)) stem.resize(stem.size() - 4);
  return SlotFromName(stem);
}

std::array<std::u16string, engine::kSlotCount> SlotTexts(const std::vector<std::string>& given_arguments,
                                                         std::vector<std::string>* skipped) {
  std::array<std::u16string, engine::kSlotCount> texts;
  // Tells a slot that was given from one that still holds its default text, and keeps the first
  // path for the message about a second.
  std::array<std::optional<std::string>, engine::kSlotCount> given;
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    texts[static_cast<std::size_t>(slot - 1)] =
        std::u16string(engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]);

  const std::string known = "walk.gif, run.gif, ... die2.gif (" + SlotNames() + "), or 1.gif to 13.gif";
  std::vector<SlotGif> gifs;
  for (const std::string& argument : Expanded(given_arguments)) {
    const std::size_t equals = argument.find('=');
    const std::string name = equals == std::string::npos ? std::string() : argument.substr(0, equals);
    // A slot name before the first "=" always wins. Otherwise an existing file or folder with "="
    // in its path is taken as a path below, and only one that does not exist is reported as an
    // unknown slot.
    if (equals != std::string::npos && (SlotFromName(name) > 0 || !platform::EntryExists(platform::PathFromUtf8(argument)))) {
      const int slot = SlotFromName(name);
      if (slot == 0) throw UsageError(UnknownSlot(name, argument));
      // Split at the first "=", so the path may hold more of them: "walk=a=b.gif" gives "a=b.gif".
      const std::string gif = argument.substr(equals + 1);
      if (gif.empty()) throw UsageError("no GIF path given for slot \"" + name + "\"");
      gifs.push_back({slot, gif});
    } else if (IsFolder(argument)) {
      // The GIFs in it named after their slots; the others are told of.
      std::vector<std::string> names;
      for (const platform::FolderEntry& entry : platform::ListFolder(platform::PathFromUtf8(argument)))
        if (!entry.folder && EndsWithGif(entry.name)) names.push_back(entry.name);
      std::sort(names.begin(), names.end());
      for (const std::string& file : names) {
        // Unlike a GIF named on the command line, one in a folder that names no slot is no error;
        // it is only noted, if the caller asked for the list.
        if (const int slot = SlotOfFileName(file); slot > 0)
          gifs.push_back({slot, Joined(argument, file)});
        else if (skipped != nullptr)
          skipped->push_back(Joined(argument, file));
      }
    } else {
      const int slot = SlotOfFileName(FileNameOf(argument));
      if (slot == 0)
        throw UsageError("\"" + argument + "\" names no slot: a GIF given without SLOT= is named after its slot (" +
                         known + "); else give SLOT=" + argument);
      gifs.push_back({slot, argument});
    }
  }
  for (const SlotGif& g : gifs) {
    const std::size_t index = static_cast<std::size_t>(g.slot - 1);
    // Catches two names for one slot as well, such as walk.gif and 1.gif in the same folder.
    if (given[index])
      throw UsageError("slot " + std::to_string(g.slot) + " (" + engine::kSlotNames[index] +
                       ") is given more than once (\"" + *given[index] + "\" and \"" + g.gif + "\")");
    // The field holds UTF-16; bytes of a Linux file name that are not
    // UTF-8 are kept in it as they are.
    texts[index] = platform::TextFromArgument(g.gif);
    given[index] = g.gif;
  }
  return texts;
}

}  // namespace cli
