#include "cli/contact_sheet.h"

#include <map>
#include <sstream>

#include "cli/slot_arguments.h"
#include "cli/sheet_file.h"

namespace cli {
namespace {

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Every byte but the unreserved ones and "/" as %XX, so that spaces, "#",
// "%" and letters beyond ASCII in folder names reach the file unchanged.
std::string PercentEncoded(const std::u8string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char8_t unit : path) {
    const auto c = static_cast<unsigned char>(unit);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::filesystem::path Normal(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  if (absolute.empty()) absolute = path;
  absolute = absolute.lexically_normal();
  // "a/b/." becomes "a/b/": the folder is "a/b".
  if (absolute.filename().empty() && absolute.has_relative_path()) absolute = absolute.parent_path();
  return absolute;
}

constexpr const char* kStyle = R"(
body { font: 13px sans-serif; color: #222; background: #fafafa; margin: 16px; }
h1 { font-size: 18px; margin: 0 0 8px; }
section { display: flex; align-items: flex-end; gap: 14px; padding: 12px 0 8px;
  border-bottom: 1px solid #ddd; }
h2 { font-size: 13px; margin: 0 0 22px; width: 9em; flex: none; }
table.slots { border-collapse: collapse; font-size: 12px; }
table.slots td, table.slots th { padding: 1px 10px 1px 0; text-align: left; }
.group { display: flex; flex-wrap: wrap; gap: 14px; align-items: flex-end; }
figure { margin: 0; text-align: center; }
.frame { position: relative; display: inline-block; line-height: 0; outline: 1px solid #bbb;
  background-color: #fff; background-size: 8px 8px;
  background-image: conic-gradient(#ccc 25%, #fff 0 50%, #ccc 0 75%, #fff 0); }
.frame img { display: block; image-rendering: pixelated; }
.center { position: absolute; top: -5px; bottom: -5px; width: 1px; background: #e0218a; }
figcaption { font: 11px monospace; margin-top: 7px; line-height: 1.3; }
)";

}  // namespace

std::string FrameFolderUrl(const std::filesystem::path& page_folder,
                           const std::filesystem::path& export_folder) {
  const std::filesystem::path target = Normal(export_folder);
  const std::filesystem::path relative = target.lexically_relative(Normal(page_folder));
  if (relative.empty()) {
    std::u8string absolute = target.generic_u8string();
    if (!absolute.empty() && absolute.front() != u8'/') absolute.insert(absolute.begin(), u8'/');
    return "file://" + PercentEncoded(absolute) + "/";
  }
  if (relative == ".") return "";
  return PercentEncoded(relative.generic_u8string()) + "/";
}

std::string ContactSheetHtml(const std::vector<SlotReport>& slots,
                             const std::vector<WrittenFrame>& frames,
                             const std::string& frame_folder) {
  std::ostringstream page;
  page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       << SheetGeneratorTag() << "\n"
       << "<title>Tessevar contact sheet</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n"
       << "<h1>Tessevar contact sheet</h1>\n<table class=\"slots\">\n"
       << "<tr><th>slot</th><th>action</th><th>groups</th><th>frames written</th><th>GIF</th></tr>\n";
  for (const SlotReport& r : slots)
    page << "<tr><td>" << r.slot << "</td><td>" << kSlotNames[static_cast<std::size_t>(r.slot - 1)]
         << "</td><td>" << r.first_group << " to " << r.first_group + 4 << "</td><td>"
         << r.frames_written << "</td><td>" << Escaped(r.gif) << "</td></tr>\n";
  page << "</table>\n";

  // The run writes a group's frames one after the other, groups in rising
  // order within a slot and slots in rising order, so a group begins where
  // the group number changes.
  int open_group = -1;
  for (const WrittenFrame& f : frames) {
    if (f.group != open_group) {
      if (open_group >= 0) page << "</div>\n</section>\n";
      open_group = f.group;
      page << "<section>\n<h2>" << kSlotNames[static_cast<std::size_t>(f.slot - 1)] << ", group "
           << f.group << "</h2>\n<div class=\"group\">\n";
    }
    const std::string label = std::to_string(f.group) + ":" + std::to_string(f.frame_number);
    const std::string file = FrameFileName(f);
    page << "<figure><div class=\"frame\"><img src=\"" << Escaped(frame_folder) << file
         << "\" alt=\"" << label
         << "\"><span class=\"center\" style=\"left: " << f.width / 2
         << "px\"></span></div><figcaption>" << label << "<br>" << f.width << " &times; "
         << f.height << "</figcaption></figure>\n";
  }
  if (open_group >= 0) page << "</div>\n</section>\n";
  page << "</body>\n</html>\n";
  return page.str();
}

void WriteContactSheet(const std::filesystem::path& page,
                       const std::filesystem::path& export_folder,
                       const std::vector<SlotReport>& slots,
                       const std::vector<WrittenFrame>& frames) {
  const std::string text =
      ContactSheetHtml(slots, frames, FrameFolderUrl(Normal(page).parent_path(), export_folder));
  WriteSheetFile(page, text);
}

}  // namespace cli
