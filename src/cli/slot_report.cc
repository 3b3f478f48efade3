/*
 * Gathers what happens to each GIF during a run and tells it as warnings, a table or JSON.
 * ReportCollector is driven by the conversion: AnimationLoaded opens a slot's report and works out
 * its block sizes, and the FrameConverted calls that follow add to that newest report and record
 * the written frame. Warnings derives the wording from the finished counts, and ReportJson carries
 * those same warnings. The table and the JSON are built from the reports alone, so they can be
 * made at any time after the frames are in.
 */
#include "cli/slot_report.h"

#include <algorithm>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/slot_arguments.h"
#include "engine/convert_animation.h"
#include "engine/export_names.h"
#include "engine/findings/fringe.h"
#include "platform/display_text.h"
#include "platform/errors.h"

namespace cli {
namespace {

// The slot must be 1 to 13: it indexes the table unchecked, so 0 would read before its start.
const char* ActionName(int slot) { return kSlotNames[static_cast<std::size_t>(slot - 1)]; }

}  // namespace

long long CountHaloPixels(const platform::TBitmap32& source, const engine::CropBox& box) {
  return engine::CountFringe(source, box);
}

// A source frame holds its pixels as a raster or as indices; where there is no raster, the indices
// are counted, which spares making one.
long long CountHaloPixels(const engine::SourceFrame& source, const engine::CropBox& box) {
  if (source.Raster() != nullptr) return CountHaloPixels(*source.Raster(), box);
  return engine::CountFringe(*source.Indexed(), box);
}

ReportCollector::ReportCollector(std::array<std::u16string, engine::kSlotCount> slot_texts)
    : slot_texts_(std::move(slot_texts)) {}

namespace {

// The "g:n" label of image `index` when the run keeps it, else empty.
std::string KeptLabel(int first_group, int block_length, int index) {
  // Images behind the eighth block belong to no direction. With a block length of 5, index 40 and
  // up give an empty label, as does -1, the last index of a GIF without images.
  if (block_length == 0 || index < 0 || index >= 8 * block_length) return {};
  // With a block length of 5, image 22 is in block 4 at position 2. The block's place in
  // kKeptBlocks, not its number, is added to the first group.
  const int block = index / block_length;
  for (std::size_t order = 0; order < engine::kKeptBlocks.size(); ++order)
    if (engine::kKeptBlocks[order] == block)
      return engine::FrameLabel(first_group + static_cast<int>(order), index % block_length);
  return {};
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
    // Reached only when the indices could not be given in full. The pixels are thrown away; the
    // call is made for what it writes to damage.
    frame.AssignTo(scratch, damage);
    return damage.data_ended_early;
  } catch (...) {
    return false;
  }
}

}  // namespace

// Must come before the first FrameConverted of a GIF: it opens the report those calls add to and
// sets the label, delays and drift state they read.
void ReportCollector::AnimationLoaded(std::uint8_t first_group_number,
                                      const formats::TGIFImage& gif) {
  SlotReport report;
  // Five groups belong to a slot: groups 0 to 4 give slot 1, and first group 10 gives 10 / 5 + 1 =
  // 3.
  report.slot = first_group_number / 5 + 1;
  report.first_group = first_group_number;
  // at() raises std::out_of_range for a group number beyond the last slot instead of reading past
  // the texts.
  const std::u16string& text = slot_texts_.at(static_cast<std::size_t>(report.slot - 1));
  const std::optional<std::filesystem::path> path = platform::PathFromText(text);
  report.gif = path ? platform::DisplayPath(*path) : std::string();
  // False also when the text makes no path, so an empty gif is not taken for an exact one.
  report.gif_exact = path && platform::IsUtf8(report.gif);
  const formats::TGIFImages& images = gif.Images();
  report.frames = images.Count();
  // Only the last item can be without an image.
  report.images = report.frames > 0 && !images.Frames(report.frames - 1).HasImage()
                      ? report.frames - 1
                      : report.frames;
  // Blocks are counted over all items, with or without an image. 43 frames give blocks of 5, 25
  // frames written and 3 unused; the division rounds down, so fewer than 8 frames give a block
  // length of 0.
  report.block_length = report.frames / 8;
  report.frames_written = 5 * report.block_length;
  report.unused_frames = report.frames - 8 * report.block_length;
  // An item without an image at the end counts in frames but not in images. With 40 items and 39
  // images the blocks are 5 long and 39 - 40 is negative, hence the lower limit of 0.
  report.unused_images = std::max(0, report.images - 8 * report.block_length);
  last_image_label_ = KeptLabel(report.first_group, report.block_length, report.images - 1);
  // A kept last image tells about its data as it is converted; any other is
  // decoded here, once, since a cut in a frame that is not kept still means
  // the file lost its end.
  report.ends_early = gif.DataRanOut() ||
                      (report.images > 0 && last_image_label_.empty() &&
                       DataEndsEarly(images.Frames(report.images - 1)));
  slots_.push_back(std::move(report));
  delays_.clear();
  // Delays of this GIF alone, by image index; FrameConverted looks them up there.
  for (int i = 0; i < gif.Images().Count(); ++i) delays_.push_back(gif.Images().Frames(i).Delay());
  // No group has the number -1, so the first frame with a figure starts a new drift range even if
  // the last GIF ended in the same group.
  drift_group_ = -1;
}

