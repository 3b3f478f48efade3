// A test-only GIF writer that emits exactly the blocks a case needs: any
// signature, with or without colour tables, interlaced or not, extensions of
// any kind, raw bytes for damaged files, any trailer byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

using GifBytes = std::vector<std::uint8_t>;

// One image block. Colours are 0xRRGGBB.
struct GifImage {
  int width = 0;   // image descriptor size, 0 to 65535
  int height = 0;
  int left = 0;
  int top = 0;
  std::vector<std::uint8_t> indices;      // width * height, row by row in natural order
  std::vector<std::uint32_t> local_table;  // empty: no local colour table
  bool interlaced = false;                 // the writer stores the rows interlaced
  int min_code_size = 0;                   // LZW minimum code size; 0: chosen from the table size
};

// LZW-compresses indices as a GIF image block stores them (clear code first,
// end code last), without the sub-block framing.
GifBytes LzwEncode(const std::vector<std::uint8_t>& indices, int min_code_size);

// The LZW codes of `pixels` values of index 0 with minimum code size 2, made
// directly, without the sub-block framing: a huge frame of one colour in
// about 100 KB for 2^28 pixels, where LzwEncode would first want the indices.
GifBytes ConstantRunCodes(std::uint64_t pixels);

// Frames the data as sub-blocks of at most 255 bytes, with the 0 terminator.
GifBytes SubBlocks(const GifBytes& data);

class GifBuilder {
 public:
  GifBuilder& Signature(const std::string& six_bytes);         // default "GIF89a"
  GifBuilder& Screen(int width, int height);                    // default 1 x 1
  GifBuilder& GlobalTable(std::vector<std::uint32_t> colours);  // padded to a power of two
  GifBuilder& Image(const GifImage& image);
  // 0x21 0xF9; disposal 0 to 7 as the file stores it (2 background, 3 previous).
  GifBuilder& GraphicControl(int delay, int transparent_index = -1, int disposal = 0);
  GifBuilder& Screen(int width, int height, int background_index);  // with the background colour index
  GifBuilder& Comment(const std::string& text);                       // 0x21 0xFE
  GifBuilder& Extension(std::uint8_t label, const GifBytes& data);    // 0x21 label, sub-blocks
  GifBuilder& Raw(const GifBytes& bytes);  // appended as they are
  GifBuilder& Trailer(std::uint8_t byte = 0x3B);

  // The file so far: header, logical screen descriptor and global table are
  // emitted first, then the blocks in the order they were added.
  GifBytes Bytes() const;
  void WriteTo(const std::filesystem::path& path) const;

 private:
  std::string signature_ = "GIF89a";
  int screen_width_ = 1;
  int screen_height_ = 1;
  int background_index_ = 0;
  std::vector<std::uint32_t> global_table_;
  GifBytes blocks_;
};

}  // namespace testing_support
