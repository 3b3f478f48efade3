#include "engine/convert_animation.h"

#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "engine/export_names.h"
#include "engine/frame_passes.h"
#include "formats/gif_compose.h"
#include "formats/gif_image.h"
#include "platform/display_text.h"
#include "platform/errors.h"
#include "platform/system.h"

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

// The image of a frame to convert: the frame item alone, or, when the run
// composes, the picture it shows when the GIF plays.
struct FrameSource {
  const formats::TGIFFrame& frame;
  int index = 0;
  formats::GifComposer* composer = nullptr;  // null: the image alone
  DirectionFinder* directions = nullptr;  // takes the picture for finding directions, if set
};

void ConvertFrame(WindowOperations& window, const FrameSource& from, int group, int frame_number,
                  const std::filesystem::path& export_folder, platform::TStringList& frame_list,
                  const RunHooks& hooks, formats::IndexedPixels& indexed) {
  const formats::TGIFFrame& source = from.frame;
  formats::FrameDamage damage;
  platform::TBitmap32 frame;
  CropBox box;
  bool has_figure = false;
  std::optional<SourceFrame> seen;
  // An image that covers the screen without transparency plays as it is:
  // composing it would give the same pixels the long way.
  const bool composed = from.composer != nullptr && !from.composer->CoversScreen(from.index);
  if (!composed && !window.ShowsPreview() && source.DecodeIndices(indexed, damage)) {
    // Nobody sees the preview: the box, the cut-out and both passes straight
    // from the indices, with the same result as the road below.
    box = ScanCropBox(indexed);
    has_figure = box.Left <= box.Right && box.Top <= box.Bottom;
    if (has_figure) CopyRecolored(frame, indexed, box, window.ClampChecked());
    seen.emplace(indexed);
    if (from.directions != nullptr) from.directions->Add(from.index, indexed);
  } else {
    platform::TBitmap32& preview = window.PreviewRaster();
    if (composed)
      preview.Assign(from.composer->Compose(from.index, damage));
    else
      source.AssignTo(preview, damage);
    const int width = composed ? preview.Width() : source.Width();
    const int height = composed ? preview.Height() : source.Height();
    box = ScanCropBox(preview, width, height);
    // Without a single pixel other than background gray (a frame of width or
    // height 0 included) the box has no size.
    has_figure = width > 0 && height > 0 && box.Left <= box.Right && box.Top <= box.Bottom;
    if (has_figure) {
      frame.SetWidth(box.Right - box.Left + 1);
      frame.SetHeight(box.Bottom - box.Top + 1);
      const int w = frame.Width();
      const int h = frame.Height();
      frame.CopyRect(platform::TRect{0, 0, w, h}, preview,
                     platform::TRect{box.Left, box.Top, box.Right + 1, box.Bottom + 1});
      RecolorFrame(frame, window.ClampChecked());
    }
    seen.emplace(preview);
    if (from.directions != nullptr && (composed || from.directions->Wants(from.index)))
      from.directions->Add(from.index, preview);
  }
  // A frame without figure still gets a file of its own, one opaque black
  // pixel, so the group keeps its length and its numbering.
  if (!has_figure) {
    frame.SetSize(1, 1);
    frame.SetPixelS(0, 0, kBlack);
  }

  if (hooks.observer != nullptr)
    hooks.observer->FrameConverted(
        FrameObservation{group, frame_number, *seen, box, has_figure, damage, frame, from.index});

  window.ProcessMessages();

  // The frame is needed no more once its file is handed over.
  const int center_x = frame.Width() / 2;
  hooks.sink->WriteFrameTaking(frame, PathInFolder(export_folder, FrameFileName(group, frame_number)));
  if (hooks.observer != nullptr) hooks.observer->FrameWritten(group / 5 + 1, group, frame_number);

  frame_list.Add(FrameLabel(group, frame_number));
  frame_list.Add("CenterX:" + std::to_string(center_x));
  frame_list.Add("CenterY:0");
}

// The blocks to convert and what the pictures say, as far as the hooks ask
// for it. Without any of it, the even split and nothing read: the window's
// conversion as it always was. The found blocks must be known before the
// first frame; otherwise the directions are found after the last one, from
// the pictures the conversion hands over and the images it never keeps
// (which leaves finding them the decoding of those alone).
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

}  // namespace

std::filesystem::path PathInFolder(const std::filesystem::path& folder, const std::string& name) {
  std::filesystem::path::string_type text = folder.native();
  text += static_cast<std::filesystem::path::value_type>(platform::kPathDelimiter);
  text += std::filesystem::path(name).native();
  return std::filesystem::path(std::move(text));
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
  if (hooks.observer != nullptr) hooks.observer->AnimationLoaded(first_group_number, gif);

  const AnimationFindings findings = ReadPictures(gif, hooks);
  std::optional<DirectionFinder> directions;
  if (hooks.find_in_pictures && !findings.directions_known) directions.emplace(gif, findings.blocks);
  if (hooks.observer != nullptr && (hooks.find_in_pictures || hooks.blocks_found || hooks.compose))
    hooks.observer->AnimationRead(findings);
  std::optional<formats::GifComposer> composer;
  if (hooks.compose) composer.emplace(gif);
  // The indices of one frame after another, in one block.
  formats::IndexedPixels indexed;

  for (std::size_t order = 0; order < kKeptBlocks.size(); ++order) {
    // Full integers: a first group number near 255 does not wrap.
    const int group = int{first_group_number} + static_cast<int>(order);
    const auto block = static_cast<std::size_t>(kKeptBlocks[order]);
    const int first_index = findings.blocks.starts[block];
    for (int n = 0; n < findings.blocks.lengths[block]; ++n) {
      const int index = first_index + n;
      ConvertFrame(window,
                   FrameSource{gif.Images().Frames(index), index, composer ? &*composer : nullptr,
                               directions ? &*directions : nullptr},
                   group, n, export_folder, frame_list, hooks, indexed);
    }
    window.SetProgressPosition(group);
  }
  if (directions && hooks.observer != nullptr) hooks.observer->DirectionsFound(directions->Finish());
}

}  // namespace engine
