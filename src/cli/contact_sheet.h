// The contact sheet: one HTML page showing every frame file a run wrote as
// the game will show it. A row per output group, each frame on a
// checkerboard with pure black keyed as transparent (the game's "nothing";
// a switch shows the raw frames), its centre (CenterX) as ticks above and
// below it, the warnings' marks and its "g:n" label; 1x, 2x and 4x zoom; a
// switch that shows each frame whose halo was mended before and after the
// mend, side by side; and
// per group two players at the GIF's own delays: the frames as drawn (at
// their crop boxes' places in the source frames) and as the game places
// them (top-centre at one fixed point), with how far the figure drifts. The
// page refers to the frame files by paths relative to itself, so the page
// and the export folder can move together; it never changes them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/slot_report.h"

namespace cli {

// The page's input, as plain data.

struct SheetFrame {
  int group = 0;
  int frame_number = 0;
  int width = 0;  // the frame file's size
  int height = 0;
  int source_width = 0;  // the source frame's size
  int source_height = 0;
  int left = 0;  // the crop box's top-left corner in the source frame
  int top = 0;
  bool has_figure = false;
  int delay_ms = 100;              // how long a player shows it
  std::vector<std::string> marks;  // kinds of the warnings that name it
  // What the halo's mend changed (--mend-halo), for the switch that shows
  // the frame before and after it.
  std::vector<engine::MendedPixel> mended;
};

struct SheetWarning {
  std::string kind;  // as the JSON report names it: "edge", "fewer_than_8", ...
  std::string text;  // the warning's words, without the slot's name
  std::vector<std::string> frames;  // "g:n" of the frames it names
};

struct SheetGroup {
  int group = 0;
  int drift_x = 0;  // range of the crop box's centre (left + width div 2)
  int drift_y = 0;  // range of the crop box's top, among frames with a figure
  std::vector<SheetFrame> frames;
};

struct SheetSlot {
  int slot = 0;
  std::string heading;  // "slot 1 (walk)"
  std::string gif;
  int first_group = 0;
  int drift_x = 0;  // the largest over the groups
  int drift_y = 0;
  std::vector<SheetWarning> warnings;
  std::vector<SheetGroup> groups;  // empty: the slot wrote nothing
  std::string nothing_written;     // then why, in the warning's words
};

// The page's input from what the report collector saw of the run.
std::vector<SheetSlot> SheetSlots(const std::vector<SlotReport>& slots,
                                  const std::vector<WrittenFrame>& frames);

// How long a player shows a frame of GIF delay `delay` (hundredths of a
// second, -1 for none): the delay, or 100 ms where the GIF gives none or 0,
// as browsers play such frames.
int PlayerDelayMs(int delay);

// The page's text. frame_folder is how the page reaches the frame files: a
// URL prefix ending in "/" (empty for files beside the page).
std::string ContactSheetHtml(const std::vector<SheetSlot>& slots, const std::string& frame_folder);
std::string ContactSheetHtml(const std::vector<SlotReport>& slots,
                             const std::vector<WrittenFrame>& frames,
                             const std::string& frame_folder);

// The URL prefix that leads from a page in page_folder to files in
// export_folder: relative where a relative path exists, a file URL
// otherwise (another drive). Percent-encoded.
std::string FrameFolderUrl(const std::filesystem::path& page_folder,
                           const std::filesystem::path& export_folder);

// Writes the page to `page`; raises platform errors like any file the
// program writes.
void WriteContactSheet(const std::filesystem::path& page, const std::filesystem::path& export_folder,
                       const std::vector<SlotReport>& slots,
                       const std::vector<WrittenFrame>& frames);

}  // namespace cli
