// The contact sheet's style and script, kept as files of their own beside
// this header (contact_sheet.css, contact_sheet.js, and for a watch's sheet
// contact_sheet_follow.js) and built into the program, so the page needs
// nothing beside it but the frame files (and a watch's news file).
#pragma once

namespace cli {

extern const char* const kContactSheetCss;
extern const char* const kContactSheetJs;
extern const char* const kContactSheetFollowJs;

}  // namespace cli
