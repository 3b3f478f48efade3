#include "cli/report/warning_words.h"

#include "engine/slot_table.h"

namespace cli {

std::string SlotName(int slot) {
  return "slot " + std::to_string(slot) + " (" + engine::kSlotNames[static_cast<std::size_t>(slot - 1)] + ")";
}

std::string SlotLabel(int slot, const std::string& gif) { return SlotName(slot) + ", \"" + gif + "\""; }

std::string Counted(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string NamedFrames(const std::vector<std::string>& labels) {
  constexpr std::size_t kShown = 8;
  std::string text;
  for (std::size_t i = 0; i < labels.size() && i < kShown; ++i) text += (i == 0 ? "" : ", ") + labels[i];
  if (labels.size() > kShown) text += " and " + std::to_string(labels.size() - kShown) + " more";
  return text;
}

std::vector<engine::Warning> Warnings(const SlotReport& r) {
  std::vector<engine::Warning> warnings;
  auto add = [&](const char* kind, long long count, const std::vector<std::string>& frames, std::string words) {
    warnings.push_back(engine::Warning{kind, count, frames, std::move(words)});
  };
  if (r.block_length == 0) {
    // Every frame is unused then; one warning says it all, and only a cut
    // file is worth a second one.
    add("fewer_than_8", r.frames, {},
        "only " + Counted(r.frames, "frame", "frames") + ", fewer than 8: nothing is written for this slot");
  }
  // Its count is the number of images its words tell of.
  if (r.ends_early)
    add("ends_early", r.images, r.cut_list,
        "the file ends early, after " + Counted(r.images, "image", "images") + ": it was probably cut off");
  if (r.block_length == 0) return warnings;
  if (r.images % 8 != 0)
    add("not_multiple_of_8", r.images, {},
        Counted(r.images, "image", "images") +
            ", not a multiple of 8: a direction block is probably short or long, so the "
            "written groups may mix directions");
  if (r.unused_images > 0)
    add("unused_frames", r.unused_images, {},
        Counted(r.unused_images, "frame", "frames") + " after the eighth direction block " +
            (r.unused_images == 1 ? "is" : "are") + " not used (" + Counted(r.images, "image", "images") +
            ", blocks of " + std::to_string(r.block_length) + ")");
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

std::string WarningLine(const SlotReport& report, const engine::Warning& warning) {
  std::string line = SlotLabel(report.slot, report.gif) + ": warning: " + warning.words;
  if (!warning.frames.empty()) line += "; frames " + NamedFrames(warning.frames);
  return line;
}

}  // namespace cli
