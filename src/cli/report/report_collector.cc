#include "cli/report/report_collector.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "engine/convert_animation.h"
#include "engine/export_names.h"
#include "engine/findings/frame_findings.h"
#include "platform/display_text.h"
#include "platform/paths.h"

namespace cli {
namespace {

// The "g:n" label of image `index` when the run keeps it, else empty.
std::string KeptLabel(int first_group, int block_length, int index) {
  if (block_length == 0 || index < 0 || index >= 8 * block_length) return {};
  const int block = index / block_length;
  for (std::size_t order = 0; order < engine::kKeptBlocks.size(); ++order)
    if (engine::kKeptBlocks[order] == block)
      return engine::FrameLabel(first_group + static_cast<int>(order), index % block_length);
  return {};
}

}  // namespace

ReportCollector::ReportCollector(std::array<std::u16string, engine::kSlotCount> slot_texts)
    : slot_texts_(std::move(slot_texts)) {}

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
  report.frames_written = engine::kGroupsPerSlot * report.block_length;
  report.unused_frames = report.frames - 8 * report.block_length;
  report.unused_images = std::max(0, report.images - 8 * report.block_length);
  last_image_label_ = KeptLabel(report.first_group, report.block_length, report.images - 1);
  // A kept last image tells about its data as it is converted; any other is
  // decoded here, once, since a cut in a frame that is not kept still means
  // the file lost its end.
  report.ends_early = gif.DataRanOut() ||
                      (report.images > 0 && last_image_label_.empty() &&
                       engine::ImageDataEndsEarly(images.Frames(report.images - 1)));
  slots_.push_back(std::move(report));
  delays_.clear();
  for (int i = 0; i < gif.Images().Count(); ++i) delays_.push_back(gif.Images().Frames(i).Delay());
  group_drift_ = engine::DriftRange();
}

void ReportCollector::FrameConverted(const engine::FrameObservation& frame) {
  SlotReport& report = slots_.back();
  const std::string label = engine::FrameLabel(frame.group, frame.frame_number);
  const engine::FrameFindings found = engine::FindInFrame(frame);
  if (found.empty) report.empty_list.push_back(label);
  if (found.edge) report.edge_list.push_back(label);
  if (found.damaged) report.damaged_list.push_back(label);
  if (found.halo_pixels > 0) report.halo_list.push_back(label);
  report.empty_frames = static_cast<int>(report.empty_list.size());
  report.edge_frames = static_cast<int>(report.edge_list.size());
  report.damaged_frames = static_cast<int>(report.damaged_list.size());
  report.halo_frames = static_cast<int>(report.halo_list.size());
  report.halo_pixels += found.halo_pixels;
  if (frame.has_figure) group_drift_.Add(frame.box.Left, frame.box.Right - frame.box.Left + 1, frame.box.Top);
  if (label == last_image_label_) {
    if (frame.damage.data_ended_early) report.ends_early = true;
    if (report.ends_early) report.cut_list.push_back(label);
  }
  const std::size_t image = static_cast<std::size_t>(
      engine::kKeptBlocks[static_cast<std::size_t>(frame.group - report.first_group)] * report.block_length +
      frame.frame_number);
  frames_.push_back(WrittenFrame{report.slot, frame.group, frame.frame_number, frame.written.Width(),
                                 frame.written.Height(), frame.source.Width(), frame.source.Height(),
                                 frame.has_figure ? frame.box.Left : 0, frame.has_figure ? frame.box.Top : 0,
                                 frame.has_figure, image < delays_.size() ? delays_[image] : -1,
                                 found.Marks()});
}

void ReportCollector::GroupFinished(int slot, int) {
  if (slots_.empty() || slots_.back().slot != slot) return;
  SlotReport& report = slots_.back();
  const engine::Drift drift = group_drift_.Range();
  report.drift_x = std::max(report.drift_x, drift.x);
  report.drift_y = std::max(report.drift_y, drift.y);
  group_drift_ = engine::DriftRange();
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

}  // namespace cli
