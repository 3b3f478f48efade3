#include "platform/long_path.h"

#include <vector>

namespace platform {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// "C:\..." with either separator.
bool IsDriveAbsolute(std::u16string_view path) {
  return path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == u':' && IsSeparator(path[2]);
}

// "\\server\share..." with either separator, but not a prefixed form.
bool IsShare(std::u16string_view path) {
  return path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]) &&
         path[2] != u'?' && path[2] != u'.';
}

struct Split {
  std::u16string root;               // "C:" or "\\server\share"
  std::vector<std::u16string> parts;  // below the root
};

std::vector<std::u16string> Parts(std::u16string_view text) {
  std::vector<std::u16string> parts;
  std::u16string part;
  for (const char16_t c : text) {
    if (IsSeparator(c)) {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

// An absolute path (drive or share) as its root and its parts; false for
// anything else.
bool SplitAbsolute(std::u16string_view path, Split& split) {
  if (IsDriveAbsolute(path)) {
    split.root = std::u16string(path.substr(0, 2));
    split.parts = Parts(path.substr(2));
    return true;
  }
  if (IsShare(path)) {
    std::vector<std::u16string> parts = Parts(path);
    if (parts.size() < 2) return false;  // a share needs its server and its name
    split.root = u"\\\\" + parts[0] + u"\\" + parts[1];
    split.parts.assign(parts.begin() + 2, parts.end());
    return true;
  }
  return false;
}

// "." goes, ".." takes the part before it away but never the root. Other
// names stay as they are: the system's own trimming of trailing dots and
// spaces is left to the few who name folders so.
void Normalise(Split& split) {
  std::vector<std::u16string> kept;
  for (std::u16string& part : split.parts) {
    if (part == u".") continue;
    if (part == u"..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  split.parts = std::move(kept);
}

std::u16string Joined(const Split& split) {
  std::u16string text = split.root;
  for (const std::u16string& part : split.parts) text += u"\\" + part;
  if (split.parts.empty()) text += u"\\";
  return text;
}

}  // namespace

std::optional<std::u16string> FullPath(std::u16string_view path, std::u16string_view current_folder) {
  if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == u'?' || path[2] == u'.') &&
      IsSeparator(path[3]))
    return std::nullopt;  // a prefixed form

  Split split;
  if (!SplitAbsolute(path, split)) {
    Split current;
    if (!SplitAbsolute(current_folder, current)) return std::nullopt;
    if (!path.empty() && IsSeparator(path[0])) {
      // "\x": from the root of the current folder's drive or share.
      current.parts.clear();
    } else if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == u':') {
      return std::nullopt;  // "C:x": relative to that drive's own current folder
    }
    const std::vector<std::u16string> more = Parts(path);
    current.parts.insert(current.parts.end(), more.begin(), more.end());
    split = std::move(current);
  }
  Normalise(split);
  return Joined(split);
}

std::u16string LongPathForm(std::u16string_view path, std::u16string_view current_folder) {
  const std::optional<std::u16string> full = FullPath(path, current_folder);
  if (!full || full->size() < kLongPathFrom) return std::u16string(path);
  if (full->size() >= 2 && (*full)[0] == u'\\' && (*full)[1] == u'\\') return u"\\\\?\\UNC\\" + full->substr(2);
  return u"\\\\?\\" + *full;
}

}  // namespace platform
