#include "engine/convert_animation.h"

#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "engine/export_names.h"
#include "engine/findings/fringe.h"
#include "engine/frame_passes.h"
#include "engine/halo_mend.h"
#include "engine/slot_table.h"
#include "engine/steady.h"
#include "formats/gif_compose.h"
#include "formats/gif_image.h"
#include "platform/errors.h"
#include "platform/paths.h"

namespace engine {
namespace {

// The slot field's text as a file path. A text that no path can hold (a lone
// surrogate other than those standing for the bytes of a Linux file name,
// which the file dialog never gives but a field could) names no file that
// could be opened, and is reported the way a missing GIF is.
std::filesystem::path GifPathFromText(const std::u16string& text) {
  if (std::optional<std::filesystem::path> path = platform::PathFromText(text)) return *path;
  std::u16string shown = text;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const char16_t unit = shown[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    const bool paired_high =
        high && i + 1 < shown.size() && shown[i + 1] >= 0xDC00 && shown[i + 1] <= 0xDFFF;
    if (paired_high) {
      ++i;
    } else if (high || low) {
      shown[i] = 0xFFFD;
    }
  }
  throw platform::EFOpenError(std::filesystem::path(shown), EILSEQ);
}

// The blocks to convert and what the pictures say, as far as the hooks ask
// for it. Without any of it, the even split and nothing read: the window's
// conversion as it always was. The found blocks must be known before the
// first frame; otherwise the directions are found after the last one, from
// the pictures the conversion hands over and those of the images it never
// keeps that lie near the turns (which leaves finding them the decoding of
// those alone).
AnimationFindings ReadPictures(const formats::TGIFImage& gif, const RunHooks& hooks) {
  AnimationFindings findings;
  findings.composed = hooks.compose;
  findings.blocks = EvenBlocks(gif.Images().Count());
  findings.directions.blocks = findings.blocks;
  if (!hooks.find_in_pictures && !hooks.blocks_found) return findings;
  if (hooks.blocks_found) {
    findings.directions = FindDirections(gif);
    findings.directions_known = true;
  }
  findings.partial = FindPartialFrames(gif);
  if (hooks.blocks_found && findings.directions.found) {
    findings.blocks = findings.directions.blocks;
    findings.blocks_found = true;
  }
  return findings;
}

// The blocks ReadPictures gives the conversion, without the findings that
// do not decide them.
BlockPlan BlocksToConvert(const formats::TGIFImage& gif, const RunHooks& hooks) {
  if (hooks.blocks_found) {
    const Directions directions = FindDirections(gif);
    if (directions.found) return directions.blocks;
  }
  return EvenBlocks(gif.Images().Count());
}

// Each output group's anchor for the slot's frames; the frames the look for
// the boxes decoded go to `held`. With one anchor for the run, the run
// looked for the boxes before its first slot.
std::array<SteadyAnchor, kGroupsPerSlot> SlotAnchors(const formats::TGIFImage& gif, const BlockPlan& blocks,
                                                      const RunHooks& hooks, std::vector<HeldFrame>& held) {
  std::array<SteadyAnchor, kGroupsPerSlot> anchors;
  if (hooks.steady == SteadyScope::None) return anchors;
  if (hooks.steady == SteadyScope::All) {
    anchors.fill(hooks.run_anchor);
    return anchors;
  }
  std::size_t budget = kHeldBytes;
  const std::array<std::vector<Rect>, kGroupsPerSlot> boxes =
      KeptFigureBoxes(gif, blocks, hooks.compose, &held, &budget);
  if (hooks.steady == SteadyScope::Group) {
    for (std::size_t k = 0; k < anchors.size(); ++k) anchors[k] = FindAnchor(boxes[k]);
    return anchors;
  }
  std::vector<Rect> all;
  for (const std::vector<Rect>& group : boxes) all.insert(all.end(), group.begin(), group.end());
  anchors.fill(FindAnchor(all));
  return anchors;
}

// One slot's conversion: everything a frame's conversion needs besides the
// frame itself (the window, where the files go, the frame list, who
// watches, what composes the pictures and what looks for the directions,
// and the scratch kept from frame to frame), so that converting a frame
// reads as the road it takes.
class SlotConversion {
 public:
  SlotConversion(WindowOperations& window, const std::filesystem::path& export_folder,
                 platform::TStringList& frame_list, const RunHooks& hooks)
      : window_(window), export_folder_(export_folder), frame_list_(frame_list), hooks_(hooks),
        observers_(hooks.observers) {}

