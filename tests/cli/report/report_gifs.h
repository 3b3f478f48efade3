// GIFs made for the report's cases, and the report a real run of the
// engine makes of one (with nothing written).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/console_host.h"
#include "cli/report/report_collector.h"
#include "engine/conversion_run.h"
#include "support/animation_gif.h"
#include "support/temp_dir.h"

namespace cli {

using testing_support::GifBuilder;
using testing_support::GifBytes;
using testing_support::GifImage;
using testing_support::kGifGray;
using testing_support::kGifGray173;
using testing_support::MarkedFrame;
using testing_support::Picture;

inline constexpr std::uint32_t kFigure = 0x402010;

// A GIF of the pictures; `last` may add blocks after them (the trailer follows).
inline GifBytes Gif(const std::vector<Picture>& pictures,
             const std::function<void(GifBuilder&)>& last = nullptr) {
  GifBuilder builder;
  builder.Screen(64, 8);
  for (const Picture& picture : pictures) testing_support::AddPicture(builder, picture);
  if (last) last(builder);
  return builder.Trailer().Bytes();
}

inline std::vector<Picture> Marked(int count) {
  std::vector<Picture> pictures;
  for (int i = 0; i < count; ++i) pictures.push_back(MarkedFrame(i));
  return pictures;
}

// Sixteen marked frames (kept: 8, 9, 0, 1, 10, 11, 2, 3, 12, 13) with some
// replaced.
inline std::vector<Picture> SixteenWith(const std::vector<std::pair<int, Picture>>& replaced) {
  std::vector<Picture> pictures = Marked(16);
  for (const auto& [index, picture] : replaced) pictures[static_cast<std::size_t>(index)] = picture;
  return pictures;
}

// A figure in the middle of a 12 x 8 frame with `halo` pixels around it
// that blend a quarter of its colour with the gray.
inline Picture HaloFrame(int halo) {
  Picture p(12, 8);
  p.Fill(4, 2, 8, 6, kFigure);
  const std::pair<int, int> places[] = {{3, 3}, {8, 4}, {5, 1}, {6, 6}};
  for (int k = 0; k < halo; ++k) p.at(places[k].first, places[k].second) = 0x908884;
  return p;
}

// Runs the engine over the GIF as slot 5, writing nothing, and gives the
// report it made.
inline SlotReport ReportOf(const GifBytes& bytes) {
  testing_support::TempDir dir;
  const std::filesystem::path gif = dir / "alert.gif";
  testing_support::WriteBytes(gif, bytes);
  std::array<std::u16string, engine::kSlotCount> texts;
  for (int slot = 1; slot <= engine::kSlotCount; ++slot)
    texts[static_cast<std::size_t>(slot - 1)] = std::u16string(engine::SlotDefaultTexts[static_cast<std::size_t>(slot - 1)]);
  texts[4] = gif.u16string();
  ReportCollector collector(texts);
  ConsoleHost host(texts, true);
  engine::NoExport nothing;
  engine::RunConversion(host, dir / "Export", engine::RunHooks{&nothing, &collector});
  EXPECT_EQ(collector.Slots().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir / "Export"));
  return collector.Slots().empty() ? SlotReport{} : collector.Slots().front();
}

// The bytes of the pictures' GIF up to the cut: `image` whole images, then
// `into` bytes of the next one (its block: separator, descriptor, a local
// table of two colours, the code size byte, data), no trailer.
inline GifBytes CutGif(const std::vector<Picture>& pictures, int image, int into) {
  GifBuilder builder;
  builder.Screen(64, 8);
  for (int i = 0; i < image; ++i) testing_support::AddPicture(builder, pictures[static_cast<std::size_t>(i)]);
  GifBytes bytes = builder.Bytes();
  GifBytes whole = Gif(pictures);
  bytes.insert(bytes.end(), whole.begin() + static_cast<std::ptrdiff_t>(bytes.size()),
               whole.begin() + static_cast<std::ptrdiff_t>(bytes.size() + static_cast<std::size_t>(into)));
  return bytes;
}

}  // namespace cli
