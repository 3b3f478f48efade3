#include "engine/steady.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/conversion_run.h"
#include "engine/convert_animation.h"
#include "engine/export_names.h"
#include "engine/fake_window.h"
#include "engine/frame_passes.h"
#include "support/animation_gif.h"
#include "support/temp_dir.h"

namespace engine {
namespace {

using testing_support::Picture;
using testing_support::ReadBytes;
using testing_support::TempDir;

// The referee: for every column the narrowest box of each figure whose
// left + width div 2 lands on it, found by trying every width, and the
// column adding the fewest pixels over all, the leftmost of equals.
Rect NarrowestBox(const Rect& figure, int row, int column) {
  for (int width = 1;; ++width) {
    const int left = column - width / 2;
    if (left <= figure.left && left + width >= figure.right) return Rect{left, row, left + width, figure.bottom};
  }
}

SteadyAnchor RefereeAnchor(const std::vector<Rect>& figures) {
  SteadyAnchor best;
  if (figures.empty()) return best;
  int row = INT_MAX;
  for (const Rect& f : figures) row = std::min(row, f.top);
  long long fewest = -1;
  for (int column = -20; column < 80; ++column) {
    long long added = 0;
    for (const Rect& f : figures) added += AddedPixels(f, NarrowestBox(f, row, column));
    if (fewest < 0 || added < fewest) {
      fewest = added;
      best = SteadyAnchor{true, column, row};
    }
  }
  return best;
}

// The figures of one frame as filled rectangles (none: an empty frame).
struct Figure {
  std::vector<Rect> parts;
  Rect Box(int dx, int dy) const {
    Rect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const Rect& p : parts) {
      box.left = std::min(box.left, p.left + dx);
      box.top = std::min(box.top, p.top + dy);
      box.right = std::max(box.right, p.right + dx);
      box.bottom = std::max(box.bottom, p.bottom + dy);
    }
    return box;
  }
};

struct SteadyCase {
  const char* name;
  std::vector<Figure> frames;  // one direction block
  // The group's anchor, worked out by hand from the figures' boxes.
  int column;
  int row;
  // The steady boxes of the group's frames with a figure.
  std::vector<Rect> boxes;
};

const SteadyCase kCases[] = {
    {"a figure standing still while an arm reaches out to the left",
     {{{{10, 5, 14, 15}}}, {{{10, 5, 14, 15}, {5, 8, 10, 9}}}},
     10,
     5,
     {{7, 5, 14, 15}, {5, 5, 15, 15}}},
    {"a bob up and down",
     {{{{8, 6, 12, 16}}}, {{{8, 4, 12, 14}}}, {{{8, 6, 12, 16}}}},
     10,
     4,
     {{8, 4, 12, 16}, {8, 4, 12, 14}, {8, 4, 12, 16}}},
    {"a figure walking across the frame",
     {{{{2, 5, 6, 12}}}, {{{6, 5, 10, 12}}}, {{{10, 5, 14, 12}}}},
     8,
     5,
     {{2, 5, 14, 12}, {6, 5, 10, 12}, {3, 5, 14, 12}}},
    {"a group with an empty frame",
     {{{{4, 3, 8, 9}}}, {{}}, {{{6, 3, 10, 9}}}},
     6,
     3,
     {{4, 3, 8, 9}, {3, 3, 10, 9}}},
    {"a one-pixel figure", {{{{11, 7, 12, 8}}}, {{{13, 7, 14, 8}}}}, 12, 7, {{11, 7, 13, 8}, {11, 7, 14, 8}}},
    {"odd and even widths", {{{{4, 2, 9, 6}}}, {{{5, 2, 11, 6}}}}, 7, 2, {{4, 2, 10, 6}, {4, 2, 11, 6}}},
};

TEST(SteadyAnchorTest, TheHandWorkedAnchorsAndBoxes) {
  for (const SteadyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<Rect> figures;
    for (const Figure& f : c.frames)
      if (!f.parts.empty()) figures.push_back(f.Box(0, 0));
    const SteadyAnchor anchor = FindAnchor(figures);
    EXPECT_EQ(anchor, (SteadyAnchor{true, c.column, c.row}));
    EXPECT_EQ(anchor, RefereeAnchor(figures));
    std::vector<Rect> boxes;
    for (const Rect& f : figures) {
      const Rect box = SteadyBox(f, anchor);
      EXPECT_EQ(box.left + box.Width() / 2, anchor.column);
      boxes.push_back(box);
    }
    EXPECT_EQ(boxes, c.boxes);
  }
  EXPECT_FALSE(FindAnchor({}).any);
}

// Boxes of every kind against the referee: far apart, overlapping, of one
// column, wide and narrow, tall and short (the tall frames weigh more).
TEST(SteadyAnchorTest, TheFewestAddedPixelsOverManyBoxSets) {
  const std::vector<std::vector<Rect>> sets = {
      {{0, 0, 1, 1}, {40, 0, 41, 1}},
      {{0, 0, 3, 30}, {20, 5, 23, 6}, {21, 2, 24, 3}},
      {{5, 1, 6, 9}, {5, 3, 7, 9}, {4, 0, 8, 2}, {30, 4, 31, 5}},
      {{10, 0, 30, 10}, {12, 0, 13, 10}, {27, 0, 29, 10}},
      {{0, 0, 2, 2}, {1, 0, 3, 2}, {2, 0, 4, 2}, {3, 0, 5, 2}},
      {{7, 2, 8, 3}},
  };
  for (const std::vector<Rect>& set : sets) {
    const SteadyAnchor anchor = FindAnchor(set);
    EXPECT_EQ(anchor, RefereeAnchor(set));
    for (const Rect& f : set) {
      const Rect box = SteadyBox(f, anchor);
      EXPECT_EQ(box, NarrowestBox(f, anchor.row, anchor.column));
      EXPECT_TRUE(box.left <= f.left && box.right >= f.right && box.top <= f.top && box.bottom == f.bottom);
    }
  }
}

// The cut-out keeps its pixels where they were; the rest is key black.
TEST(SteadyAnchorTest, PaddingKeepsTheCutOutAndAddsKeyBlack) {
  platform::TBitmap32 frame;
  frame.SetSize(2, 2);
  frame.SetPixelS(0, 0, 0xFF010203);
  frame.SetPixelS(1, 0, 0xFF040506);
  frame.SetPixelS(0, 1, 0xFF070809);
  frame.SetPixelS(1, 1, 0xFF0A0B0C);
  PadToSteadyBox(frame, Rect{5, 4, 7, 6}, Rect{3, 1, 8, 6});
  ASSERT_EQ(frame.Width(), 5);
  ASSERT_EQ(frame.Height(), 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const bool cut_out = x >= 2 && x < 4 && y >= 3;
      if (!cut_out) {
        EXPECT_EQ(frame.PixelS(x, y), kBlack) << x << "," << y;
      }
    }
  EXPECT_EQ(frame.PixelS(2, 3), 0xFF010203u);
  EXPECT_EQ(frame.PixelS(3, 4), 0xFF0A0B0Cu);
}

constexpr int kWidth = 36;
constexpr int kHeight = 26;
constexpr std::uint32_t kFigureColours[] = {0x203040, 0xC04020};

// The GIF of a case: eight direction blocks of its frames, block b shifted
// b pixels right and `down` pixels down, so that the groups of a slot
// differ, and each figure's parts in colours of their own.
std::vector<Picture> CasePictures(const SteadyCase& c, int down) {
  std::vector<Picture> pictures;
  for (int block = 0; block < 8; ++block)
    for (const Figure& f : c.frames) {
      Picture p(kWidth, kHeight);
      for (std::size_t k = 0; k < f.parts.size(); ++k) {
        const Rect& r = f.parts[k];
        p.Fill(r.left + block, r.top + down, r.right + block, r.bottom + down, kFigureColours[k % 2]);
      }
      pictures.push_back(p);
    }
  return pictures;
}

// A frame file's size and pixels, as 0xAARRGGBB.
struct FrameFile {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

FrameFile ReadFrameFile(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  FrameFile file;
  std::int32_t width = 0, height = 0;
  std::memcpy(&width, bytes.data() + 18, 4);
  std::memcpy(&height, bytes.data() + 22, 4);
  file.width = width;
  file.height = -height;
  for (std::size_t i = 54; i + 3 < bytes.size(); i += 4)
    file.pixels.push_back(std::uint32_t{bytes[i + 3]} << 24 | std::uint32_t{bytes[i + 2]} << 16 |
                          std::uint32_t{bytes[i + 1]} << 8 | bytes[i]);
  return file;
}

// liste.txt's CenterX of every frame, by its label.
std::map<std::string, int> CentersOf(const std::filesystem::path& list) {
  std::map<std::string, int> centers;
  const std::vector<std::uint8_t> bytes = ReadBytes(list);
  std::string text(bytes.begin(), bytes.end()), label;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.rfind("CenterX:", 0) == 0)
      centers[label] = std::stoi(line.substr(8));
    else if (line.rfind("CenterY:", 0) != 0)
      label = line;
    at = end + 2;
  }
  return centers;
}