  // Tells the observers of the loaded GIF and reads from its pictures what
  // the hooks ask for; returns the blocks to convert.
  BlockPlan Observe(const formats::TGIFImage& gif, std::uint8_t first_group_number) {
    observers_.AnimationLoaded(first_group_number, gif);
    const AnimationFindings findings = ReadPictures(gif, hooks_);
    if (hooks_.find_in_pictures && !findings.directions_known) directions_.emplace(gif, findings.blocks);
    if (hooks_.find_in_pictures || hooks_.blocks_found || hooks_.compose) observers_.AnimationRead(findings);
    if (hooks_.compose) composer_.emplace(gif);
    first_group_ = first_group_number;
    anchors_ = SlotAnchors(gif, findings.blocks, hooks_, held_);
    return findings.blocks;
  }

  // The frame item at `index` of the GIF.
  void ConvertFrame(const formats::TGIFFrame& source, int index, int group, int frame_number) {
    formats::FrameDamage damage;
    platform::TBitmap32 frame;
    Rect box;
    Rect placed;  // the part of the source the frame file holds
    // An image that covers the screen without transparency plays as it is:
    // composing it would give the same pixels the long way.
    const bool composed = composer_ && !composer_->CoversScreen(index);
    // Nobody sees the preview: the box, the cut-out and both passes straight
    // from the indices, with the same result as the road through the raster.
    const bool by_indices = !composed && !window_.ShowsPreview() && DecodeIndices(source, index, damage);
    platform::TBitmap32* preview = by_indices ? nullptr : &window_.PreviewRaster();
    bool has_figure = false;
    bool clamp = false;  // the check box, read once for a frame with a figure
    if (by_indices) {
      has_figure = CutOutByIndices(frame, group, box, placed, clamp);
      if (directions_) directions_->Add(index, indices_, box);
    } else {
      has_figure = CutOutByPreview(source, index, composed, *preview, frame, box, damage, clamp);
      if (has_figure) {
        placed = Placed(box, group);
        PadToSteadyBox(frame, box, placed);
      }
      if (directions_ && (composed || directions_->Wants(index))) directions_->Add(index, *preview);
    }
    // A frame without figure still gets a file of its own, one opaque black
    // pixel, so the group keeps its length and its numbering.
    if (!has_figure) {
      placed = box;
      frame.SetSize(1, 1);
      frame.SetPixelS(0, 0, kBlack);
    }
    const SourceFrame seen = by_indices ? SourceFrame(indices_) : SourceFrame(*preview);
    // The mend works on the recoloured cut-out, whichever road made it, so
    // both roads give the same bytes; a composed frame is mended as the
    // picture it plays. The fringe lies in the figure's own box, which the
    // frame holds at its place in the placed box: what the mend changes
    // lies where the frame file has it.
    std::vector<MendedPixel> mended;
    if (hooks_.mend_halo && has_figure) {
      const std::vector<FringePixel> fringe =
          by_indices ? FindFringe(indices_, box) : FindFringe(*preview, box);
      mended = MendHalo(frame, placed, fringe, clamp);
    }
    observers_.FrameConverted(FrameObservation{group, frame_number, seen, box, has_figure, damage, frame, index,
                                               hooks_.mend_halo ? &mended : nullptr, placed});
    window_.ProcessMessages();
    WriteFrame(frame, group, frame_number);
  }

  // After the group's last frame.
  void FinishGroup(int group) {
    if (hooks_.catch_up == CatchUpAt::EveryGroup) hooks_.sink->CatchUp();
    window_.SetProgressPosition(group);
    observers_.GroupFinished(SlotOfGroup(group), group);
  }

  // After the slot's last group: where the directions begin, when they were
  // looked for while converting.
  void Finish() {
    if (directions_) observers_.DirectionsFound(directions_->Finish());
  }

 private:
  // The frame's indices: those the look for the steady boxes decoded, when
  // it held them (held_frame_ then names them, with their box), else
  // decoded now.
  bool DecodeIndices(const formats::TGIFFrame& source, int index, formats::FrameDamage& damage) {
    held_frame_ = nullptr;
    if (next_held_ < held_.size() && held_[next_held_].Image() == index) {
      HeldFrame& held = held_[next_held_++];
      held.RestoreInto(indices_);
      damage = held.Damage();
      held_frame_ = &held;
      return true;
    }
    return source.DecodeIndices(indices_, damage);
  }

  // The box the frame file holds for a figure with the crop box `box`: the
  // box itself, or with a steady scope the box around the group's anchor.
  // The passes and the mend work on the figure's own box either way; the
  // padding around it is key black.
  Rect Placed(const Rect& box, int group) const {
    const SteadyAnchor& anchor = anchors_[static_cast<std::size_t>(group - first_group_)];
    return anchor.any ? SteadyBox(box, anchor) : box;
  }

