// The contact sheet's style and script, kept as files of their own beside
// this header (contact_sheet.css, contact_sheet.js) and built into the
// program, so the page needs nothing beside it but the frame files.
#pragma once

namespace cli {

extern const char* const kContactSheetCss;
extern const char* const kContactSheetJs;

}  // namespace cli
