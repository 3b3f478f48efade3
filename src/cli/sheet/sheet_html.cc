#include "cli/sheet/sheet_html.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/sheet/contact_sheet_assets.h"
#include "cli/sheet/sheet_file.h"
#include "engine/export_names.h"
#include "engine/slot_table.h"
#include "platform/paths.h"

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

// Pure black becomes transparent, every other colour stays as it is and
// opaque: alpha = 1000 x (red + green + blue), clamped to 0 to 1, so one
// step of any channel already makes a pixel opaque. Keyed by a filter, not
// by reading the pixels through a canvas: a page opened from the disk may
// not read the pixels of its images in Chromium (each file is an origin of
// its own), while a filter draws them without reading them. sRGB, so that
// the channels are the file's bytes.
constexpr const char* kKeyFilter =
    "<svg class=\"defs\" aria-hidden=\"true\"><filter id=\"key\" x=\"0\" y=\"0\" width=\"1\" "
    "height=\"1\" color-interpolation-filters=\"sRGB\"><feColorMatrix type=\"matrix\" "
    "values=\"1 0 0 0 0  0 1 0 0 0  0 0 1 0 0  1000 1000 1000 0 0\"/></filter></svg>\n";

const char* MarkWord(const std::string& kind) {
  if (kind == "empty") return "empty";
  if (kind == "mended") return "halo mended";
  if (kind == "edge") return "cut off";
  if (kind == "damaged") return "damaged";
  if (kind == "directions") return "other direction";
  if (kind == "partial") return "part";
  return "halo";
}

// What a mark means where its word alone does not say it, shown when the
// mark is pointed at; null for the others.
const char* MarkTitle(const std::string& kind) {
  if (kind == "damaged")
    return "image data ends early (the rest is background, cropped away) or colours beyond the table "
           "(black)";
  return nullptr;
}

std::string Label(int group, int frame_number) { return engine::FrameLabel(group, frame_number); }

std::string FileName(const SheetFrame& f) { return engine::FrameFileName(f.group, f.frame_number); }

// The two players of a group share one stage: the source frames' area and
// wherever the game's placing takes a frame beyond it. The game puts every
// frame's top-centre where the group's first frame with a figure has it, so
// that the first frames of both players look alike and each later one shows
// how far the game moves it.
struct Stage {
  int width = 1, height = 1;  // the stage's size
  int x = 0, y = 0;           // where the source frames' top-left corner lies on it
  int ax = 0, ay = 0;         // the fixed point, on the stage
  // Where a frame lies on the stage: as drawn, and as the game places it.
  std::pair<int, int> Drawn(const SheetFrame& f) const { return {x + f.left, y + f.top}; }
  std::pair<int, int> Placed(const SheetFrame& f) const { return {ax - f.width / 2, ay}; }
};

Stage PlanStage(const SheetGroup& g) {
  int bw = 1, bh = 1;
  for (const SheetFrame& f : g.frames) {
    bw = std::max(bw, f.source_width);
    bh = std::max(bh, f.source_height);
  }
  int ax = bw / 2, ay = 0;
  for (const SheetFrame& f : g.frames)
    if (f.has_figure) {
      ax = f.left + f.width / 2;
      ay = f.top;
      break;
    }
  // A steady box may reach beyond the source frame: its padding is drawn
  // too.
  int min_x = 0, max_x = bw, max_y = bh;
  for (const SheetFrame& f : g.frames) {
    min_x = std::min({min_x, ax - f.width / 2, f.left});
    max_x = std::max({max_x, ax - f.width / 2 + f.width, f.left + f.width});
    max_y = std::max({max_y, ay + f.height, f.top + f.height});
  }
  return Stage{max_x - min_x, max_y, -min_x, 0, ax - min_x, ay};
}

// Each player is one image that the page's script moves from frame to
// frame: far fewer elements than a stack of every frame, so the page lays
// out sooner.
void Players(std::ostringstream& page, const SheetGroup& g, const Stage& stage,
             const std::string& folder) {
  const SheetFrame& first = g.frames.front();
  auto player = [&](bool placed) {
    const auto [x, y] = placed ? stage.Placed(first) : stage.Drawn(first);
    page << "<figure class=\"player " << (placed ? "placed" : "drawn") << "\"><div class=\""
         << (placed ? "anchor" : "") << "\" style=\"--bw:" << stage.width
         << ";--bh:" << stage.height << ";--ax:" << stage.ax << ";--ay:" << stage.ay
         << "\"><div class=\"stage checker\"><img class=\"k\" alt=\"\" data-src=\""
         << Escaped(folder) << FileName(first) << "\" style=\"--x:" << x << ";--y:" << y
         << ";--w:" << first.width << ";--h:" << first.height
         << "\"></div></div><figcaption>" << (placed ? "as placed by the game" : "as drawn")
         << "</figcaption></figure>\n";
  };
  page << "<div class=\"players\">\n";
  player(false);
  player(true);
  page << "<div class=\"controls\"><button class=\"play\">play</button><button "
          "class=\"step\">step</button><br><span class=\"at\">"
       << Label(g.group, first.frame_number) << "</span><div class=\"drift\" data-x=\""
       << g.drift_x << "\" data-y=\"" << g.drift_y << "\">drift x " << g.drift_x
       << " px<br>drift y " << g.drift_y << " px</div></div>\n</div>\n";
}

