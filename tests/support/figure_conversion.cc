/*
 * Runs rendered figures through the conversion and collects the frames it produces in memory.
 * ConvertFigures writes the GIF, then calls ConvertAnimation with a sink for no export and Capture
 * as observer. AnimationLoaded has to come before the first FrameConverted, because the source
 * index is computed from the block length it sets.
 */
#include "support/figure_conversion.h"

#include <fstream>

#include "engine/convert_animation.h"
#include "engine/export_sink.h"
#include "engine/run_observer.h"
#include "platform/string_list.h"
#include "support/plain_window.h"

namespace testing_support {
namespace {

class Capture : public engine::ConversionObserver {
 public:
  void AnimationLoaded(std::uint8_t, const formats::TGIFImage& gif) override {
    block_length = gif.Images().Count() / 8;
  }
  void FrameConverted(const engine::FrameObservation& f) override {
    ConvertedFigure c;
    // With 40 images a block has 5, so frame 3 of kept block 2 came from image 2 * 5 + 3 = 13.
    c.source_index = engine::kKeptBlocks[static_cast<std::size_t>(f.group)] * block_length + f.frame_number;
    c.file.left = f.has_figure ? f.box.left : 0;
    c.file.top = f.has_figure ? f.box.top : 0;
    c.file.width = f.written.Width();
    c.file.height = f.written.Height();
    // The pixels are copied, so the result does not depend on the observed bitmap after the
    // callback.
    c.file.pixels.assign(f.written.Bits(), f.written.Bits() + f.written.PixelCount());
    c.mended = f.mended != nullptr ? static_cast<long long>(f.mended->size()) : 0;
    frames.push_back(std::move(c));
  }
  int block_length = 0;
  std::vector<ConvertedFigure> frames;
};

}  // namespace

std::vector<ConvertedFigure> ConvertFigures(const std::vector<RenderedFigure>& renders,
                                            const std::filesystem::path& gif, ConversionChoice choice) {
  const GifBytes bytes = FigureGif(renders);
  // The temporary stream closes at the end of this statement, so the file is flushed before the
  // conversion reads it.
  std::ofstream(gif, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
  PlainWindow window;
  window.clamp = choice.clamp;
  window.shows_preview = choice.shows_preview;
  engine::NoExport nowhere;
  Capture capture;
  engine::RunHooks hooks;
  hooks.sink = &nowhere;
  hooks.observers.Add(&capture);
  hooks.mend_halo = choice.mend_halo;
  platform::TStringList list;
  engine::ConvertAnimation(window, 0, gif.u16string(), gif.parent_path(), list, hooks);
  return std::move(capture.frames);
}

}  // namespace testing_support
