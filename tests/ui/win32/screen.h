// What the window driver sees of the screen: pixels read back from the
// display, and a rectangle of it saved as a PNG file for a person to look at.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace window_driver {

struct Capture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows from the top
  COLORREF At(int x, int y) const;     // red in the lowest byte
};

// The screen's pixels in a rectangle given in screen coordinates.
Capture CaptureScreen(const RECT& area);

// Writes the capture as a PNG file (24-bit RGB, stored without compression).
void WritePng(const Capture& capture, const std::wstring& path);

}  // namespace window_driver