// The pixels the mend changed as they were before it: x and y (16 bits
// each, low byte first), red, green and blue, in base64.
std::string BeforeMendData(const std::vector<engine::MendedPixel>& mended) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  for (const engine::MendedPixel& p : mended)
    for (const unsigned v : {static_cast<unsigned>(p.x) & 0xFF, static_cast<unsigned>(p.x) >> 8 & 0xFF,
                             static_cast<unsigned>(p.y) & 0xFF, static_cast<unsigned>(p.y) >> 8 & 0xFF,
                             p.before >> 16 & 0xFF, p.before >> 8 & 0xFF, p.before & 0xFF})
      bytes += static_cast<char>(v);
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    unsigned word = 0;
    for (std::size_t k = 0; k < 3; ++k)
      word = word << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k) text += k <= n ? kDigits[word >> (18 - 6 * k) & 0x3F] : '=';
  }
  return text;
}

bool AnyMended(const std::vector<SheetSlot>& slots) {
  for (const SheetSlot& s : slots)
    for (const SheetGroup& g : s.groups)
      for (const SheetFrame& f : g.frames)
        if (!f.mended.empty()) return true;
  return false;
}

// A frame of the strip; it carries what the players need of it: its places
// on their stage and its delay.
void Frame(std::ostringstream& page, const SheetFrame& f, const Stage& stage,
           const std::string& folder) {
  const std::string label = Label(f.group, f.frame_number);
  const auto [dx, dy] = stage.Drawn(f);
  const auto [px, py] = stage.Placed(f);
  page << "<figure class=\"f";
  for (const std::string& kind : f.marks) page << " m-" << kind;
  page << "\" data-label=\"" << label << "\" data-drawn=\"" << dx << " " << dy
       << "\" data-placed=\"" << px << " " << py << "\" data-ms=\"" << f.delay_ms << "\">";
  if (!f.mended.empty())
    page << "<div class=\"frame checker before\" style=\"--w:" << f.width << ";--h:" << f.height
         << ";--cx:" << f.width / 2 << "\"><img class=\"k\" data-src=\"" << Escaped(folder) << FileName(f)
         << "\" width=\"" << f.width << "\" height=\"" << f.height << "\" alt=\"" << label
         << " before the mend\"><canvas class=\"was\" width=\"" << f.width << "\" height=\"" << f.height
         << "\" data-was=\"" << BeforeMendData(f.mended) << "\"></canvas></div>";
  page << "<div class=\"frame checker\" style=\"--w:" << f.width << ";--h:" << f.height
       << ";--cx:" << f.width / 2 << "\"><img class=\"k\" data-src=\"" << Escaped(folder)
       << FileName(f) << "\" width=\"" << f.width << "\" height=\"" << f.height << "\" alt=\""
       << label << "\"></div><figcaption>" << label << "<br>" << f.width << " &times; "
       << f.height;
  for (const std::string& kind : f.marks) {
    page << "<span class=\"mk\"";
    if (const char* why = MarkTitle(kind)) page << " title=\"" << why << "\"";
    page << ">" << MarkWord(kind) << "</span>";
  }
  if (!f.mended.empty()) page << "<span class=\"ba\">before, after</span>";
  page << "</figcaption></figure>\n";
}

}  // namespace

std::string FrameFolderUrl(const std::filesystem::path& page_folder,
                           const std::filesystem::path& export_folder) {
  const std::filesystem::path target = platform::AbsolutePath(export_folder);
  const std::filesystem::path relative = target.lexically_relative(platform::AbsolutePath(page_folder));
  if (relative.empty()) {
    std::u8string absolute = target.generic_u8string();
    if (!absolute.empty() && absolute.front() != u8'/') absolute.insert(absolute.begin(), u8'/');
    return "file://" + PercentEncoded(absolute) + "/";
  }
  if (relative == ".") return "";
  return PercentEncoded(relative.generic_u8string()) + "/";
}

// How far down the page (in pixels at 1x) every group is laid out at once.
constexpr int kLaidOutAtOnce = 2400;

