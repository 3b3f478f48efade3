#include "cli/slot_report.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/slot_arguments.h"
#include "engine/convert_animation.h"
#include "engine/export_names.h"
#include "platform/display_text.h"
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

// The halo rule over the box, for pixels of any form: row(y) gives a row,
// halo(p) and background(p) test one of its pixels, and may_hold(row, left,
// right) may tell quickly that a row holds no halo pixel at all.
template <class Row, class Halo, class Background, class MayHold>
long long CountHalo(int width, int height, const engine::CropBox& box, Row row_at, Halo halo,
                    Background background, MayHold may_hold) {
  const int left = std::max(box.Left, 0);
  const int right = std::min(box.Right, width - 1);
  const int top = std::max(box.Top, 0);
  const int bottom = std::min(box.Bottom, height - 1);
  long long count = 0;
  for (int y = top; y <= bottom; ++y) {
    const auto* row = row_at(y);
    if (!may_hold(row, left, right)) continue;
    const auto* above = y > 0 ? row_at(y - 1) : nullptr;
    const auto* below = y + 1 < height ? row_at(y + 1) : nullptr;
    for (int x = left; x <= right; ++x) {
      if (!halo(row[x])) continue;
      if ((x > 0 && background(row[x - 1])) || (x + 1 < width && background(row[x + 1])) ||
          (above != nullptr && background(above[x])) || (below != nullptr && background(below[x])))
        ++count;
    }
  }
  return count;
}

// The count on indices: whether an index is a halo colour or background is
// known once per frame, and a frame whose colours hold no halo colour at all
// needs no look at its pixels.
long long CountHaloIndices(const formats::IndexedPixels& source, const engine::CropBox& box) {
  std::array<bool, 256> halo{};
  std::array<bool, 256> background{};
  bool any_halo = false;
  for (std::size_t i = 0; i < 256; ++i) {
    halo[i] = HaloColour(source.colours[i]) != 0;
    background[i] = IsBackground(source.colours[i]);
    any_halo = any_halo || halo[i];
  }
  if (!any_halo) return 0;
  return CountHalo(
      source.width, source.height, box, [&](int y) { return source.Row(y); },
      [&](std::uint8_t index) { return halo[index]; }, [&](std::uint8_t index) { return background[index]; },
      [](const std::uint8_t*, int, int) { return true; });
}

}  // namespace

long long CountHaloPixels(const platform::TBitmap32& source, const engine::CropBox& box) {
  return CountHalo(
      source.Width(), source.Height(), box, [&](int y) { return source.ScanLine(y); },
      [](TColor32 p) { return HaloColour(p) != 0; }, IsBackground,
      [](const TColor32* row, int left, int right) {
        // Most rows of a figure hold no pixel of such a colour at all: one
        // quick sweep tells, and only the others are looked at pixel by
        // pixel.
        TColor32 any = 0;
        for (int x = left; x <= right; ++x) any |= MaybeHaloColour(row[x]);
        return any != 0;
      });
}

long long CountHaloPixels(const engine::SourceFrame& source, const engine::CropBox& box) {
  if (source.Raster() != nullptr) return CountHaloPixels(*source.Raster(), box);
  return CountHaloIndices(*source.Indexed(), box);
}

ReportCollector::ReportCollector(std::array<std::u16string, engine::kSlotCount> slot_texts)
    : slot_texts_(std::move(slot_texts)) {}

namespace {

// The "g:n" label of image `index` when the run keeps it, else empty.
std::string KeptLabel(int first_group, const engine::BlockPlan& blocks, int index) {
  for (std::size_t order = 0; order < engine::kKeptBlocks.size(); ++order) {
    const auto block = static_cast<std::size_t>(engine::kKeptBlocks[order]);
    if (index >= blocks.starts[block] && index < blocks.starts[block] + blocks.lengths[block])
      return engine::FrameLabel(first_group + static_cast<int>(order), index - blocks.starts[block]);
  }
  return {};
}

// The frames of each output group and the frames the slot writes.
void CountGroups(SlotReport& report, const engine::BlockPlan& blocks) {
  report.frames_written = 0;
  for (std::size_t order = 0; order < engine::kKeptBlocks.size(); ++order) {
    report.group_lengths[order] = blocks.lengths[static_cast<std::size_t>(engine::kKeptBlocks[order])];
    report.frames_written += report.group_lengths[order];
  }
  const int end = blocks.starts[7] + blocks.lengths[7];
  report.unused_frames = report.frames - end;
  report.unused_images = std::max(0, report.images - end);
}

// Whether the image's data ends before its last pixel. A frame whose raster
// cannot be had (a declared size beyond the limit) tells nothing here; its
// conversion reports it where it is kept.
bool DataEndsEarly(const formats::TGIFFrame& frame) {
  try {
    formats::FrameDamage damage;
    // Indices are given only where every pixel is decoded: a quarter of the
    // memory of the assign, and the usual answer.
    formats::IndexedPixels indices;
    if (frame.DecodeIndices(indices, damage)) return false;
    platform::TBitmap32 scratch;
    frame.AssignTo(scratch, damage);
    return damage.data_ended_early;
  } catch (...) {
    return false;
  }
}

}  // namespace

