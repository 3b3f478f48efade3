#include "platform/system.h"

#include "platform/files.h"

namespace platform {

std::string TrimSystemText(std::string text) {
  while (!text.empty()) {
    const auto last = static_cast<unsigned char>(text.back());
    if (last > ' ' && last != '.') break;
    text.pop_back();
  }
  return text;
}

void WriteWholeFile(const std::filesystem::path& path, std::initializer_list<ConstBytes> pieces) {
  ExclusiveFile file = ExclusiveFile::Create(path);
  file.Write(pieces);
  file.Close();
}

}  // namespace platform
