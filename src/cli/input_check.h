// The converter's look at every given GIF before the first frame: the file
// is there and a regular file, it is read whole and its blocks walked
// through as the conversion walks them (the image data skipped by its
// sub-blocks' lengths, nothing decoded), and it holds the eight frames a
// slot needs to write anything. So every GIF that would fail the run is
// known, and named, before any slot converts.
#pragma once

#include <filesystem>
#include <string>

namespace cli {

// What keeps the GIF from converting, as the message to show (the reader's
// and the file system's own texts where they say it, with a full stop);
// empty when its structure reads through. Damage inside an image's data is
// found only when the frame is decoded, by the conversion.
std::string GifProblem(const std::filesystem::path& gif);

}  // namespace cli
