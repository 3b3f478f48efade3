#include "engine/convert_animation.h"

#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include "engine/export_names.h"
#include "engine/findings/fringe.h"
#include "engine/frame_passes.h"
#include "engine/halo_mend.h"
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

void ConvertFrame(WindowOperations& window, const formats::TGIFFrame& source, int group,
                  int frame_number, const std::filesystem::path& export_folder,
                  platform::TStringList& frame_list, const RunHooks& hooks,
                  formats::IndexedPixels& indexed) {
  formats::FrameDamage damage;
  platform::TBitmap32 frame;
  CropBox box;
  bool has_figure = false;
  bool clamp = false;  // the check box, read once for a frame with a figure
  std::optional<SourceFrame> seen;
  if (!window.ShowsPreview() && source.DecodeIndices(indexed, damage)) {
    // Nobody sees the preview: the box, the cut-out and both passes straight
    // from the indices, with the same result as the road below.
    box = ScanCropBox(indexed);
    has_figure = box.Left <= box.Right && box.Top <= box.Bottom;
    if (has_figure) {
      clamp = window.ClampChecked();
      CopyRecolored(frame, indexed, box, clamp);
    }
    seen.emplace(indexed);
  } else {
    platform::TBitmap32& preview = window.PreviewRaster();
    source.AssignTo(preview, damage);
    box = ScanCropBox(preview, source.Width(), source.Height());
    // Without a single pixel other than background gray (a frame of width or
    // height 0 included) the box has no size.
    has_figure =
        source.Width() > 0 && source.Height() > 0 && box.Left <= box.Right && box.Top <= box.Bottom;
    if (has_figure) {
      frame.SetWidth(box.Right - box.Left + 1);
      frame.SetHeight(box.Bottom - box.Top + 1);
      const int w = frame.Width();
      const int h = frame.Height();
      frame.CopyRect(platform::TRect{0, 0, w, h}, preview,
                     platform::TRect{box.Left, box.Top, box.Right + 1, box.Bottom + 1});
      clamp = window.ClampChecked();
      RecolorFrame(frame, clamp);
    }
    seen.emplace(preview);
  }
  // A frame without figure still gets a file of its own, one opaque black
  // pixel, so the group keeps its length and its numbering.
  if (!has_figure) {
    frame.SetSize(1, 1);
    frame.SetPixelS(0, 0, kBlack);
  }
  // The mend works on the recoloured cut-out, whichever road made it, so
  // both roads give the same bytes.
  std::vector<MendedPixel> mended;
  if (hooks.mend_halo && has_figure) {
    const std::vector<FringePixel> fringe =
        seen->Raster() != nullptr ? FindFringe(*seen->Raster(), box) : FindFringe(*seen->Indexed(), box);
    mended = MendHalo(frame, box, fringe, clamp);
  }

  if (hooks.observer != nullptr)
    hooks.observer->FrameConverted(FrameObservation{group, frame_number, *seen, box, has_figure, damage,
                                                    frame, hooks.mend_halo ? &mended : nullptr});

  window.ProcessMessages();

  // The frame is needed no more once its file is handed over.
  const int center_x = frame.Width() / 2;
  hooks.sink->WriteFrameTaking(frame, PathInFolder(export_folder, FrameFileName(group, frame_number)));
  if (hooks.observer != nullptr) hooks.observer->FrameWritten(group / 5 + 1, group, frame_number);

  frame_list.Add(FrameLabel(group, frame_number));
  frame_list.Add("CenterX:" + std::to_string(center_x));
  frame_list.Add("CenterY:0");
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

  const int frame_count = gif.Images().Count();
  const int block_length = frame_count / 8;
  // The indices of one frame after another, in one block.
  formats::IndexedPixels indexed;

  for (std::size_t order = 0; order < kKeptBlocks.size(); ++order) {
    // Full integers: a first group number near 255 does not wrap.
    const int group = int{first_group_number} + static_cast<int>(order);
    const int first_index = kKeptBlocks[order] * block_length;
    for (int n = 0; n < block_length; ++n)
      ConvertFrame(window, gif.Images().Frames(first_index + n), group, n, export_folder,
                   frame_list, hooks, indexed);
    window.SetProgressPosition(group);
  }
}

}  // namespace engine
