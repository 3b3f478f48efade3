// The contact sheet of a watch (tessevar-convert --watch --sheet) follows
// the export. After each export the watch writes the sheet anew, showing
// every slot it has exported (the slots an export did not convert as their
// last export left them), and beside it a small script file, the sheet's
// news: which export is the latest and when each slot last changed.
//
// A page opened from the disk may not fetch files, but it may load a
// script: the open sheet adds a new <script> element for the news file once
// a second, and when the news name a later export than its own it keeps its
// view (zoom, switches, players, scroll position; the fragment stays in the
// address) in the history entry's state and reloads itself. The new page
// takes that view back and marks the slots that changed since the one
// before. A sheet written without --watch carries none of this.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli/report/report_collector.h"

namespace cli {

// Which export the sheet shows: the watch (its start, in milliseconds since
// 1970, so that a new watch's first export differs from any export of an
// earlier one), the export's number in it (1 for the first), and for each
// slot shown the number of the export that last changed it.
struct SheetNews {
  std::int64_t watch = 0;
  int generation = 0;
  std::map<int, int> changed;
};

// The news file beside the sheet: its name with the extension replaced by
// ".watch.js" ("sheet.html" gives "sheet.watch.js").
std::filesystem::path SheetNewsPath(const std::filesystem::path& sheet);

// The news file's text: a comment that marks it as this program's, and a
// call of the open page's tessevarExport with the news as JSON.
std::string SheetNewsScript(const SheetNews& news);

// Whether the bytes are a news file this program wrote.
bool IsSheetNewsScript(const std::vector<std::uint8_t>& bytes);

// Writes the news file as every file the program writes (a temporary file
// beside it renamed into place, after removing what killed runs left
// there), so that a page never loads a torn one.
void WriteSheetNewsFile(const std::filesystem::path& path, const SheetNews& news);

// What a watch's sheet shows: the last export of each slot, and the news.
class SheetFollow {
 public:
  explicit SheetFollow(std::int64_t watch) { news_.watch = watch; }

  // An export that was swapped in: its slots replace what the earlier
  // exports left of them; the next export number.
  void Exported(const std::vector<SlotReport>& slots, const std::vector<WrittenFrame>& frames);

  // Every slot exported so far, in slot order, and their frames.
  std::vector<SlotReport> Slots() const;
  std::vector<WrittenFrame> Frames() const;
  const SheetNews& News() const { return news_; }

 private:
  std::map<int, SlotReport> slots_;
  std::map<int, std::vector<WrittenFrame>> frames_;
  SheetNews news_;
};

}  // namespace cli
