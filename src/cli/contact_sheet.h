// The contact sheet: one HTML page showing every frame file a run wrote, a
// row per output group, each frame at 1:1 on a checkerboard (so that black
// shows) with its centre line and its "g:n" label and size. The page refers
// to the frame files by paths relative to itself, so the page and the export
// folder can move together.
#pragma once

#include <filesystem>
#include <vector>

#include "cli/slot_report.h"

namespace cli {

// The page's text. frame_folder is how the page reaches the frame files: a
// URL prefix ending in "/" (empty for files beside the page).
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
