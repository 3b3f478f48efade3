// Headless Chromium for the contact sheet's checks and its load benchmark:
// where the browser is, and how it is started so that it touches nothing of
// the machine's (a profile of its own, no network, no first-run pages).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// The browser program: TESSEVAR_CHROMIUM, else chromium on the PATH; empty
// when there is none.
std::filesystem::path FindChromium();

// The program and its options up to the page's address: headless, no GPU,
// the profile in `profile` (a folder of the caller's), a window of
// width x height at one device pixel per CSS pixel.
std::vector<std::string> HeadlessChromium(const std::filesystem::path& chromium,
                                          const std::filesystem::path& profile, int width = 1280,
                                          int height = 1000);

// "file:///..." for a local file, with the bytes that a URL cannot hold
// percent-encoded.
std::string FileUrl(const std::filesystem::path& file);

}  // namespace testing_support
