/*
 * Gathers what a conversion tells about itself into one SlotReport for each loaded slot and one
 * WrittenFrame for each converted frame. AnimationLoaded opens the report and resets what is kept
 * for the current GIF: its delays, partial images, drift and last image's label. The later calls
 * fill the newest report, so they must follow the AnimationLoaded of their own slot. AnimationRead
 * has to come before the slot's frames, as it may change the blocks and supplies the partial
 * images; DirectionsFound marks frames already collected and so comes after them.
 */
#include "cli/report/report_collector.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "engine/convert_animation.h"
#include "engine/export_names.h"
#include "engine/findings/frame_findings.h"
#include "engine/steady.h"
#include "platform/display_text.h"
#include "platform/paths.h"

namespace cli {
namespace {

// The "g:n" label of image `index` when the run keeps it, else empty.
std::string KeptLabel(int first_group, const engine::BlockPlan& blocks, int index) {
  // The place in kKeptBlocks gives the group, the block itself gives the range of images. If the
  // block in third place starts at 6 with length 3, image 7 becomes frame 1 of group first_group +
  // 2. The index -1 of a GIF without images lies before the first block and gives an empty label.
  for (std::size_t order = 0; order < engine::kKeptBlocks.size(); ++order) {
    const auto block = static_cast<std::size_t>(engine::kKeptBlocks[order]);
    if (index >= blocks.starts[block] && index < blocks.starts[block] + blocks.lengths[block])
      return engine::FrameLabel(first_group + static_cast<int>(order), index - blocks.starts[block]);
  }
  return {};
}

// The frames of each output group and the frames the slot writes.
void CountGroups(SlotReport& report, const engine::BlockPlan& blocks) {
  // Starts from zero because AnimationRead counts the same report again when the found blocks
  // replace the even ones.
  report.frames_written = 0;
  for (std::size_t order = 0; order < engine::kKeptBlocks.size(); ++order) {
    report.group_lengths[order] = blocks.lengths[static_cast<std::size_t>(engine::kKeptBlocks[order])];
    report.frames_written += report.group_lengths[order];
  }
  // The end of the last of the eight blocks, kept or not. With 27 frames split evenly each block
  // has 3, so the end is 24 and 3 frames are unused; if the last item has no image, 2 images are.
  // With 24 frames and 23 images the difference is -1, hence the max.
  const int end = blocks.starts[7] + blocks.lengths[7];
  report.unused_frames = report.frames - end;
  report.unused_images = std::max(0, report.images - end);
}

}  // namespace

ReportCollector::ReportCollector(std::array<std::u16string, engine::kSlotCount> slot_texts)
    : slot_texts_(std::move(slot_texts)) {}

// Fills the report as if the blocks were even; AnimationRead corrects it when the conversion takes
// the found ones. The slot must be within the table, since at() throws otherwise.
void ReportCollector::AnimationLoaded(std::uint8_t first_group_number, const formats::TGIFImage& gif) {
  SlotReport report;
  report.slot = engine::SlotOfGroup(first_group_number);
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
  // FrameConverted recognises the last image by this label; an empty one means that no frame will
  // be converted from it.
  last_image_label_ = KeptLabel(report.first_group, report.even, report.images - 1);
  // A kept last image tells about its data as it is converted; any other is
  // decoded here, once, since a cut in a frame that is not kept still means
  // the file lost its end.
  report.ends_early = gif.DataRanOut() ||
                      (report.images > 0 && last_image_label_.empty() &&
                       engine::ImageDataEndsEarly(images.Frames(report.images - 1)));
  // `report` is moved from here on; the other calls reach it as slots_.back().
  slots_.push_back(std::move(report));
  delays_.clear();
  for (int i = 0; i < gif.Images().Count(); ++i) delays_.push_back(gif.Images().Frames(i).Delay());
  group_drift_ = engine::DriftRange();
  partial_.clear();
  // Borrowed, not owned: the GIF must still exist when AnimationRead looks at its last image.
  gif_ = &gif;
}

void ReportCollector::AnimationRead(const engine::AnimationFindings& findings) {
  SlotReport& report = slots_.back();
  report.pictures_read = true;
  // The directions are known before the first frame exactly when the
  // conversion was to take the found blocks.
  report.blocks_asked = findings.directions_known;
  if (findings.directions_known) report.directions = findings.directions;
  report.blocks_found = findings.blocks_found;
  report.composed = findings.composed;
  partial_ = findings.partial;
  if (findings.blocks_found) {
    CountGroups(report, findings.blocks);
    // An empty `was` means the last image was already decoded at loading. Only one that was kept
    // by the even split and is dropped by the found blocks still needs its look. In the opposite
    // case ends_early is known and FrameConverted lists the frame as cut.
    const std::string was = last_image_label_;
    last_image_label_ = KeptLabel(report.first_group, findings.blocks, report.images - 1);
    // The last image is no longer kept: its data is looked at here, as for
    // any image the run does not keep.
    if (!was.empty() && last_image_label_.empty() && !report.ends_early && gif_ != nullptr &&
        report.images > 0)
      report.ends_early = engine::ImageDataEndsEarly(gif_->Images().Frames(report.images - 1));
  }
}

void ReportCollector::FrameConverted(const engine::FrameObservation& frame) {
  SlotReport& report = slots_.back();
  const std::string label = engine::FrameLabel(frame.group, frame.frame_number);
  const engine::FrameFindings found = engine::FindInFrame(frame, PartialOf(frame.image), report.composed);
  if (found.halo_mended) report.mend_halo = true;
  // Mended pixels are a part of halo_pixels, which adds up the fringe whether it was mended or
  // not.
  if (found.halo_mended) report.halo_mended += found.halo_pixels;
  if (found.empty) report.empty_list.push_back(label);
  if (found.edge) report.edge_list.push_back(label);
  if (found.damaged) report.damaged_list.push_back(label);
  if (found.halo_pixels > 0) report.halo_list.push_back(label);
  // The counts are taken from the lists after each frame, so the two cannot disagree.
  report.empty_frames = static_cast<int>(report.empty_list.size());
  report.edge_frames = static_cast<int>(report.edge_list.size());
  report.damaged_frames = static_cast<int>(report.damaged_list.size());
  report.halo_frames = static_cast<int>(report.halo_list.size());
  report.halo_pixels += found.halo_pixels;
  if (found.partial) report.partial_list.push_back(label);
  report.partial_frames = static_cast<int>(report.partial_list.size());
  // The drift of the frames as written: with --steady, of the steady boxes.
  if (frame.has_figure) {
    // Frames without a figure have no place to compare and would distort the range, so they are
    // left out.
    group_drift_.Add(frame.placed.left, frame.placed.Width(), frame.placed.top);
    report.steady_added_pixels += engine::AddedPixels(frame.box, frame.placed);
  }
  // ends_early may already be set from loading, when the file's data ran out; the frame of the
  // last image is then listed as cut even if its own data gave no sign.
  if (label == last_image_label_) {
    if (frame.damage.data_ended_early) report.ends_early = true;
    if (report.ends_early) report.cut_list.push_back(label);
  }
  // A negative index becomes a huge one in the cast, so it too fails the range test and gets the
  // delay -1.
  const auto image = static_cast<std::size_t>(frame.image);
  frames_.push_back(WrittenFrame{report.slot, frame.group, frame.frame_number, frame.written.Width(),
                                 frame.written.Height(), frame.source.Width(), frame.source.Height(),
                                 frame.has_figure ? frame.placed.left : 0, frame.has_figure ? frame.placed.top : 0,
                                 frame.has_figure, image < delays_.size() ? delays_[image] : -1,
                                 found.Marks(),
                                 frame.mended != nullptr ? *frame.mended : std::vector<engine::MendedPixel>{}});
}

// The slot keeps the widest drift of its groups: 3, 7 and 2 pixels across give 7. A call for a
// slot other than the newest report's is ignored.
void ReportCollector::GroupFinished(int slot, int) {
  if (slots_.empty() || slots_.back().slot != slot) return;
  SlotReport& report = slots_.back();
  const engine::Drift drift = group_drift_.Range();
  report.drift_x = std::max(report.drift_x, drift.x);
  report.drift_y = std::max(report.drift_y, drift.y);
  // Without this reset the next group would be measured together with the finished one.
  group_drift_ = engine::DriftRange();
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
  // Walks back from the newest frame and stops at the first of another slot, which relies on a
  // slot's frames standing together at the end. The mark is added to those FindInFrame gave.
  for (auto f = frames_.rbegin(); f != frames_.rend() && f->slot == report.slot; ++f)
    if (std::find(report.other_direction_list.begin(), report.other_direction_list.end(),
                  engine::FrameLabel(f->group, f->frame_number)) != report.other_direction_list.end())
      f->marks |= engine::kMarkOtherDirection;
}

// Null for an index outside the list, and so for every image while AnimationRead has not filled
// it.
const engine::PartialImage* ReportCollector::PartialOf(int image) const {
  if (image < 0 || static_cast<std::size_t>(image) >= partial_.size()) return nullptr;
  return &partial_[static_cast<std::size_t>(image)];
}

// The pointer leads into slots_, so it should not be held across a later AnimationLoaded or Drop.
const SlotReport* ReportCollector::Find(int slot) const {
  for (const SlotReport& report : slots_)
    if (report.slot == slot) return &report;
  return nullptr;
}

// Removes the report and its frames together, so that no frame is left without its slot; a slot
// that was never loaded changes nothing.
void ReportCollector::Drop(int slot) {
  std::erase_if(slots_, [slot](const SlotReport& r) { return r.slot == slot; });
  std::erase_if(frames_, [slot](const WrittenFrame& f) { return f.slot == slot; });
}

}  // namespace cli
