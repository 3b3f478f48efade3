#include "cli/input_check.h"

#include <cstdint>
#include <new>
#include <system_error>
#include <vector>

#include "formats/gif_image.h"
#include "platform/display_text.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace cli {
namespace {

std::string Quoted(const std::filesystem::path& path) {
  std::string text(1, '"');
  text.append(platform::DisplayPath(path)).push_back('"');
  return text;
}

// What stands at a GIF's place that is not a regular file; empty for a
// regular file or nothing at all (the reader says that one).
std::string NotARegularFile(const std::filesystem::path& gif) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(gif, error);
  if (error || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) return {};
  switch (status.type()) {
    case std::filesystem::file_type::directory:
      return "a folder";
    case std::filesystem::file_type::fifo:
      return "a pipe";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
      return "a device";
    case std::filesystem::file_type::socket:
      return "a socket";
    default:
      return "something else";
  }
}

bool StartsWith(const std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& signature) {
  if (bytes.size() < at + signature.size()) return false;
  for (std::size_t i = 0; i < signature.size(); ++i)
    if (bytes[at + i] != static_cast<std::uint8_t>(signature[i])) return false;
  return true;
}

// The kind of picture file the bytes begin as, for a file that is no GIF;
// empty when they begin as none of them.
std::string OtherPictureKind(const std::vector<std::uint8_t>& bytes) {
  if (StartsWith(bytes, 0, "\x89PNG\r\n\x1A\n")) return "a PNG image";
  if (StartsWith(bytes, 0, "\xFF\xD8\xFF")) return "a JPEG image";
  if (StartsWith(bytes, 0, "RIFF") && StartsWith(bytes, 8, "WEBP")) return "a WebP image";
  if (StartsWith(bytes, 0, "BM") && bytes.size() >= 18 && bytes[14] >= 12 && bytes[15] == 0) return "a BMP image";
  return {};
}

bool IsGifSignature(const std::vector<std::uint8_t>& bytes) {
  auto upper = [](std::uint8_t c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
  return bytes.size() >= 3 && upper(bytes[0]) == 'G' && upper(bytes[1]) == 'I' && upper(bytes[2]) == 'F';
}

}  // namespace

std::string GifProblem(const std::filesystem::path& gif) {
  if (const std::string kind = NotARegularFile(gif); !kind.empty())
    return platform::DisplayText("Cannot open file " + Quoted(gif) + ": it is " + kind + ", not a regular file");
  try {
    std::vector<std::uint8_t> bytes = platform::ReadFileShared(gif);
    const std::string invalid = formats::kInvalidGIFSignature;
    if (bytes.empty()) return platform::DisplayText(invalid + ": " + Quoted(gif) + " is empty (0 bytes)");
    if (!IsGifSignature(bytes))
      if (const std::string kind = OtherPictureKind(bytes); !kind.empty())
        return platform::DisplayText(invalid + ": " + Quoted(gif) + " is " + kind);
    formats::TGIFImage image;
    image.LoadFromBytes(std::move(bytes));
    // The conversion's own rule: blocks of N div 8 frames, none when N < 8.
    const int frames = image.Images().Count();
    if (frames / 8 == 0)
      return "only " + std::to_string(frames) + (frames == 1 ? " frame" : " frames") +
             ", fewer than 8: nothing would be written for this slot";
  } catch (const platform::Exception& e) {
    return platform::DisplayText(e);
  } catch (const std::bad_alloc&) {
    return platform::DisplayText(platform::kCantAllocateDIBHandle);
  }
  return {};
}

}  // namespace cli