void ReportCollector::AnimationLoaded(std::uint8_t first_group_number,
                                      const formats::TGIFImage& gif) {
  SlotReport report;
  report.slot = first_group_number / 5 + 1;
  report.first_group = first_group_number;
  const std::u16string& text = slot_texts_.at(static_cast<std::size_t>(report.slot - 1));
  const std::optional<std::filesystem::path> path = platform::PathFromText(text);
  report.gif = path ? platform::DisplayPath(*path) : std::string();
  report.gif_exact = path && platform::IsUtf8(report.gif);
  const formats::TGIFImages& images = gif.Images();
  report.frames = images.Count();
  // Only the last item can be without an image.
  report.images = report.frames > 0 && !images.Frames(report.frames - 1).HasImage()
                      ? report.frames - 1
                      : report.frames;
  report.block_length = report.frames / 8;
  report.even = engine::EvenBlocks(report.frames);
  report.directions.blocks = report.even;
  CountGroups(report, report.even);
  last_image_label_ = KeptLabel(report.first_group, report.even, report.images - 1);
  // A kept last image tells about its data as it is converted; any other is
  // decoded here, once, since a cut in a frame that is not kept still means
  // the file lost its end.
  report.ends_early = gif.DataRanOut() ||
                      (report.images > 0 && last_image_label_.empty() &&
                       DataEndsEarly(images.Frames(report.images - 1)));
  slots_.push_back(std::move(report));
  delays_.clear();
  for (int i = 0; i < gif.Images().Count(); ++i) delays_.push_back(gif.Images().Frames(i).Delay());
  drift_group_ = -1;
  partial_.clear();
  gif_ = &gif;
}

void ReportCollector::AnimationRead(const engine::AnimationFindings& findings) {
  SlotReport& report = slots_.back();
  report.pictures_read = true;
  if (findings.directions_known) report.directions = findings.directions;
  report.blocks_found = findings.blocks_found;
  report.composed = findings.composed;
  partial_ = findings.partial;
  if (findings.blocks_found) {
    CountGroups(report, findings.blocks);
    const std::string was = last_image_label_;
    last_image_label_ = KeptLabel(report.first_group, findings.blocks, report.images - 1);
    // The last image is no longer kept: its data is looked at here, as for
    // any image the run does not keep.
    if (!was.empty() && last_image_label_.empty() && !report.ends_early && gif_ != nullptr &&
        report.images > 0)
      report.ends_early = DataEndsEarly(gif_->Images().Frames(report.images - 1));
  }
}

