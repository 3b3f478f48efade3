#include "support/gif_writer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <unordered_map>

namespace testing_support {
namespace {

void PutWord(GifBytes& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Size field of a colour table flag byte: the table holds 2 << field entries.
int TableSizeField(std::size_t entries) {
  int field = 0;
  while ((std::size_t{2} << field) < entries && field < 7) ++field;
  return field;
}

void PutTable(GifBytes& out, const std::vector<std::uint32_t>& colours) {
  const std::size_t padded = std::size_t{2} << TableSizeField(colours.size());
  for (std::size_t i = 0; i < padded; ++i) {
    const std::uint32_t c = i < colours.size() ? colours[i] : 0;
    out.push_back(static_cast<std::uint8_t>((c >> 16) & 0xFF));
    out.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
  }
}

// Rows in the order an interlaced image stores them: every 8th row from 0,
// every 8th from 4, every 4th from 2, every 2nd from 1.
std::vector<int> InterlacedRowOrder(int height) {
  std::vector<int> rows;
  static constexpr int kStart[] = {0, 4, 2, 1};
  static constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

class BitWriter {
 public:
  void Put(unsigned code, int width) {
    accumulator_ |= static_cast<std::uint64_t>(code) << bit_count_;
    bit_count_ += width;
    while (bit_count_ >= 8) {
      bytes_.push_back(static_cast<std::uint8_t>(accumulator_ & 0xFF));
      accumulator_ >>= 8;
      bit_count_ -= 8;
    }
  }
  GifBytes Finish() {
    if (bit_count_ > 0) bytes_.push_back(static_cast<std::uint8_t>(accumulator_ & 0xFF));
    accumulator_ = 0;
    bit_count_ = 0;
    return std::move(bytes_);
  }

 private:
  GifBytes bytes_;
  std::uint64_t accumulator_ = 0;
  int bit_count_ = 0;
};

}  // namespace

GifBytes LzwEncode(const std::vector<std::uint8_t>& indices, int min_code_size) {
  if (min_code_size < 1 || min_code_size > 11) throw std::invalid_argument("LZW minimum code size");
  const unsigned clear = 1u << min_code_size;
  const unsigned end = clear + 1;
  BitWriter out;
  std::unordered_map<std::uint32_t, unsigned> table;  // (prefix << 12 | symbol) -> code
  unsigned next = end + 1;
  int width = min_code_size + 1;
  auto reset = [&] {
    table.clear();
    next = end + 1;
    width = min_code_size + 1;
  };

  out.Put(clear, width);
  if (!indices.empty()) {
    unsigned prefix = indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
      const unsigned symbol = indices[i];
      const std::uint32_t key = (prefix << 12) | symbol;
      if (auto found = table.find(key); found != table.end()) {
        prefix = found->second;
        continue;
      }
      out.Put(prefix, width);
      if (next < 4096) {
        table.emplace(key, next++);
        // The decoder learns this code one code later, so it widens when the
        // code before this one filled the current width.
        if (next - 1 == (1u << width) && width < 12) ++width;
      } else {
        out.Put(clear, width);
        reset();
      }
      prefix = symbol;
    }
    out.Put(prefix, width);
    // The decoder adds an entry on reading this last code too; keep the width
    // in step for the end code.
    if (next < 4096 && next == (1u << width) && width < 12) ++width;
  }
  out.Put(end, width);
  return out.Finish();
}

// Decoding a run of one value, each code may be the one being
// defined, one value longer than the one before, until the table is full;
// from then on the longest string is repeated. About 100 KB for 2^28 pixels,
// where the test writer's encoder would first want the 256 MB of indices.
GifBytes ConstantRunCodes(std::uint64_t pixels) {
  constexpr unsigned kMinCodeSize = 2;
  constexpr unsigned kClear = 1u << kMinCodeSize;
  constexpr unsigned kFirstString = kClear + 2;
  GifBytes out;
  std::uint64_t buffer = 0;
  unsigned bits = 0;
  unsigned width = kMinCodeSize + 1;
  auto put = [&](unsigned code) {
    buffer |= static_cast<std::uint64_t>(code) << bits;
    bits += width;
    while (bits >= 8) {
      out.push_back(static_cast<std::uint8_t>(buffer));
      buffer >>= 8;
      bits -= 8;
    }
  };
  // The decoder's state: the next free code and the width it reads with.
  unsigned next = kFirstString;
  put(kClear);
  std::uint64_t length = 1;  // of the string sent last
  put(0);
  pixels -= 1;
  while (pixels > 0) {
    unsigned code;
    std::uint64_t string_length;
    if (next < 4096) {
      code = next;  // the code being defined: the last string and one more value
      string_length = length + 1;
    } else {
      // Code c stands for c - kFirstString + 2 values.
      string_length = std::min<std::uint64_t>(pixels, 4095 - kFirstString + 2);
      code = string_length == 1 ? 0 : static_cast<unsigned>(kFirstString + string_length - 2);
    }
    if (string_length > pixels) {
      string_length = pixels;
      code = string_length == 1 ? 0 : static_cast<unsigned>(kFirstString + string_length - 2);
    }
    put(code);
    if (next < 4096) ++next;
    if (next >= (1u << width) && width < 12) ++width;
    length = string_length;
    pixels -= string_length;
  }
  put(kClear + 1);
  if (bits > 0) out.push_back(static_cast<std::uint8_t>(buffer));
  return out;
}

GifBytes SubBlocks(const GifBytes& data) {
  GifBytes out;
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - at);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  out.push_back(0);
  return out;
}

GifBuilder& GifBuilder::Signature(const std::string& six_bytes) {
  signature_ = six_bytes;
  return *this;
}

GifBuilder& GifBuilder::Screen(int width, int height) {
  screen_width_ = width;
  screen_height_ = height;
  return *this;
}

GifBuilder& GifBuilder::GlobalTable(std::vector<std::uint32_t> colours) {
  global_table_ = std::move(colours);
  return *this;
}

GifBuilder& GifBuilder::Image(const GifImage& image) {
  blocks_.push_back(0x2C);
  PutWord(blocks_, image.left);
  PutWord(blocks_, image.top);
  PutWord(blocks_, image.width);
  PutWord(blocks_, image.height);
  std::uint8_t flags = 0;
  if (!image.local_table.empty()) flags |= 0x80 | TableSizeField(image.local_table.size());
  if (image.interlaced) flags |= 0x40;
  blocks_.push_back(flags);
  if (!image.local_table.empty()) PutTable(blocks_, image.local_table);

  int min_code_size = image.min_code_size;
  if (min_code_size == 0) {
    const std::vector<std::uint32_t>& table =
        image.local_table.empty() ? global_table_ : image.local_table;
    std::size_t symbols = std::max<std::size_t>(table.size(), 4);
    for (std::uint8_t index : image.indices) symbols = std::max<std::size_t>(symbols, index + 1u);
    min_code_size = 2;
    while ((std::size_t{1} << min_code_size) < symbols) ++min_code_size;
  }

  // Rows are stored interlaced only when the picture is complete; a shorter
  // list of indices (a truncated picture) goes out as it is.
  std::vector<std::uint8_t> stored = image.indices;
  const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
  if (image.interlaced && image.indices.size() == pixels && pixels > 0) {
    stored.clear();
    for (int y : InterlacedRowOrder(image.height)) {
      const auto row = image.indices.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
      stored.insert(stored.end(), row, row + image.width);
    }
  }
  blocks_.push_back(static_cast<std::uint8_t>(min_code_size));
  const GifBytes data = SubBlocks(LzwEncode(stored, min_code_size));
  blocks_.insert(blocks_.end(), data.begin(), data.end());
  return *this;
}

GifBuilder& GifBuilder::Screen(int width, int height, int background_index) {
  background_index_ = background_index;
  return Screen(width, height);
}

GifBuilder& GifBuilder::GraphicControl(int delay, int transparent_index, int disposal) {
  const std::uint8_t flags =
      static_cast<std::uint8_t>((transparent_index >= 0 ? 0x01 : 0x00) | ((disposal & 0x07) << 2));
  const GifBytes body = {0x21,
                         0xF9,
                         0x04,
                         flags,
                         static_cast<std::uint8_t>(delay & 0xFF),
                         static_cast<std::uint8_t>((delay >> 8) & 0xFF),
                         static_cast<std::uint8_t>(transparent_index >= 0 ? transparent_index : 0),
                         0x00};
  blocks_.insert(blocks_.end(), body.begin(), body.end());
  return *this;
}

GifBuilder& GifBuilder::Comment(const std::string& text) {
  return Extension(0xFE, GifBytes(text.begin(), text.end()));
}

GifBuilder& GifBuilder::Extension(std::uint8_t label, const GifBytes& data) {
  blocks_.push_back(0x21);
  blocks_.push_back(label);
  const GifBytes framed = SubBlocks(data);
  blocks_.insert(blocks_.end(), framed.begin(), framed.end());
  return *this;
}

GifBuilder& GifBuilder::Raw(const GifBytes& bytes) {
  blocks_.insert(blocks_.end(), bytes.begin(), bytes.end());
  return *this;
}

GifBuilder& GifBuilder::Trailer(std::uint8_t byte) {
  blocks_.push_back(byte);
  return *this;
}

GifBytes GifBuilder::Bytes() const {
  GifBytes out(signature_.begin(), signature_.end());
  PutWord(out, screen_width_);
  PutWord(out, screen_height_);
  std::uint8_t flags = 0;
  if (!global_table_.empty()) flags = 0x80 | TableSizeField(global_table_.size());
  out.push_back(flags);
  out.push_back(static_cast<std::uint8_t>(background_index_));  // background colour index
  out.push_back(0);  // pixel aspect ratio
  if (!global_table_.empty()) PutTable(out, global_table_);
  out.insert(out.end(), blocks_.begin(), blocks_.end());
  return out;
}

void GifBuilder::WriteTo(const std::filesystem::path& path) const {
  const GifBytes bytes = Bytes();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace testing_support
