/*
 * Finds a Chromium program, builds the argument list that starts it headless, and turns a local
 * path into a file URL. The functions share no state: the path from the first goes into the
 * second, and a URL from the third can be appended as the page to load.
 */
#include "support/headless_chromium.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string_view>

namespace testing_support {

std::filesystem::path FindChromium() {
  // Taken as it stands, without the access check made below; a set but empty variable gives the
  // same empty path as no browser found.
  if (const char* chosen = std::getenv("TESSEVAR_CHROMIUM")) return chosen;
  const char* path = std::getenv("PATH");
  std::stringstream entries(path != nullptr ? path : "");
  for (std::string entry; std::getline(entries, entry, ':');) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const std::filesystem::path candidate = std::filesystem::path(entry) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return {};
}

std::vector<std::string> HeadlessChromium(const std::filesystem::path& chromium,
                                          const std::filesystem::path& profile, int width,
                                          int height) {
  return {chromium.string(),
          "--headless",
          "--no-sandbox",
          "--disable-gpu",
          "--disable-quic",
          "--no-first-run",
          "--disable-background-networking",
          "--disable-component-update",
          "--disable-sync",
          "--hide-scrollbars",
          "--force-device-scale-factor=1",
          "--window-size=" + std::to_string(width) + "," + std::to_string(height),
          "--user-data-dir=" + profile.string()};
}

std::string FileUrl(const std::filesystem::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (char c : std::filesystem::absolute(file).generic_string()) {
    // Unsigned, so that a byte from 0x80 up cannot give a negative index into kHex; a space, 0x20,
    // comes out as %20.
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
        std::string_view("-._~/").find(c) != std::string_view::npos) {
      url += c;
    } else {
      url += '%';
      url += kHex[u >> 4];
      url += kHex[u & 0xF];
    }
  }
  return url;
}

}  // namespace testing_support
