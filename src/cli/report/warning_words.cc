#include "cli/report/warning_words.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "engine/convert_animation.h"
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
  // What the even split does to the kept directions: the groups that take
  // images of another direction, and of the others each one that leaves out
  // images of its own (its found block is longer than D: a direction short
  // before it, or this one long).
  std::vector<std::string> told;
  if (!r.mixed_groups.empty()) {
    std::vector<std::string> groups;
    for (int g : r.mixed_groups) groups.push_back(std::to_string(g));
    told.push_back((groups.size() == 1 ? "group " : "groups ") + Listed(groups) +
                   (groups.size() == 1 ? " mixes" : " mix") + " directions");
  }
  for (std::size_t order = 0; order < engine::kKeptBlocks.size(); ++order) {
    const int group = r.first_group + static_cast<int>(order);
    if (std::find(r.mixed_groups.begin(), r.mixed_groups.end(), group) != r.mixed_groups.end()) continue;
    const auto block = static_cast<std::size_t>(engine::kKeptBlocks[order]);
    const int kept = r.even.lengths[block];
    const int drawn = r.directions.blocks.lengths[block];
    if (kept < drawn)
      told.push_back("group " + std::to_string(group) + " keeps " + std::to_string(kept) + " of direction " +
                     std::to_string(block) + "'s " + Counted(drawn, "frame", "frames"));
  }
  if (told.empty()) return text + "every written group holds its whole direction";
  return text + Listed(told) + " (--blocks found converts each direction from where it begins)";
}

// The directions the warning tells as short or long: its count.
int DirectionsOff(const SlotReport& r) {
  const int usual = UsualLength(r);
  int off = 0;
  for (int length : r.directions.blocks.lengths) off += length != usual;
  return off;
}

}  // namespace

std::string DirectionsNotFound(const SlotReport& r) {
  if (static_cast<double>(r.images) / engine::kDirectionCount < engine::kShortestTold)
    return Counted(r.images, "image is", "images are") + " too few to tell where the directions turn (" +
           std::to_string(static_cast<int>(std::ceil(engine::kShortestTold * engine::kDirectionCount))) +
           " at least)";
  // Shown rounded down, so that a confidence short of the rule never reads
  // as reaching it.
  auto shown = [](double confidence) {
    std::ostringstream text;
    text.precision(2);
    text << std::fixed << std::floor(confidence * 100 + 1e-9) / 100;
    return text.str();
  };
  const bool short_blocks = r.images < engine::kShortBlocks * engine::kDirectionCount;
  return "the pictures show no clear turn between directions (confidence " + shown(r.directions.confidence) + ", " +
         shown(engine::ConfidenceNeeded(r.images)) + " needed" +
         (short_blocks
              ? " with blocks of fewer than " + std::to_string(static_cast<int>(engine::kShortBlocks)) +
                    " images on average"
              : std::string()) +
         ")";
}

std::vector<engine::Warning> Warnings(const SlotReport& r) {
  std::vector<engine::Warning> warnings;
  auto add = [&](const char* kind, long long count, const std::vector<std::string>& frames, std::string words) {
    // A kind the list does not hold would be missing from the manual page.
    if (std::none_of(kWarningKinds.begin(), kWarningKinds.end(),
                     [&](const char* known) { return std::string_view(known) == kind; }))
      throw std::logic_error(std::string("warning kind ") + kind + " is not in kWarningKinds");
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
            (r.blocks_found ? ", not a multiple of 8: a direction block is probably short or long; the groups were "
                              "converted from where each direction begins (--blocks found)"
                            : ", not a multiple of 8: a direction block is probably short or long, so the "
                              "written groups may mix directions"));
  // The found blocks cover every image: only the even split leaves any
  // beyond the eighth block, and D is the length it has.
  if (r.unused_images > 0)
    add("unused_frames", r.unused_images, {},
        Counted(r.unused_images, "frame", "frames") + " after the eighth direction block " +
            (r.unused_images == 1 ? "is" : "are") + " not used (" + Counted(r.images, "image", "images") +
            ", blocks of " + std::to_string(r.block_length) + ")");
  if (const std::string text = DirectionsText(r); !text.empty())
    add("directions", DirectionsOff(r), r.other_direction_list, text);
  // Under --blocks found, when the pictures told nothing: that the even
  // split was converted, and by which of the finder's rules.
  if (r.blocks_asked && !r.blocks_found)
    add("blocks_not_found", r.images, {},
        "--blocks found converted the even split (blocks of " + std::to_string(r.block_length) +
            "): " + DirectionsNotFound(r));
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
            "where the data ends early, the rest is background and is cropped away; "
            "colours beyond the table show black in the frame files");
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

std::string WarningLine(const SlotReport& report, const engine::Warning& warning) {
  std::string line = SlotLabel(report.slot, report.gif) + ": warning: " + warning.words;
  if (!warning.frames.empty()) line += "; frames " + NamedFrames(warning.frames);
  return line;
}

}  // namespace cli