void ReportCollector::FrameConverted(const engine::FrameObservation& frame) {
  SlotReport& report = slots_.back();
  const int width = frame.source.Width();
  const int height = frame.source.Height();
  const std::string label = engine::FrameLabel(frame.group, frame.frame_number);
  const bool damaged = frame.damage.Any();
  unsigned marks = 0;
  if (!frame.has_figure) {
    ++report.empty_frames;
    report.empty_list.push_back(label);
    marks |= kMarkEmpty;
  } else {
    const engine::CropBox& box = frame.box;
    // An image smaller than the screen may have its figure at its own edge
    // while the figure the GIF shows goes on beyond it: cut off only where
    // the picture as it plays reaches the screen's border too.
    const engine::PartialImage* partial = PartialOf(frame.image);
    const bool composed_in = partial == nullptr || !partial->looked_at || report.composed ||
                             partial->figure_at_border;
    // The black that stands for damage counts as figure and often reaches
    // the border; a damaged frame is reported as damaged, not as cut off.
    if (!damaged && composed_in &&
        (box.Left == 0 || box.Top == 0 || box.Right == width - 1 || box.Bottom == height - 1)) {
      ++report.edge_frames;
      report.edge_list.push_back(label);
      marks |= kMarkEdge;
    }
    const long long halo = CountHaloPixels(frame.source, box);
    report.halo_pixels += halo;
    if (halo > 0) {
      ++report.halo_frames;
      report.halo_list.push_back(label);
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
  if (damaged) {
    ++report.damaged_frames;
    report.damaged_list.push_back(label);
    marks |= kMarkDamaged;
  }
  if (label == last_image_label_) {
    if (frame.damage.data_ended_early) report.ends_early = true;
    if (report.ends_early) report.cut_list.push_back(label);
  }
  if (const engine::PartialImage* partial = PartialOf(frame.image); partial != nullptr && partial->differs) {
    ++report.partial_frames;
    report.partial_list.push_back(label);
    marks |= kMarkPartial;
  }
  const auto image = static_cast<std::size_t>(frame.image);
  frames_.push_back(WrittenFrame{report.slot, frame.group, frame.frame_number,
                                 frame.written.Width(), frame.written.Height(),
                                 frame.source.Width(), frame.source.Height(),
                                 frame.has_figure ? frame.box.Left : 0,
                                 frame.has_figure ? frame.box.Top : 0, frame.has_figure,
                                 image < delays_.size() ? delays_[image] : -1, marks});
}

void ReportCollector::DirectionsFound(const engine::Directions& directions) {
  SlotReport& report = slots_.back();
  report.directions = directions;
  if (!directions.found) return;
  // The slot's frames are all seen by now: those the found blocks give to
  // another direction get their mark here.
  const auto other = engine::FramesOfOtherDirections(report.even, directions.blocks);
  for (std::size_t order = 0; order < other.size(); ++order) {
    const int group = report.first_group + static_cast<int>(order);
    for (int n : other[order]) report.other_direction_list.push_back(engine::FrameLabel(group, n));
    if (!other[order].empty()) report.mixed_groups.push_back(group);
  }
  for (auto f = frames_.rbegin(); f != frames_.rend() && f->slot == report.slot; ++f)
    if (std::find(report.other_direction_list.begin(), report.other_direction_list.end(),
                  engine::FrameLabel(f->group, f->frame_number)) != report.other_direction_list.end())
      f->marks |= kMarkOtherDirection;
}

const engine::PartialImage* ReportCollector::PartialOf(int image) const {
  if (image < 0 || static_cast<std::size_t>(image) >= partial_.size()) return nullptr;
  return &partial_[static_cast<std::size_t>(image)];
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
  return engine::FrameFileName(frame.group, frame.frame_number);
}

std::string SlotName(int slot) { return "slot " + std::to_string(slot) + " (" + ActionName(slot) + ")"; }

std::string SlotLabel(int slot, const std::string& gif) { return SlotName(slot) + ", \"" + gif + "\""; }

std::string Counted(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string NamedFrames(const std::vector<std::string>& labels) {
  constexpr std::size_t kShown = 8;
  std::string text;
  for (std::size_t i = 0; i < labels.size() && i < kShown; ++i)
    text += (i == 0 ? "" : ", ") + labels[i];
  if (labels.size() > kShown) text += " and " + std::to_string(labels.size() - kShown) + " more";
  return text;
}

namespace {

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i)
    text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  return text;
}

// "15 to 18", or "15" for one image.
std::string ImageRange(int start, int length) {
  return length == 1 ? std::to_string(start)
                     : std::to_string(start) + " to " + std::to_string(start + length - 1);
}

// The length most found directions have (of two as common, the nearer to
// images / 8): what the artist drew, against which a direction is short or
// long. The even split's D is not it when a direction is short: 39 images
// drawn in blocks of 5 give D = 4.
int UsualLength(const SlotReport& r) {
  const auto& lengths = r.directions.blocks.lengths;
  const double expected = r.images / 8.0;
  int usual = lengths[0];
  long best = -1;
  for (int length : lengths) {
    const long count = std::count(lengths.begin(), lengths.end(), length);
    if (count > best || (count == best && std::abs(length - expected) < std::abs(usual - expected))) {
      best = count;
      usual = length;
    }
  }
  return usual;
}

// The directions warning's words, or empty when the found blocks are the
// even split: which directions look short or long, where they lie, and what
// that does to the output groups.
std::string DirectionsText(const SlotReport& r) {
  if (!r.directions.found || r.directions.blocks == r.even) return {};
  const int usual = UsualLength(r);
  std::vector<std::string> off;
  std::vector<std::string> where;
  int images = 0;
  for (std::size_t b = 0; b < r.even.lengths.size(); ++b) {
    const int difference = r.directions.blocks.lengths[b] - usual;
    if (difference == 0) continue;
    const int frames = difference < 0 ? -difference : difference;
    off.push_back("direction " + std::to_string(b) + (off.empty() ? " looks " : " ") +
                  Counted(frames, "frame", "frames") + (difference < 0 ? " short" : " long"));
    where.push_back(ImageRange(r.directions.blocks.starts[b], r.directions.blocks.lengths[b]));
    images += r.directions.blocks.lengths[b];
  }
  // Blocks that all have the usual length but begin elsewhere (a first
  // image that belongs to no direction, say) are named by where they begin.
  std::vector<std::string> starts;
  for (int start : r.directions.blocks.starts) starts.push_back(std::to_string(start));
  std::string text = off.empty() ? "the directions begin elsewhere than every " + std::to_string(r.block_length) +
                                       " images (at images " + Listed(starts) + ")"
                                 : Listed(off) + (images == 1 ? " (image " : " (images ") + Listed(where) + ")";
  text += ": ";
  if (r.blocks_found) {
    std::vector<std::string> lengths;
    for (int length : r.group_lengths) lengths.push_back(std::to_string(length));
    return text + "converted from where each direction begins (--blocks found), so groups " +
           std::to_string(r.first_group) + " to " + std::to_string(r.first_group + 4) + " have " +
           Listed(lengths) + " frames";
  }
  std::vector<std::string> groups;
  for (int g : r.mixed_groups) groups.push_back(std::to_string(g));
  if (groups.empty()) return text + "no written group mixes directions";
  return text + (groups.size() == 1 ? "group " : "groups ") + Listed(groups) +
         (groups.size() == 1 ? " mixes" : " mix") + " directions";
}

int DirectionsOff(const SlotReport& r) {
  const int usual = UsualLength(r);
  int off = 0;
  for (int length : r.directions.blocks.lengths) off += length != usual;
  return off;
}

}  // namespace

std::vector<Warning> Warnings(const SlotReport& r) {
  std::vector<Warning> warnings;
  const std::string label = SlotLabel(r.slot, r.gif) + ": warning: ";
  auto add = [&](const char* kind, long long count, const std::vector<std::string>& frames,
                 const std::string& text) {
    std::string line = label + text;
    if (!frames.empty()) line += "; frames " + NamedFrames(frames);
    warnings.push_back(Warning{kind, count, frames, line});
  };
  if (r.block_length == 0) {
    // Every frame is unused then; one warning says it all, and only a cut
    // file is worth a second one.
    add("fewer_than_8", r.frames, {},
        "only " + Counted(r.frames, "frame", "frames") +
            ", fewer than 8: nothing is written for this slot");
  }
  if (r.ends_early)
    add("ends_early", 1, r.cut_list,
        "the file ends early, after " + Counted(r.images, "image", "images") +
            ": it was probably cut off");
  if (r.block_length == 0) return warnings;
  if (r.images % 8 != 0)
    add("not_multiple_of_8", r.images, {},
        Counted(r.images, "image", "images") +
            ", not a multiple of 8: a direction block is probably short or long, so the "
            "written groups may mix directions");
  if (r.unused_images > 0)
    add("unused_frames", r.unused_images, {},
        Counted(r.unused_images, "frame", "frames") + " after the eighth direction block " +
            (r.unused_images == 1 ? "is" : "are") + " not used (" +
            Counted(r.images, "image", "images") + ", blocks of " +
            std::to_string(r.block_length) + ")");
  if (const std::string text = DirectionsText(r); !text.empty())
    add("directions", DirectionsOff(r), r.other_direction_list, text);
  // Converted as the GIF plays, the frame files hold what it shows: the
  // frames are counted in the report, but there is nothing to warn of.
  if (r.partial_frames > 0 && !r.composed)
    add("partial", r.partial_frames, r.partial_list,
        Counted(r.partial_frames, "kept frame looks", "kept frames look") +
            " different when the GIF plays (parts drawn over the frames before them, as a GIF "
            "saved optimised has, or transparent pixels): the frame files hold each image alone; "
            "--compose converts the animation as it plays");
  if (r.empty_frames > 0)
    add("empty", r.empty_frames, r.empty_list,
        Counted(r.empty_frames, "kept frame holds", "kept frames hold") +
            " nothing but background gray (written as 1 x 1 black)");
  if (r.edge_frames > 0)
    add("edge", r.edge_frames, r.edge_list,
        "the figure touches the border in " + Counted(r.edge_frames, "kept frame", "kept frames") +
            ": probably cut off");
  if (r.damaged_frames > 0)
    add("damaged", r.damaged_frames, r.damaged_list,
        Counted(r.damaged_frames, "kept frame is", "kept frames are") +
            " damaged (image data ends early or uses colours beyond the table): "
            "the damage shows black in the frame files");
  if (r.halo_pixels > 0)
    add("halo", r.halo_pixels, r.halo_list,
        Counted(r.halo_pixels, "halo pixel", "halo pixels") + " in " +
            Counted(r.halo_frames, "kept frame", "kept frames") +
            ": near-gray fringe beside the background, which stays visible");
  return warnings;
}

std::string ReportTable(const std::vector<SlotReport>& slots, const std::vector<Failure>& failures) {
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
  for (const Failure& failure : failures) {
    out << "failed: ";
    if (failure.slot > 0) out << SlotName(failure.slot) << ": ";
    out << failure.message << '\n';
  }
  return out.str();
}

namespace {

nlohmann::ordered_json FailureJson(const Failure& failure, bool with_gif) {
  nlohmann::ordered_json json;
  json["slot"] = failure.slot > 0 ? nlohmann::ordered_json(failure.slot) : nullptr;
  if (with_gif) json["gif"] = failure.gif;
  json["message"] = failure.message;
  return json;
}

// What the pictures say, beside the slot's numbers.
void AddPictureKeys(nlohmann::ordered_json& slot, const SlotReport& r) {
  const engine::Directions& d = r.directions;
  nlohmann::ordered_json directions;
  directions["found"] = d.found;
  // Three decimals say all there is to it and keep the report stable.
  directions["confidence"] = std::round(d.confidence * 1000) / 1000;
  directions["starts"] = d.blocks.starts;
  directions["lengths"] = d.blocks.lengths;
  slot["directions"] = directions;
  slot["blocks_found"] = r.blocks_found;
  slot["group_lengths"] = r.group_lengths;
  slot["partial_frames"] = {{"count", r.partial_frames}, {"frames", r.partial_list}};
  slot["composed"] = r.composed;
}

}  // namespace

std::string ReportJson(const std::vector<SlotReport>& slots, const RunSummary& run) {
  // Keys in the order a reader expects them, not sorted.
  nlohmann::ordered_json report;
  report["format"] = kReportFormat;
  const std::string folder =
      run.export_folder.empty() ? std::string() : platform::DisplayPath(run.export_folder);
  report["export"] = folder;
  report["export_exact"] = platform::IsUtf8(folder);
  report["slots"] = nlohmann::ordered_json::array();
  for (const SlotReport& r : slots) {
    nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
    for (const Warning& w : Warnings(r))
      warnings.push_back({{"kind", w.kind}, {"count", w.count}, {"frames", w.frames}, {"text", w.text}});
    report["slots"].push_back({
        {"slot", r.slot},
        {"action", ActionName(r.slot)},
        {"gif", r.gif},
        {"gif_exact", r.gif_exact},
        {"first_group", r.first_group},
        {"frames", r.frames},
        {"images", r.images},
        {"block_length", r.block_length},
        {"frames_written", r.frames_written},
        {"unused_frames", r.unused_frames},
        {"unused_images", r.unused_images},
        {"ends_early", r.ends_early},
        {"empty_frames", r.empty_frames},
        {"edge_frames", r.edge_frames},
        {"damaged_frames", r.damaged_frames},
        {"halo_pixels", r.halo_pixels},
        {"halo_frames", r.halo_frames},
        {"warnings", warnings},
        {"drift_x", r.drift_x},
        {"drift_y", r.drift_y},
    });
    AddPictureKeys(report["slots"].back(), r);
  }
  report["failed"] =
      run.failures.empty() ? nlohmann::ordered_json(nullptr) : FailureJson(run.failures.front(), false);
  report["failures"] = nlohmann::ordered_json::array();
  for (const Failure& failure : run.failures) report["failures"].push_back(FailureJson(failure, true));
  report["not_reached"] = run.not_reached;
  report["liste_written"] = run.liste_written;
  report["sheet"] = run.sheet ? nlohmann::ordered_json(platform::DisplayPath(*run.sheet)) : nullptr;
  report["leftovers"] = {{"count", run.leftovers.size()}, {"files", run.leftovers}};
  if (run.clean) {
    nlohmann::ordered_json not_removed = nlohmann::ordered_json::array();
    for (const auto& [file, error] : run.clean->not_removed)
      not_removed.push_back({{"file", file}, {"error", error}});
    report["clean"] = {{"removed", run.clean->removed}, {"not_removed", not_removed}};
  } else {
    report["clean"] = nullptr;
  }
  // Paths come from the command line and the file system; a byte that is not
  // UTF-8 must not cost the whole report: it becomes U+FFFD, and the
  // "_exact" keys say where that happened.
  return report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace cli