  // The cut-out straight into the placed box: no padded copy afterwards.
  bool CutOutByIndices(platform::TBitmap32& frame, int group, Rect& box, Rect& placed, bool& clamp) {
    bool has_figure = false;
    if (held_frame_ != nullptr) {
      box = held_frame_->Box();
      has_figure = held_frame_->HasFigure();
    } else {
      has_figure = FindCropBox(indices_, box);
    }
    if (has_figure) {
      clamp = window_.ClampChecked();
      placed = Placed(box, group);
      if (placed == box)
        CutOutIndices(frame, indices_, box, clamp);
      else
        CutOutIndices(frame, indices_, box, clamp, placed);
    }
    return has_figure;
  }

  // The preview shows the image alone, or composed the picture the GIF
  // plays, which has the screen's size.
  bool CutOutByPreview(const formats::TGIFFrame& source, int index, bool composed,
                       platform::TBitmap32& preview, platform::TBitmap32& frame, Rect& box,
                       formats::FrameDamage& damage, bool& clamp) {
    if (composed)
      preview.Assign(composer_->Compose(index, damage));
    else
      source.AssignTo(preview, damage);
    const int width = composed ? preview.Width() : source.Width();
    const int height = composed ? preview.Height() : source.Height();
    const bool has_figure = FindCropBox(preview, width, height, box);
    if (has_figure) {
      clamp = window_.ClampChecked();
      CutOutRaster(frame, preview, box, clamp);
    }
    return has_figure;
  }

  // The file, then its three lines in the frame list.
  void WriteFrame(platform::TBitmap32& frame, int group, int frame_number) {
    // The frame is needed no more once its file is handed over.
    const int center_x = frame.Width() / 2;
    hooks_.sink->WriteFrameTaking(frame, PathInFolder(export_folder_, FrameFileName(group, frame_number)));
    observers_.FrameWritten(SlotOfGroup(group), group, frame_number);
    frame_list_.Add(FrameLabel(group, frame_number));
    frame_list_.Add("CenterX:" + std::to_string(center_x));
    frame_list_.Add("CenterY:0");
  }

  WindowOperations& window_;
  const std::filesystem::path& export_folder_;
  platform::TStringList& frame_list_;
  const RunHooks& hooks_;
  ObserverList observers_;
  std::optional<formats::GifComposer> composer_;  // none: each image alone
  std::optional<DirectionFinder> directions_;  // none: not looked for while converting
  int first_group_ = 0;
  // Each output group's anchor; none (any false) without a steady scope.
  std::array<SteadyAnchor, kGroupsPerSlot> anchors_{};
  // The kept frames the look for the steady boxes decoded, in the order
  // they are converted, and the next one to take.
  std::vector<HeldFrame> held_;
  std::size_t next_held_ = 0;
  const HeldFrame* held_frame_ = nullptr;  // the frame being converted, if held
  // The indices of one frame after another, in one buffer.
  formats::IndexedPixels indices_;
};

}  // namespace

void LoadGif(const std::u16string& gif_path, formats::TGIFImage& gif) { gif.LoadFromFile(GifPathFromText(gif_path)); }

std::vector<Rect> KeptFigureBoxes(const formats::TGIFImage& gif, const RunHooks& hooks) {
  std::vector<Rect> all;
  for (const std::vector<Rect>& group : KeptFigureBoxes(gif, BlocksToConvert(gif, hooks), hooks.compose))
    all.insert(all.end(), group.begin(), group.end());
  return all;
}

void ConvertAnimation(WindowOperations& window, std::uint8_t first_group_number,
                      const std::u16string& gif_path, const std::filesystem::path& export_folder,
                      platform::TStringList& frame_list) {
  ConvertAnimation(window, first_group_number, gif_path, export_folder, frame_list, RunHooks{});
}

void ConvertAnimation(WindowOperations& window, std::uint8_t first_group_number,
                      const std::u16string& gif_path, const std::filesystem::path& export_folder,
                      platform::TStringList& frame_list, const RunHooks& hooks) {
  formats::TGIFImage gif;
  gif.LoadFromFile(GifPathFromText(gif_path));
  ConvertAnimation(window, first_group_number, gif, export_folder, frame_list, hooks);
}

void ConvertAnimation(WindowOperations& window, std::uint8_t first_group_number, const formats::TGIFImage& gif,
                      const std::filesystem::path& export_folder, platform::TStringList& frame_list,
                      const RunHooks& hooks) {
  SlotConversion conversion(window, export_folder, frame_list, hooks);
  const BlockPlan blocks = conversion.Observe(gif, first_group_number);

  for (std::size_t order = 0; order < kKeptBlocks.size(); ++order) {
    // Full integers: a first group number near 255 does not wrap.
    const int group = int{first_group_number} + static_cast<int>(order);
    const auto block = static_cast<std::size_t>(kKeptBlocks[order]);
    const int first_index = blocks.starts[block];
    for (int n = 0; n < blocks.lengths[block]; ++n)
      conversion.ConvertFrame(gif.Images().Frames(first_index + n), first_index + n, group, n);
    conversion.FinishGroup(group);
  }
  conversion.Finish();
}

}  // namespace engine
