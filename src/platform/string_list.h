// TStringList: an ordered list of text lines, kept in the order they were
// added, duplicates included. The conversion run collects the frame list in
// one and writes it as liste.txt.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The byte-order mark a text file starts with in the given ANSI code page:
// EF BB BF for UTF-8 (65001), nothing for every other code page and for 0,
// which stands for a system without one.
std::string_view ByteOrderMark(unsigned code_page);

class TStringList {
 public:
  // Appends a line at the end; the list is never sorted.
  void Add(std::string line) { lines_.push_back(std::move(line)); }

  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& Strings(int index) const { return lines_.at(static_cast<std::size_t>(index)); }
  const std::vector<std::string>& Lines() const { return lines_; }

  // Every line followed by CR LF, the last one too; nothing for an empty list.
  std::string Text() const;

  // Replaces the file whole with exclusive access (WriteWholeFile) and
  // writes the text in one request, behind a UTF-8 byte-order mark only where
  // the system's ANSI code page is UTF-8. Raises EFCreateError or
  // EWriteError; either way an earlier file keeps what it had. `shown` is
  // the path the messages name, where it is not `path`.
  void SaveToFile(const std::filesystem::path& path, const std::filesystem::path& shown = {}) const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace platform
