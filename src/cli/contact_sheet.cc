#include "cli/contact_sheet.h"

#include <algorithm>
#include <sstream>

#include "cli/export_folder.h"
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

constexpr const char* kStyle = R"(
body { font: 13px sans-serif; color: #222; background: #fafafa; margin: 0 16px 16px; --z: 1; }
header.bar { position: sticky; top: 0; z-index: 2; display: flex; gap: 18px; align-items: center;
  background: #fafafa; border-bottom: 1px solid #ddd; padding: 8px 0; }
h1 { font-size: 18px; margin: 0; }
svg.defs { position: absolute; width: 0; height: 0; }
table.slots { border-collapse: collapse; font-size: 12px; margin: 10px 0; }
table.slots td, table.slots th { padding: 1px 10px 1px 0; text-align: left; }
section.slot { border-bottom: 2px solid #ccc; padding: 10px 0; }
h2 { font-size: 14px; margin: 4px 0; }
h2 .gif { font: 11px monospace; color: #666; margin-left: 8px; }
ul.warnings { margin: 4px 0 6px; padding-left: 20px; color: #8a4b00; font-size: 12px; }
ul.warnings .wf { font: 11px monospace; color: #555; }
.nothing { padding: 10px; background: #fff3e0; border: 1px dashed #e67e00; font-weight: bold; }
.group { display: flex; gap: 18px; align-items: flex-start; padding: 10px 0 6px;
  border-top: 1px solid #e4e4e4; }
.group.later { content-visibility: auto; contain-intrinsic-size: auto 280px; }
h3 { font-size: 13px; margin: 0; width: 8em; flex: none; }
.checker { background-color: #fff; background-size: 8px 8px;
  background-image: conic-gradient(#ccc 25%, #fff 0 50%, #ccc 0 75%, #fff 0); }
.players { display: flex; gap: 10px; flex: none; align-items: flex-start; }
.player { margin: 8px 0 0 8px; text-align: center; }
.stage { position: relative; outline: 1px solid #bbb; overflow: hidden;
  width: calc(var(--bw) * var(--z) * 1px); height: calc(var(--bh) * var(--z) * 1px); }
.stage img { position: absolute; image-rendering: pixelated;
  left: calc(var(--x) * var(--z) * 1px); top: calc(var(--y) * var(--z) * 1px);
  width: calc(var(--w) * var(--z) * 1px); height: calc(var(--h) * var(--z) * 1px); }
.placed .stage::before, .placed .stage::after { content: ""; position: absolute; }
.anchor { position: relative; }
.anchor::before { content: ""; position: absolute; top: -7px; width: 1px; height: 5px; background: #1565c0;
  left: calc(var(--ax) * var(--z) * 1px); }
.anchor::after { content: ""; position: absolute; left: -7px; width: 5px; height: 1px; background: #1565c0;
  top: calc(var(--ay) * var(--z) * 1px); }
.player figcaption, .controls { font: 11px sans-serif; margin-top: 4px; }
.controls { width: 9em; margin-top: 8px; }
.controls button { font-size: 11px; margin: 0 4px 4px 0; }
.controls .at, .drift { font: 11px monospace; }
.strip { display: flex; flex-wrap: wrap; gap: 14px; align-items: flex-end; }
figure { margin: 0; }
figure.f { text-align: center; padding-top: 9px; }
.frame { position: relative; display: inline-block; line-height: 0; outline: 1px solid #bbb; }
.frame img { display: block; image-rendering: pixelated;
  width: calc(var(--w) * var(--z) * 1px); height: calc(var(--h) * var(--z) * 1px); }
.frame::before, .frame::after { content: ""; position: absolute; width: calc(var(--z) * 1px);
  height: 5px; background: #e0218a; left: calc(var(--cx) * var(--z) * 1px); }
.frame::before { top: -8px; }
.frame::after { bottom: -8px; }
figure.f figcaption { font: 11px monospace; margin-top: 10px; line-height: 1.3; }
.mk { display: block; font-weight: bold; }
.m-empty .frame { outline: 2px dashed #777; outline-offset: 1px; }
.m-halo .frame { outline: 2px solid #1e88e5; outline-offset: 1px; }
.m-edge .frame { outline: 2px solid #e67e00; outline-offset: 1px; }
.m-damaged .frame { outline: 2px solid #d50000; outline-offset: 1px; }
.m-mended .frame { outline: 2px solid #2e7d32; outline-offset: 1px; }
.m-empty .mk, .m-halo .mk { color: #1565c0; }
.m-mended .mk { color: #2e7d32; }
.frame.before, .ba { display: none; }
body.mend .frame.before { display: inline-block; margin-right: 8px; }
body.mend figure.f { white-space: nowrap; }
body.mend .ba { display: block; color: #555; }
.frame canvas.was { position: absolute; left: 0; top: 0; image-rendering: pixelated;
  width: calc(var(--w) * var(--z) * 1px); height: calc(var(--h) * var(--z) * 1px); }
.m-edge .mk { color: #b45f00; }
.m-damaged .mk { color: #d50000; }
body:not(.raw) img.k { filter: url(#key); }
)";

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

// The switch, the zoom, the players and the loading of the frames. Options
// can come in the address's fragment too (#raw, #zoom=2, #paused, #all,
// #step=N: the players N frames on), so that a view can be bookmarked.
//
// A browser fetches a page's local files one by one at a few milliseconds
// each, so a full creature's 780 frame files alone would keep the page
// unusable for seconds. The images name their files in data-src, and the
// groups on the first screen get theirs at once (the page's load waits for
// them); the others follow in their order once the page has loaded, or
// sooner when scrolled near. #all gives every image its file at once. The
// groups off the screen are not even laid out (content-visibility) until
// they come near it: all but the first ones, which fill the first screens
// for sure and so tell truly which groups are on the first one.
// When the page has loaded (the first screen drawn, its players holding
// their frames) the root notes the time in data-ready-ms.
constexpr const char* kScript = R"(<script>
(() => {
  const body = document.body;
  const options = new URLSearchParams(location.hash.slice(1));
  const raw = document.getElementById("raw");
  raw.checked = options.has("raw");
  const showRaw = () => body.classList.toggle("raw", raw.checked);
  raw.addEventListener("change", showRaw);
  showRaw();
  // Before and after the halo's mend: the frame file, with the pixels the
  // mend changed painted over it as they were (x, y and red, green, blue,
  // 7 bytes each). Painted from the page's own data: the frame files'
  // pixels are never read.
  const mend = document.getElementById("mend");
  const paintBefore = () => {
    for (const canvas of document.querySelectorAll("canvas.was")) {
      if (canvas.dataset.painted) continue;
      const bytes = Uint8Array.from(atob(canvas.dataset.was), (c) => c.charCodeAt(0));
      const image = new ImageData(canvas.width, canvas.height);
      for (let i = 0; i + 7 <= bytes.length; i += 7) {
        const at = 4 * ((bytes[i + 2] | bytes[i + 3] << 8) * canvas.width + (bytes[i] | bytes[i + 1] << 8));
        image.data.set([bytes[i + 4], bytes[i + 5], bytes[i + 6], 255], at);
      }
      canvas.getContext("2d").putImageData(image, 0, 0);
      canvas.dataset.painted = "yes";
    }
  };
  if (mend) {
    mend.checked = options.has("mend");
    const showMend = () => {
      body.classList.toggle("mend", mend.checked);
      if (mend.checked) paintBefore();
    };
    mend.addEventListener("change", showMend);
    showMend();
  }
  for (const radio of document.querySelectorAll("input[name=zoom]")) {
    if (options.get("zoom") === radio.value) radio.checked = true;
    const apply = () => { if (radio.checked) body.style.setProperty("--z", radio.value); };
    radio.addEventListener("change", apply);
    apply();
  }
  const waiting = new Set(document.querySelectorAll(".group"));
  const fetchGroup = (group) => {
    if (!waiting.delete(group)) return [];
    group.dataset.fetched = "yes";
    return [...group.querySelectorAll("img[data-src]")].map((img) => {
      img.src = img.dataset.src;
      img.removeAttribute("data-src");
      return img.decode().catch(() => {});
    });
  };
  const players = [];
  // A player's frame i: the strip's image, its places and its delay.
  const show = (p, i) => {
    const f = p.frames[i];
    const img = f.querySelector(".frame:not(.before) img");
    p.images.forEach((shown, k) => {
      const [x, y] = f.dataset[k === 0 ? "drawn" : "placed"].split(" ");
      shown.src = img.src;
      shown.style.cssText = `--x:${x};--y:${y};--w:${img.width};--h:${img.height}`;
    });
    p.at = i;
    p.label.textContent = f.dataset.label;
  };
  // A player whose frames are not fetched yet waits for them.
  const tick = (p) => {
    p.timer = setTimeout(() => { if (p.group.dataset.fetched) show(p, (p.at + 1) % p.frames.length); tick(p); },
                         Number(p.frames[p.at].dataset.ms));
  };
  const play = (p) => {
    if (p.playing) return;
    p.playing = true;
    p.button.textContent = "pause";
    tick(p);
  };
  const pause = (p) => {
    clearTimeout(p.timer);
    p.playing = false;
    p.button.textContent = "play";
  };
  for (const group of document.querySelectorAll(".group")) {
    const p = { group, frames: [...group.querySelectorAll("figure.f")],
                images: [...group.querySelectorAll(".stage img")], at: 0, timer: 0,
                playing: false, button: group.querySelector("button.play"),
                label: group.querySelector(".at") };
    players.push(p);
    p.button.addEventListener("click", () => (p.playing ? pause(p) : play(p)));
    group.querySelector("button.step").addEventListener("click", () => {
      pause(p);
      fetchGroup(group);
      show(p, (p.at + 1) % p.frames.length);
    });
  }
  const all = document.getElementById("all");
  all.addEventListener("click", () => {
    const playing = players.some((p) => p.playing);
    players.forEach(playing ? pause : play);
    all.textContent = playing ? "play all" : "pause all";
  });
  if (options.has("paused")) all.textContent = "play all";
  else players.forEach(play);

  const near = new IntersectionObserver((entries) => {
    for (const e of entries) if (e.isIntersecting) { fetchGroup(e.target); near.unobserve(e.target); }
  }, { rootMargin: "600px 0px" });
  const screen = innerHeight;
  for (const group of [...waiting]) {
    const box = group.getBoundingClientRect();
    if (options.has("all") || (box.top < screen && box.bottom > 0)) fetchGroup(group);
    else near.observe(group);
  }
  const step = Number(options.get("step")) || 0;
  for (const p of players) if (p.group.dataset.fetched) show(p, step % p.frames.length);
  addEventListener("load", () => {
    document.documentElement.dataset.readyMs = Math.round(performance.now());
    // The rest in the background, a few groups at a time.
    const next = () => {
      const batch = [...waiting].slice(0, 4);
      if (batch.length > 0) Promise.all(batch.flatMap(fetchGroup)).then(next);
    };
    next();
  });
})();
</script>
)";

const char* MarkWord(const std::string& kind) {
  if (kind == "empty") return "empty";
  if (kind == "mended") return "halo mended";
  if (kind == "edge") return "cut off";
  if (kind == "damaged") return "damaged";
  return "halo";
}

std::string Label(int group, int frame_number) {
  return std::to_string(group) + ":" + std::to_string(frame_number);
}

std::string FileName(const SheetFrame& f) {
  return std::to_string(f.group) + "_" + std::to_string(f.frame_number) + ".bmp";
}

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
  int min_x = 0, max_x = bw, max_y = bh;
  for (const SheetFrame& f : g.frames) {
    min_x = std::min(min_x, ax - f.width / 2);
    max_x = std::max(max_x, ax - f.width / 2 + f.width);
    max_y = std::max(max_y, ay + f.height);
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
  for (const std::string& kind : f.marks) page << "<span class=\"mk\">" << MarkWord(kind) << "</span>";
  if (!f.mended.empty()) page << "<span class=\"ba\">before, after</span>";
  page << "</figcaption></figure>\n";
}

}  // namespace

std::string FrameFolderUrl(const std::filesystem::path& page_folder,
                           const std::filesystem::path& export_folder) {
  const std::filesystem::path target = AbsolutePath(export_folder);
  const std::filesystem::path relative = target.lexically_relative(AbsolutePath(page_folder));
  if (relative.empty()) {
    std::u8string absolute = target.generic_u8string();
    if (!absolute.empty() && absolute.front() != u8'/') absolute.insert(absolute.begin(), u8'/');
    return "file://" + PercentEncoded(absolute) + "/";
  }
  if (relative == ".") return "";
  return PercentEncoded(relative.generic_u8string()) + "/";
}

int PlayerDelayMs(int delay) { return delay > 0 ? delay * 10 : 100; }

std::vector<SheetSlot> SheetSlots(const std::vector<SlotReport>& slots,
                                  const std::vector<WrittenFrame>& frames) {
  std::vector<SheetSlot> sheet;
  for (const SlotReport& r : slots) {
    SheetSlot s;
    s.slot = r.slot;
    s.heading = SlotName(r.slot);
    s.gif = r.gif;
    s.first_group = r.first_group;
    s.drift_x = r.drift_x;
    s.drift_y = r.drift_y;
    for (const WrittenFrame& w : frames) {
      if (w.slot != r.slot) continue;
      if (s.groups.empty() || s.groups.back().group != w.group) {
        s.groups.emplace_back();
        s.groups.back().group = w.group;
      }
      SheetFrame f{w.group, w.frame_number, w.width, w.height, w.source_width, w.source_height,
                   w.left, w.top, w.has_figure, PlayerDelayMs(w.delay), {}, {}};
      if (w.marks & kMarkEmpty) f.marks.push_back("empty");
      if (w.marks & kMarkEdge) f.marks.push_back("edge");
      if (w.marks & kMarkDamaged) f.marks.push_back("damaged");
      if (w.marks & kMarkHalo) f.marks.push_back("halo");
      if (w.marks & kMarkMended) f.marks.push_back("mended");
      f.mended = w.mended;
      s.groups.back().frames.push_back(std::move(f));
    }
    for (SheetGroup& g : s.groups) {
      int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
      bool any = false;
      for (const SheetFrame& f : g.frames) {
        if (!f.has_figure) continue;
        const int x = f.left + f.width / 2;
        min_x = any ? std::min(min_x, x) : x;
        max_x = any ? std::max(max_x, x) : x;
        min_y = any ? std::min(min_y, f.top) : f.top;
        max_y = any ? std::max(max_y, f.top) : f.top;
        any = true;
      }
      g.drift_x = max_x - min_x;
      g.drift_y = max_y - min_y;
    }
    // The slot's warnings as the converter tells them, with the frames each
    // names, so the heading's lines and the frames' marks agree.
    const std::string prefix = SlotLabel(r.slot, r.gif) + ": warning: ";
    for (const Warning& w : Warnings(r)) {
      std::string text = w.text;
      if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
      // The page lists the frames itself, every one of them.
      if (const std::size_t named = text.rfind("; frames "); !w.frames.empty() && named != std::string::npos)
        text.erase(named);
      s.warnings.push_back(SheetWarning{w.kind, std::move(text), w.frames});
    }
    if (s.groups.empty())
      s.nothing_written = s.warnings.empty() ? "no frame was written" : s.warnings.front().text;
    sheet.push_back(std::move(s));
  }
  return sheet;
}

namespace {

bool AnyMended(const std::vector<SheetSlot>& slots) {
  for (const SheetSlot& s : slots)
    for (const SheetGroup& g : s.groups)
      for (const SheetFrame& f : g.frames)
        if (!f.mended.empty()) return true;
  return false;
}

}  // namespace

// How far down the page (in pixels at 1x) every group is laid out at once.
constexpr int kLaidOutAtOnce = 2400;

std::string ContactSheetHtml(const std::vector<SheetSlot>& slots, const std::string& frame_folder) {
  std::ostringstream page;
  page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       << "<meta name=\"generator\" content=\"tessevar-convert contact sheet\">\n"
       << "<title>Tessevar contact sheet</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n"
       << kKeyFilter
       << "<header class=\"bar\"><h1>Tessevar contact sheet</h1>"
       << "<label><input type=\"checkbox\" id=\"raw\"> raw frames (black not keyed)</label>"
       << (AnyMended(slots) ? "<label><input type=\"checkbox\" id=\"mend\"> before and after the halo's mend</label>" : "")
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
    page << "<tr><td>" << s.slot << "</td><td>" << kSlotNames[static_cast<std::size_t>(s.slot - 1)]
         << "</td><td>" << s.first_group << " to " << s.first_group + 4 << "</td><td>" << written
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
        page << "<li data-kind=\"" << w.kind << "\">" << Escaped(w.text);
        if (!w.frames.empty()) {
          page << ": <span class=\"wf\">";
          for (std::size_t i = 0; i < w.frames.size(); ++i) page << (i ? " " : "") << w.frames[i];
          page << "</span>";
        }
        page << "</li>\n";
      }
      page << "</ul>\n";
    }
    if (s.groups.empty())
      page << "<div class=\"nothing\" data-slot=\"" << s.slot << "\">nothing written: "
           << Escaped(s.nothing_written) << "</div>\n";
    for (const SheetGroup& g : s.groups) {
      const Stage stage = PlanStage(g);
      page << "<div class=\"group" << (reach > kLaidOutAtOnce ? " later" : "") << "\" id=\"group-"
           << g.group << "\">\n<h3>"
           << kSlotNames[static_cast<std::size_t>(s.slot - 1)] << ", group " << g.group << "</h3>\n";
      reach += stage.height + 60;
      Players(page, g, stage, frame_folder);
      page << "<div class=\"strip\">\n";
      for (const SheetFrame& f : g.frames) Frame(page, f, stage, frame_folder);
      page << "</div>\n</div>\n";
    }
    page << "</section>\n";
  }
  page << kScript << "</body>\n</html>\n";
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
                       const std::vector<WrittenFrame>& frames) {
  const std::string text =
      ContactSheetHtml(slots, frames, FrameFolderUrl(AbsolutePath(page).parent_path(), export_folder));
  WriteSheetFile(page, text);
}

}  // namespace cli
