#include "cli/slot_report.h"

#include <algorithm>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/slot_arguments.h"
#include "engine/convert_animation.h"
#include "platform/errors.h"

namespace cli {
namespace {

using platform::TColor32;

bool IsBackground(TColor32 p) { return p == engine::kBackgroundGray || p == engine::kGray173; }

// Red, green and blue each within 8 of 170, and neither gray itself.
TColor32 HaloColour(TColor32 p) {
  const TColor32 r = ((p >> 16) & 0xFF) - 162u;
  const TColor32 g = ((p >> 8) & 0xFF) - 162u;
  const TColor32 b = (p & 0xFF) - 162u;
  return TColor32{r <= 16u} & TColor32{g <= 16u} & TColor32{b <= 16u} &
         TColor32{p != engine::kBackgroundGray} & TColor32{p != engine::kGray173};
}

const char* ActionName(int slot) { return kSlotNames[static_cast<std::size_t>(slot - 1)]; }

// A cheaper test that every halo colour passes (each channel within 160 to
// 191, and neither gray): one mask and three comparisons, without branches,
// so that a sweep over a row vectorises.
TColor32 MaybeHaloColour(TColor32 p) {
  return TColor32{(p & 0xE0E0E0u) == 0xA0A0A0u} & TColor32{p != engine::kBackgroundGray} &
         TColor32{p != engine::kGray173};
}

}  // namespace

long long CountHaloPixels(const platform::TBitmap32& source, const engine::CropBox& box) {
  const int width = source.Width();
  const int height = source.Height();
  const int left = std::max(box.Left, 0);
  const int right = std::min(box.Right, width - 1);
  const int top = std::max(box.Top, 0);
  const int bottom = std::min(box.Bottom, height - 1);
  long long count = 0;
  for (int y = top; y <= bottom; ++y) {
    const TColor32* row = source.ScanLine(y);
    // Most rows of a figure hold no pixel of such a colour at all: one quick
    // sweep tells, and only the others are looked at pixel by pixel.
    TColor32 any = 0;
    for (int x = left; x <= right; ++x) any |= MaybeHaloColour(row[x]);
    if (any == 0) continue;
    const TColor32* above = y > 0 ? source.ScanLine(y - 1) : nullptr;
    const TColor32* below = y + 1 < height ? source.ScanLine(y + 1) : nullptr;
    for (int x = left; x <= right; ++x) {
      if (HaloColour(row[x]) == 0) continue;
      if ((x > 0 && IsBackground(row[x - 1])) || (x + 1 < width && IsBackground(row[x + 1])) ||
          (above != nullptr && IsBackground(above[x])) ||
          (below != nullptr && IsBackground(below[x])))
        ++count;
    }
  }
  return count;
}

ReportCollector::ReportCollector(std::array<std::u16string, engine::kSlotCount> slot_texts)
    : slot_texts_(std::move(slot_texts)) {}

void ReportCollector::AnimationLoaded(std::uint8_t first_group_number,
                                      const formats::TGIFImage& gif) {
  SlotReport report;
  report.slot = first_group_number / 5 + 1;
  report.first_group = first_group_number;
  report.gif = platform::DisplayPath(
      std::filesystem::path(slot_texts_.at(static_cast<std::size_t>(report.slot - 1))));
  report.frames = gif.Images().Count();
  report.block_length = report.frames / 8;
  report.frames_written = 5 * report.block_length;
  report.unused_frames = report.frames - 8 * report.block_length;
  slots_.push_back(std::move(report));
  delays_.clear();
  for (int i = 0; i < gif.Images().Count(); ++i) delays_.push_back(gif.Images().Frames(i).Delay());
  drift_group_ = -1;
}

void ReportCollector::FrameConverted(const engine::FrameObservation& frame) {
  SlotReport& report = slots_.back();
  const int width = frame.source.Width();
  const int height = frame.source.Height();
  unsigned marks = 0;
  if (!frame.has_figure) {
    ++report.empty_frames;
    marks |= kMarkEmpty;
  } else {
    const engine::CropBox& box = frame.box;
    if (box.Left == 0 || box.Top == 0 || box.Right == width - 1 || box.Bottom == height - 1) {
      ++report.edge_frames;
      marks |= kMarkEdge;
    }
    const long long halo = CountHaloPixels(frame.source, box);
    report.halo_pixels += halo;
    if (halo > 0) {
      ++report.halo_frames;
      marks |= kMarkHalo;
    }
    const int centre = box.Left + (box.Right - box.Left + 1) / 2;
    if (drift_group_ != frame.group) {
      drift_group_ = frame.group;
      min_centre_ = max_centre_ = centre;
      min_top_ = max_top_ = box.Top;
    }
    min_centre_ = std::min(min_centre_, centre);
    max_centre_ = std::max(max_centre_, centre);
    min_top_ = std::min(min_top_, box.Top);
    max_top_ = std::max(max_top_, box.Top);
    report.drift_x = std::max(report.drift_x, max_centre_ - min_centre_);
    report.drift_y = std::max(report.drift_y, max_top_ - min_top_);
  }
  if (frame.damage.Any()) {
    ++report.damaged_frames;
    marks |= kMarkDamaged;
  }
  const std::size_t image = static_cast<std::size_t>(
      engine::kKeptBlocks[static_cast<std::size_t>(frame.group - report.first_group)] *
          report.block_length +
      frame.frame_number);
  frames_.push_back(WrittenFrame{report.slot, frame.group, frame.frame_number,
                                 frame.written.Width(), frame.written.Height(),
                                 frame.source.Width(), frame.source.Height(),
                                 frame.has_figure ? frame.box.Left : 0,
                                 frame.has_figure ? frame.box.Top : 0, frame.has_figure,
                                 image < delays_.size() ? delays_[image] : -1, marks});
}

const SlotReport* ReportCollector::Find(int slot) const {
  for (const SlotReport& report : slots_)
    if (report.slot == slot) return &report;
  return nullptr;
}

void ReportCollector::Drop(int slot) {
  std::erase_if(slots_, [slot](const SlotReport& r) { return r.slot == slot; });
  std::erase_if(frames_, [slot](const WrittenFrame& f) { return f.slot == slot; });
}

std::string FrameFileName(const WrittenFrame& frame) {
  return std::to_string(frame.group) + "_" + std::to_string(frame.frame_number) + ".bmp";
}

std::string SlotName(int slot) { return "slot " + std::to_string(slot) + " (" + ActionName(slot) + ")"; }

std::string SlotLabel(int slot, const std::string& gif) { return SlotName(slot) + ", \"" + gif + "\""; }

std::string Counted(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::vector<std::string> Warnings(const SlotReport& r) {
  std::vector<std::string> lines;
  const std::string label = SlotLabel(r.slot, r.gif) + ": warning: ";
  if (r.block_length == 0) {
    // Every frame is unused then; one warning says it all.
    lines.push_back(label + "only " + Counted(r.frames, "frame", "frames") +
                    ", fewer than 8: nothing is written for this slot");
    return lines;
  }
  if (r.unused_frames > 0)
    lines.push_back(label + Counted(r.unused_frames, "frame", "frames") +
                    " after the eighth direction block " + (r.unused_frames == 1 ? "is" : "are") +
                    " not used (" + std::to_string(r.frames) + " frames, blocks of " +
                    std::to_string(r.block_length) + ")");
  if (r.empty_frames > 0)
    lines.push_back(label + Counted(r.empty_frames, "kept frame holds", "kept frames hold") +
                    " nothing but background gray (written as 1 x 1 black)");
  if (r.edge_frames > 0)
    lines.push_back(label + "the figure touches the border in " +
                    Counted(r.edge_frames, "kept frame", "kept frames") +
                    ": probably cut off");
  if (r.damaged_frames > 0)
    lines.push_back(label + Counted(r.damaged_frames, "kept frame is", "kept frames are") +
                    " damaged (image data ends early or uses colours beyond the table): "
                    "the damage shows black in the frame files");
  if (r.halo_pixels > 0)
    lines.push_back(label + Counted(r.halo_pixels, "halo pixel", "halo pixels") + " in " +
                    Counted(r.halo_frames, "kept frame", "kept frames") +
                    ": near-gray fringe beside the background, which stays visible");
  return lines;
}

std::string ReportTable(const std::vector<SlotReport>& slots,
                        const std::optional<Failure>& failure) {
  std::ostringstream out;
  auto row = [&out](const auto& slot, const auto& action, const auto& groups, const auto& frames,
                    const auto& block, const auto& written, const auto& unused, const auto& empty,
                    const auto& edge, const auto& damaged, const auto& halo, const auto& gif) {
    out << std::right << std::setw(4) << slot << "  " << std::left << std::setw(8) << action
        << std::setw(7) << groups << std::right << std::setw(7) << frames << std::setw(6) << block
        << std::setw(8) << written << std::setw(7) << unused << std::setw(6) << empty
        << std::setw(5) << edge << std::setw(8) << damaged << std::setw(7) << halo << "  " << gif
        << '\n';
  };
  row("slot", "action", "groups", "frames", "block", "written", "unused", "empty", "edge",
      "damaged", "halo", "gif");
  for (const SlotReport& r : slots)
    row(r.slot, ActionName(r.slot),
        std::to_string(r.first_group) + "-" + std::to_string(r.first_group + 4), r.frames,
        r.block_length, r.frames_written, r.unused_frames, r.empty_frames, r.edge_frames,
        r.damaged_frames, r.halo_pixels, r.gif);
  if (failure) {
    out << "failed: ";
    if (failure->slot > 0) out << SlotName(failure->slot) << ": ";
    out << failure->message << '\n';
  }
  return out.str();
}

std::string ReportJson(const std::string& export_folder, const std::vector<SlotReport>& slots,
                       const std::optional<Failure>& failure, const RunFacts& facts) {
  // Keys in the order a reader expects them, not sorted.
  nlohmann::ordered_json report;
  report["format"] = kReportFormat;
  report["export"] = export_folder;
  report["slots"] = nlohmann::ordered_json::array();
  for (const SlotReport& r : slots) {
    report["slots"].push_back({
        {"slot", r.slot},
        {"action", ActionName(r.slot)},
        {"gif", r.gif},
        {"first_group", r.first_group},
        {"frames", r.frames},
        {"block_length", r.block_length},
        {"frames_written", r.frames_written},
        {"unused_frames", r.unused_frames},
        {"empty_frames", r.empty_frames},
        {"edge_frames", r.edge_frames},
        {"damaged_frames", r.damaged_frames},
        {"halo_pixels", r.halo_pixels},
        {"halo_frames", r.halo_frames},
        {"drift_x", r.drift_x},
        {"drift_y", r.drift_y},
    });
  }
  if (failure) {
    nlohmann::ordered_json failed;
    failed["slot"] = failure->slot > 0 ? nlohmann::ordered_json(failure->slot) : nullptr;
    failed["message"] = failure->message;
    report["failed"] = failed;
  } else {
    report["failed"] = nullptr;
  }
  report["not_reached"] = facts.not_reached;
  report["liste_written"] = facts.liste_written;
  report["sheet"] = facts.sheet ? nlohmann::ordered_json(*facts.sheet) : nullptr;
  // Paths come from the command line and the file system; a byte that is not
  // UTF-8 must not cost the whole report.
  return report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace cli
