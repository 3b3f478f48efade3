// The preview pane on a display: after each change of the raster and the
// repaint that follows it, every pixel of the pane on the screen is the
// raster's, or the background's around it. The pane repaints only the part
// that changes marked, and the system's WM_PAINT only the part it asks for,
// so a fault in either leaves old pixels behind.
// Needs a display: run by scripts/windows-window-test.sh, not by ctest.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/form/preview_place.h"
#include "ui/win32/preview_pane.h"

namespace {

using platform::TBitmap32;
using platform::TColor32;

constexpr int kPaneWidth = 64;
constexpr int kPaneHeight = 48;
constexpr COLORREF kBackground = RGB(0x12, 0x34, 0x56);

// A raster of the given size, every pixel different from its neighbours.
void Fill(TBitmap32& raster, int width, int height, std::uint32_t seed) {
  raster.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      raster.SetPixelS(x, y, 0xFF000000u | ((seed * 2654435761u + static_cast<std::uint32_t>(y * width + x) * 40503u) & 0xFFFFFFu));
  raster.Changed();
}

void SetBlock(TBitmap32& raster, int left, int top, int right, int bottom, TColor32 color) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) raster.SetPixelS(x, y, color);
  raster.Changed();
}

// A raster of the pane's size that stores only its top `rows` rows, each
// pixel of them different from its neighbours, the rest of `rest`.
void StoreTopRows(TBitmap32& raster, int rows, TColor32 rest) {
  raster.SetSizeStoringRows(kPaneWidth, kPaneHeight, rows, rest);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < kPaneWidth; ++x)
      raster.SetPixelS(x, y, 0xFF000000u | ((static_cast<std::uint32_t>(y * kPaneWidth + x) * 40503u) & 0xFFFFFFu));
  raster.Changed();
}

class PreviewPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 100, 100, kPaneWidth + 40, kPaneHeight + 40,
                                nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
    pane_ = std::make_unique<ui::win32::TImage32>(parent_, 1, RECT{20, 20, 20 + kPaneWidth, 20 + kPaneHeight});
    pane_->SetColor(kBackground);
    ::UpdateWindow(parent_);
    TakeMessages();
  }
  void TearDown() override {
    pane_.reset();
    if (parent_) ::DestroyWindow(parent_);
  }

  static void TakeMessages() {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
  }

  // What the pane shows, as 0x00RRGGBB, row by row.
  std::vector<std::uint32_t> Screen() const {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kPaneWidth) * kPaneHeight);
    const HDC window = ::GetDC(pane_->Handle());
    const HDC memory = ::CreateCompatibleDC(window);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kPaneWidth, -kPaneHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP section = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = ::SelectObject(memory, section);
    ::BitBlt(memory, 0, 0, kPaneWidth, kPaneHeight, window, 0, 0, SRCCOPY);
    ::GdiFlush();
    const auto* shown = static_cast<const std::uint32_t*>(bits);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = shown[i] & 0xFFFFFFu;
    ::SelectObject(memory, old);
    ::DeleteObject(section);
    ::DeleteDC(memory);
    ::ReleaseDC(pane_->Handle(), window);
    return pixels;
  }

  // The raster where the form's rule places it, the background elsewhere.
  std::vector<std::uint32_t> Expected() {
    const TBitmap32& raster = pane_->Bitmap();
    const platform::Rect place = ui::form::RasterPlace(kPaneWidth, kPaneHeight, raster.Width(), raster.Height());
    const std::uint32_t background =
        (GetRValue(kBackground) << 16) | (GetGValue(kBackground) << 8) | GetBValue(kBackground);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kPaneWidth) * kPaneHeight, background);
    for (int y = 0; y < kPaneHeight; ++y)
      for (int x = 0; x < kPaneWidth; ++x)
        if (!raster.Empty() && x >= place.left && x < place.right && y >= place.top && y < place.bottom)
          pixels[static_cast<std::size_t>(y) * kPaneWidth + x] = raster.PixelS(x - place.left, y - place.top) & 0xFFFFFFu;
    return pixels;
  }

  // The first pixel where the screen differs from what it should show.
  std::string FirstDifference() {
    const std::vector<std::uint32_t> shown = Screen();
    const std::vector<std::uint32_t> expected = Expected();
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (shown[i] != expected[i])
        return "at (" + std::to_string(i % kPaneWidth) + ", " + std::to_string(i / kPaneWidth) + "): shown " +
               std::to_string(shown[i]) + ", expected " + std::to_string(expected[i]);
    return "";
  }

  HWND parent_ = nullptr;
  std::unique_ptr<ui::win32::TImage32> pane_;
};