// Every kept frame of a case through the run, for each scope, from two
// slots (the second one's figures two rows lower): each file's box is the
// narrowest around its scope's anchor, CenterX is its width div 2, and
// every pixel of the file placed by its top-centre at the anchor is the
// source's pixel there after the passes, the added ones key black (the
// background, or beyond the source frame); an empty frame stays one black
// pixel with CenterX 0.
TEST(SteadyRunTest, EveryFramePlacedAtItsScopesAnchor) {
  for (const SteadyScope scope : {SteadyScope::Group, SteadyScope::Slot, SteadyScope::All})
    for (const SteadyCase& c : kCases) {
      SCOPED_TRACE(std::string(SteadyScopeName(scope)) + ": " + c.name);
      TempDir dir;
      const std::filesystem::path export_folder = dir / "Export";
      std::filesystem::create_directory(export_folder);
      std::vector<std::vector<Picture>> slots = {CasePictures(c, 0), CasePictures(c, 2)};
      FakeWindow window;
      window.shows_preview = false;
      for (std::size_t s = 0; s < slots.size(); ++s) {
        const std::filesystem::path gif = dir / ("slot" + std::to_string(s + 1) + ".gif");
        testing_support::WriteAnimation(gif, slots[s]);
        window.SetPath(static_cast<int>(s) + 1, gif);
      }
      RunHooks hooks;
      hooks.steady = scope;
      RunConversion(window, export_folder, hooks);
      const std::map<std::string, int> centers = CentersOf(export_folder / kFrameListName);

      // The figures' boxes of every scope, and each frame's scope.
      const int length = static_cast<int>(c.frames.size());
      auto figure_box = [&](int slot, int order, int n) {
        return c.frames[static_cast<std::size_t>(n)].Box(kKeptBlocks[static_cast<std::size_t>(order)], 2 * slot);
      };
      auto scope_anchor = [&](int slot, int order) {
        std::vector<Rect> figures;
        for (int s = 0; s < 2; ++s)
          for (int o = 0; o < kGroupsPerSlot; ++o)
            for (int n = 0; n < length; ++n) {
              const bool in_scope = scope == SteadyScope::All || (s == slot && (scope == SteadyScope::Slot || o == order));
              if (in_scope && !c.frames[static_cast<std::size_t>(n)].parts.empty())
                figures.push_back(figure_box(s, o, n));
            }
        return RefereeAnchor(figures);
      };
      for (int s = 0; s < 2; ++s)
        for (int order = 0; order < kGroupsPerSlot; ++order) {
          const SteadyAnchor anchor = scope_anchor(s, order);
          if (scope == SteadyScope::Group && s == 0 && order == 1) {
            // Group 1 holds block 0, the case's own figures.
            EXPECT_EQ(anchor, (SteadyAnchor{true, c.column, c.row}));
          }
          const int group = kGroupsPerSlot * s + order;
          const Picture* sources = &slots[static_cast<std::size_t>(s)][0];
          const int block = kKeptBlocks[static_cast<std::size_t>(order)];
          for (int n = 0; n < length; ++n) {
            const std::string label = FrameLabel(group, n);
            SCOPED_TRACE(label);
            const FrameFile file = ReadFrameFile(export_folder / FrameFileName(group, n));
            if (c.frames[static_cast<std::size_t>(n)].parts.empty()) {
              EXPECT_EQ(file.width, 1);
              EXPECT_EQ(file.height, 1);
              EXPECT_EQ(file.pixels, std::vector<std::uint32_t>{kBlack});
              EXPECT_EQ(centers.at(label), 0);
              continue;
            }
            const Rect expected = NarrowestBox(figure_box(s, order, n), anchor.row, anchor.column);
            ASSERT_EQ(file.width, expected.Width());
            ASSERT_EQ(file.height, expected.Height());
            EXPECT_EQ(centers.at(label), file.width / 2);
            const Picture& source = sources[block * length + n];
            for (int y = 0; y < file.height; ++y)
              for (int x = 0; x < file.width; ++x) {
                // Placed by its top-centre at the anchor.
                const int sx = anchor.column - file.width / 2 + x;
                const int sy = anchor.row + y;
                const bool inside = sx >= 0 && sx < kWidth && sy >= 0 && sy < kHeight;
                const TColor32 want = inside ? RecolorPixel(0xFF000000 | source.at(sx, sy), true) : kBlack;
                ASSERT_EQ(file.pixels[static_cast<std::size_t>(y * file.width + x)], want) << x << "," << y;
              }
          }
        }
    }
}

}  // namespace
}  // namespace engine