std::string ContactSheetHtml(const std::vector<SheetSlot>& slots, const std::string& frame_folder,
                             const SheetNews* news, const std::string& news_url) {
  std::ostringstream page;
  page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       << "<meta name=\"generator\" content=\"tessevar-convert contact sheet\">\n"
       << "<title>Tessevar contact sheet</title>\n<style>\n" << kContactSheetCss << "</style>\n</head>\n<body>\n"
       << kKeyFilter
       << "<header class=\"bar\"><h1>Tessevar contact sheet</h1>"
       << "<label><input type=\"checkbox\" id=\"raw\"> raw frames (black not keyed)</label>"
       << (AnyMended(slots) ? "<label><input type=\"checkbox\" id=\"mend\"> before and after the halo's mend</label>"
                            : "")
       << "<span>zoom";
  for (const char* z : {"1", "2", "4"})
    page << " <label><input type=\"radio\" name=\"zoom\" value=\"" << z << "\""
         << (z[0] == '1' ? " checked" : "") << ">" << z << "&times;</label>";
  page << "</span><button id=\"all\">pause all</button></header>\n"
       << "<noscript><p class=\"nothing\">The frames are fetched and played by the page's "
          "script: allow scripts for this file to see them.</p></noscript>\n"
       << "<table class=\"slots\">\n<tr><th>slot</th><th>action</th><th>groups</th><th>frames "
          "written</th><th>warnings</th><th>drift x</th><th>drift y</th><th>GIF</th></tr>\n";
  for (const SheetSlot& s : slots) {
    int written = 0;
    for (const SheetGroup& g : s.groups) written += static_cast<int>(g.frames.size());
    page << "<tr><td>" << s.slot << "</td><td>" << engine::kSlotNames[static_cast<std::size_t>(s.slot - 1)]
         << "</td><td>" << s.first_group << " to " << s.first_group + engine::kGroupsPerSlot - 1 << "</td><td>" << written
         << "</td><td>" << s.warnings.size() << "</td><td>" << s.drift_x << "</td><td>"
         << s.drift_y << "</td><td>" << Escaped(s.gif) << "</td></tr>\n";
  }
  page << "</table>\n";

  // Roughly how far down the page the groups so far reach: a group is at
  // least as tall as its stage.
  int reach = 0;
  for (const SheetSlot& s : slots) {
    page << "<section class=\"slot\" id=\"slot-" << s.slot << "\">\n<h2>" << Escaped(s.heading)
         << "<span class=\"gif\">" << Escaped(s.gif) << "</span></h2>\n";
    if (!s.warnings.empty()) {
      page << "<ul class=\"warnings\">\n";
      for (const SheetWarning& w : s.warnings) {
        page << "<li data-kind=\"" << w.kind << "\">" << Escaped(w.words);
        if (!w.frames.empty()) {
          page << ": <span class=\"wf\">";
          for (std::size_t i = 0; i < w.frames.size(); ++i) page << (i ? " " : "") << w.frames[i];
          page << "</span>";
        }
        page << "</li>\n";
      }
      page << "</ul>\n";
    }
    if (!s.cuts.empty()) page << "<p class=\"cuts\">" << Escaped(s.cuts) << "</p>\n";
    if (s.groups.empty())
      page << "<div class=\"nothing\" data-slot=\"" << s.slot << "\">nothing written: "
           << Escaped(s.nothing_written) << "</div>\n";
    for (const SheetGroup& g : s.groups) {
      const Stage stage = PlanStage(g);
      page << "<div class=\"group" << (reach > kLaidOutAtOnce ? " later" : "") << "\" id=\"group-"
           << g.group << "\">\n<h3>"
           << engine::kSlotNames[static_cast<std::size_t>(s.slot - 1)] << ", group " << g.group << "</h3>\n";
      if (!g.source.empty())
        page << "<p class=\"source\">" << Escaped(g.source) << ", " << g.frames.size()
             << (g.frames.size() == 1 ? " frame" : " frames") << "</p>\n";
      reach += stage.height + 60;
      Players(page, g, stage, frame_folder);
      page << "<div class=\"strip\">\n";
      for (const SheetFrame& f : g.frames) Frame(page, f, stage, frame_folder);
      page << "</div>\n</div>\n";
    }
    page << "</section>\n";
  }
  page << "<script>\n" << kContactSheetJs << "</script>\n";
  if (news != nullptr) {
    // The news the page was written with, which its script compares with
    // the news file's; a URL and numbers, so nothing in it ends the element.
    nlohmann::json changed = nlohmann::json::object();
    for (const auto& [slot, generation] : news->changed) changed[std::to_string(slot)] = generation;
    const nlohmann::json own = {
        {"file", news_url}, {"watch", news->watch}, {"generation", news->generation}, {"changed", changed}};
    page << "<script type=\"application/json\" id=\"watch\">" << own.dump() << "</script>\n<script>\n"
         << kContactSheetFollowJs << "</script>\n";
  }
  page << "</body>\n</html>\n";
  return page.str();
}

std::string ContactSheetHtml(const std::vector<SlotReport>& slots,
                             const std::vector<WrittenFrame>& frames,
                             const std::string& frame_folder) {
  return ContactSheetHtml(SheetSlots(slots, frames), frame_folder);
}

void WriteContactSheet(const std::filesystem::path& page,
                       const std::filesystem::path& export_folder,
                       const std::vector<SlotReport>& slots,
                       const std::vector<WrittenFrame>& frames, const SheetNews* news) {
  const std::string folder = FrameFolderUrl(platform::AbsolutePath(page).parent_path(), export_folder);
  const std::filesystem::path news_file = SheetNewsPath(page);
  const std::string text = ContactSheetHtml(SheetSlots(slots, frames), folder, news,
                                            PercentEncoded(news_file.filename().generic_u8string()));
  WriteSheetFile(page, text);
  if (news != nullptr) WriteSheetNewsFile(news_file, *news);
}

}  // namespace cli