// Adds one kept frame to the newest report. The frames of a group must come one after another,
// since the drift range starts anew whenever the group changes.
void ReportCollector::FrameConverted(const engine::FrameObservation& frame) {
  SlotReport& report = slots_.back();
  // The pointer is null in a run that does not mend; a run that mends passes a list even when it
  // is empty, so the flag does not depend on a fringe being found.
  if (frame.mended != nullptr) report.mend_halo = true;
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
    // The black that stands for damage counts as figure and often reaches
    // the border; a damaged frame is reported as damaged, not as cut off.
    if (!damaged &&
        (box.Left == 0 || box.Top == 0 || box.Right == width - 1 || box.Bottom == height - 1)) {
      ++report.edge_frames;
      report.edge_list.push_back(label);
      marks |= kMarkEdge;
    }
    // A run that mends has found the fringe already: every fringe pixel is
    // mended, so the count and the mend always agree.
    const long long halo = frame.mended != nullptr ? static_cast<long long>(frame.mended->size())
                                                   : CountHaloPixels(frame.source, box);
    report.halo_pixels += halo;
    if (halo > 0) {
      ++report.halo_frames;
      report.halo_list.push_back(label);
      marks |= frame.mended != nullptr ? kMarkMended : kMarkHalo;
    }
    if (frame.mended != nullptr) report.halo_mended += halo;
    // The box's width is Right - Left + 1. Left 10 and Right 20 give width 11, half of it rounded
    // down is 5, and the centre is 15.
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
    // Measured within a group, the largest group counting for the slot: centres 15, 18 and 14 give
    // a drift of 4. Updating at every frame leaves no step to do at the end of a group.
    report.drift_x = std::max(report.drift_x, max_centre_ - min_centre_);
    report.drift_y = std::max(report.drift_y, max_top_ - min_top_);
  }
  if (damaged) {
    ++report.damaged_frames;
    report.damaged_list.push_back(label);
    marks |= kMarkDamaged;
  }
  // True for the last image when it is kept. It is listed as cut whether its own data fell short
  // or AnimationLoaded had already found that the file ran out.
  if (label == last_image_label_) {
    if (frame.damage.data_ended_early) report.ends_early = true;
    if (report.ends_early) report.cut_list.push_back(label);
  }
  // The way back from KeptLabel: from group and frame number to the image's place in the GIF. In a
  // group taken from block 4, with a block length of 5, frame 2 is image 4 * 5 + 2 = 22.
  const std::size_t image = static_cast<std::size_t>(
      engine::kKeptBlocks[static_cast<std::size_t>(frame.group - report.first_group)] *
          report.block_length +
      frame.frame_number);
  // Filled by position, so the order must follow WrittenFrame's fields. Without a figure the box
  // is not read and left and top are 0; a missing delay is -1; the mended pixels are copied, so
  // the record does not lean on the observation.
  frames_.push_back(WrittenFrame{report.slot, frame.group, frame.frame_number,
                                 frame.written.Width(), frame.written.Height(),
                                 frame.source.Width(), frame.source.Height(),
                                 frame.has_figure ? frame.box.Left : 0,
                                 frame.has_figure ? frame.box.Top : 0, frame.has_figure,
                                 image < delays_.size() ? delays_[image] : -1, marks,
                                 frame.mended != nullptr ? *frame.mended : std::vector<engine::MendedPixel>{}});
}

// The pointer leads into the collector's own list, so it should not be kept past a later
// AnimationLoaded or Drop. Null means that no report for the slot exists.
const SlotReport* ReportCollector::Find(int slot) const {
  for (const SlotReport& report : slots_)
    if (report.slot == slot) return &report;
  return nullptr;
}

// Takes the report and the frames out together, so no frame is left without its slot. After the
// newest slot is dropped, AnimationLoaded has to come before any further FrameConverted, which
// writes to the last report in the list.
void ReportCollector::Drop(int slot) {
  std::erase_if(slots_, [slot](const SlotReport& r) { return r.slot == slot; });
  std::erase_if(frames_, [slot](const WrittenFrame& f) { return f.slot == slot; });
}

std::string FrameFileName(const WrittenFrame& frame) {
  return engine::FrameFileName(frame.group, frame.frame_number);
}

std::string SlotName(int slot) { return "slot " + std::to_string(slot) + " (" + ActionName(slot) + ")"; }

std::string SlotLabel(int slot, const std::string& gif) { return SlotName(slot) + ", \"" + gif + "\""; }

