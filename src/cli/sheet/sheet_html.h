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

#include "cli/report/report_collector.h"
#include "cli/sheet/sheet_follow.h"
#include "cli/sheet/sheet_model.h"

namespace cli {

// The page's text. frame_folder is how the page reaches the frame files: a
// URL prefix ending in "/" (empty for files beside the page). A watch's
// sheet gives its news and the news file's URL relative to the page
// (sheet_follow.h): the page then follows the export; without them it is
// the plain page, which looks for nothing.
std::string ContactSheetHtml(const std::vector<SheetSlot>& slots, const std::string& frame_folder,
                             const SheetNews* news = nullptr, const std::string& news_url = {});
std::string ContactSheetHtml(const std::vector<SlotReport>& slots,
                             const std::vector<WrittenFrame>& frames,
                             const std::string& frame_folder);

// The URL prefix that leads from a page in page_folder to files in
// export_folder: relative where a relative path exists, a file URL
// otherwise (another drive). Percent-encoded.
std::string FrameFolderUrl(const std::filesystem::path& page_folder,
                           const std::filesystem::path& export_folder);

// Writes the page to `page`; raises platform errors like any file the
// program writes. With a watch's news, the news file follows the page
// (SheetNewsPath), so that an open page never hears of an export whose
// page is not in place yet.
void WriteContactSheet(const std::filesystem::path& page, const std::filesystem::path& export_folder,
                       const std::vector<SlotReport>& slots,
                       const std::vector<WrittenFrame>& frames, const SheetNews* news = nullptr);

}  // namespace cli