struct Step {
  const char* what;
  std::function<void(TBitmap32&, HWND pane)> change;
  bool paint = true;  // the pending repaint done after the change
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

const Case kCases[] = {
    {"a block in the middle changes", {{"block", [](TBitmap32& r, HWND) { SetBlock(r, 20, 10, 30, 25, 0xFF00FF00u); }}}},
    {"nothing changes", {{"the same pixels again", [](TBitmap32& r, HWND) { r.Changed(); }}}},
    {"the four corner pixels change",
     {{"corners", [](TBitmap32& r, HWND) {
        SetBlock(r, 0, 0, 1, 1, 0xFFFF0000u);
        SetBlock(r, kPaneWidth - 1, 0, kPaneWidth, 1, 0xFFFF0000u);
        SetBlock(r, 0, kPaneHeight - 1, 1, kPaneHeight, 0xFFFF0000u);
        SetBlock(r, kPaneWidth - 1, kPaneHeight - 1, kPaneWidth, kPaneHeight, 0xFFFF0000u);
      }}}},
    {"one pixel in the last column of one row",
     {{"pixel", [](TBitmap32& r, HWND) { SetBlock(r, kPaneWidth - 1, 17, kPaneWidth, 18, 0xFF0000FFu); }}}},
    {"two changes before one repaint",
     {{"first", [](TBitmap32& r, HWND) { SetBlock(r, 2, 2, 12, 12, 0xFFFFFFFFu); }, false},
      {"second, elsewhere", [](TBitmap32& r, HWND) { SetBlock(r, 40, 30, 50, 40, 0xFF000000u); }}}},
    {"a smaller raster, then a change of it",
     {{"smaller", [](TBitmap32& r, HWND) { Fill(r, 30, 20, 7); }},
      {"block of the smaller", [](TBitmap32& r, HWND) { SetBlock(r, 5, 5, 9, 9, 0xFF808080u); }}}},
    {"a raster wider than the pane, then a change of it",
     {{"wider", [](TBitmap32& r, HWND) { Fill(r, kPaneWidth + 20, kPaneHeight, 9); }},
      {"block of the wider", [](TBitmap32& r, HWND) { SetBlock(r, 0, 0, kPaneWidth + 20, 3, 0xFF404040u); }}}},
    {"an empty raster, then a full one again",
     {{"empty", [](TBitmap32& r, HWND) { r.SetSize(0, 0); }},
      {"full", [](TBitmap32& r, HWND) { Fill(r, kPaneWidth, kPaneHeight, 11); }}}},
    // A picture whose data ended early: only its top rows are stored, the
    // rest is its rest colour and is painted without being stored.
    {"a raster that stores its top rows only",
     {{"ten rows stored", [](TBitmap32& r, HWND) { StoreTopRows(r, 10, 0xFFAAAAAAu); }},
      {"one row stored", [](TBitmap32& r, HWND) { StoreTopRows(r, 1, 0xFF123456u); }},
      {"no row stored", [](TBitmap32& r, HWND) { StoreTopRows(r, 0, 0xFFAAAAAAu); }}}},
    {"the system repaints half the pane between a change and its repaint",
     {{"change, not yet repainted", [](TBitmap32& r, HWND) { SetBlock(r, 0, 0, kPaneWidth, kPaneHeight, 0xFF336699u); },
       false},
      {"half repainted by the system, then the pending repaint",
       [](TBitmap32&, HWND pane) {
         const RECT half{0, 0, kPaneWidth / 2, kPaneHeight};
         ::InvalidateRect(pane, &half, FALSE);
         ::UpdateWindow(pane);
       }},
      {"a change over both halves", [](TBitmap32& r, HWND) { SetBlock(r, 10, 10, 50, 20, 0xFF996633u); }}}},
};

TEST_F(PreviewPaneTest, ShowsTheRasterAfterEveryRepaint) {
  for (const Case& test_case : kCases) {
    SCOPED_TRACE(test_case.name);
    Fill(pane_->Bitmap(), kPaneWidth, kPaneHeight, 1);
    pane_->PaintPending();
    ASSERT_EQ(FirstDifference(), "") << "the first raster";
    for (const Step& step : test_case.steps) {
      step.change(pane_->Bitmap(), pane_->Handle());
      if (!step.paint) continue;
      const int stored_rows = pane_->Bitmap().StoredRows();
      pane_->PaintPending();
      TakeMessages();
      EXPECT_EQ(FirstDifference(), "") << step.what;
      // A repaint reads the raster and stores no row of it.
      EXPECT_EQ(pane_->Bitmap().StoredRows(), stored_rows) << step.what;
    }
  }
}

}  // namespace