// Only exactly 1 takes the singular: "0 frames", "1 frame", "2 frames".
std::string Counted(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string NamedFrames(const std::vector<std::string>& labels) {
  // Ten labels print the first eight and then " and 2 more"; exactly eight print without a tail.
  constexpr std::size_t kShown = 8;
  std::string text;
  for (std::size_t i = 0; i < labels.size() && i < kShown; ++i)
    text += (i == 0 ? "" : ", ") + labels[i];
  if (labels.size() > kShown) text += " and " + std::to_string(labels.size() - kShown) + " more";
  return text;
}

// Builds the warnings anew from the counts at each call, so they fit the report as it stands. The
// order is fixed, and the contact sheet takes the first one as the reason when a slot wrote
// nothing.
std::vector<Warning> Warnings(const SlotReport& r) {
  std::vector<Warning> warnings;
  const std::string label = SlotLabel(r.slot, r.gif) + ": warning: ";
  // The line names at most eight frames, but the Warning keeps the full list for those who need
  // every label.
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
  // Without blocks the remaining tests say nothing useful: every image would count as unused and
  // no frame was kept.
  if (r.block_length == 0) return warnings;
  // Counts images, not items: 41 items of which the last has no image are 40 images, and no
  // warning comes.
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
  // Counted in pixels, unlike the other frame warnings, and given in a mending run too; there the
  // text tells what became of the pixels.
  if (r.halo_pixels > 0)
    add("halo", r.halo_pixels, r.halo_list,
        Counted(r.halo_pixels, "halo pixel", "halo pixels") + " in " +
            Counted(r.halo_frames, "kept frame", "kept frames") +
            (r.mend_halo
                 ? ": fringe blended with the background gray, mended: each pixel became the key "
                   "black where the figure covers less than half of it, else the figure's colour"
                 : ": fringe blended with the background gray, which the game shows as a gray rim "
                   "(--mend-halo mends it)"));
  return warnings;
}

std::string ReportTable(const std::vector<SlotReport>& slots, const std::vector<Failure>& failures) {
  std::ostringstream out;
  // Generic parameters let the headings and the numbers go through the same widths, so the columns
  // line up.
  auto row = [&out](const auto& slot, const auto& action, const auto& groups, const auto& frames,
                    const auto& block, const auto& written, const auto& unused, const auto& empty,
                    const auto& edge, const auto& damaged, const auto& halo, const auto& gif) {
    // setw holds for the next value only, while left and right stay on until changed, so each
    // switch of side is written out. The gif comes last and without a width, since its length is
    // open.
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
    // A failure that belongs to no slot has a number of 0 or less, which must not reach SlotName.
    if (failure.slot > 0) out << SlotName(failure.slot) << ": ";
    out << failure.message << '\n';
  }
  return out.str();
}

namespace {

nlohmann::ordered_json FailureJson(const Failure& failure, bool with_gif) {
  nlohmann::ordered_json json;
  // The number is wrapped in a json value so that both branches of the choice have one type; a
  // failure without a slot becomes null, not 0.
  json["slot"] = failure.slot > 0 ? nlohmann::ordered_json(failure.slot) : nullptr;
  if (with_gif) json["gif"] = failure.gif;
  json["message"] = failure.message;
  return json;
}

}  // namespace

// Builds the whole report as one JSON object. Values that may be absent are written as null, so a
// reader finds the same top-level keys in every report.
std::string ReportJson(const std::vector<SlotReport>& slots, const RunSummary& run) {
  // Keys in the order a reader expects them, not sorted.
  nlohmann::ordered_json report;
  report["format"] = kReportFormat;
  const std::string folder =
      run.export_folder.empty() ? std::string() : platform::DisplayPath(run.export_folder);
  report["export"] = folder;
  report["export_exact"] = platform::IsUtf8(folder);
  report["mend_halo"] = run.mend_halo;
  report["slots"] = nlohmann::ordered_json::array();
  for (const SlotReport& r : slots) {
    nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
    // The same texts a caller of Warnings gets, here with the full list of frames beside each.
    for (const Warning& w : Warnings(r))
      warnings.push_back({{"kind", w.kind}, {"count", w.count}, {"frames", w.frames}, {"text", w.text}});
    // A braced list whose entries are all pairs beginning with a string becomes a JSON object; an
    // entry of another shape would turn the whole into an array.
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
        {"halo_mended", r.halo_mended},
        {"warnings", warnings},
        {"drift_x", r.drift_x},
        {"drift_y", r.drift_y},
    });
  }
  // "failed" holds just the first failure, without its gif, or null; "failures" below holds all of
  // them with their gifs and is an empty array when there are none.
  report["failed"] =
      run.failures.empty() ? nlohmann::ordered_json(nullptr) : FailureJson(run.failures.front(), false);
  report["failures"] = nlohmann::ordered_json::array();
  for (const Failure& failure : run.failures) report["failures"].push_back(FailureJson(failure, true));
  report["not_reached"] = run.not_reached;
  report["liste_written"] = run.liste_written;
  report["sheet"] = run.sheet ? nlohmann::ordered_json(platform::DisplayPath(*run.sheet)) : nullptr;
  report["leftovers"] = {{"count", run.leftovers.size()}, {"files", run.leftovers}};
  // Null tells that there is no clean result at all, as opposed to one that removed nothing.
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
