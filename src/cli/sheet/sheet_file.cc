#include "cli/sheet/sheet_file.h"

#include <system_error>

#include "engine/export/export_folder.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/stop_request.h"
#include "platform/system.h"

namespace cli {
namespace {

std::string Quoted(const std::filesystem::path& path) {
  std::string text(1, '"');
  text += platform::DisplayPath(path);
  text += '"';
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

std::string SheetGeneratorTag() {
  return std::string("<meta name=\"generator\" content=\"") + kSheetGenerator + "\">";
}

bool IsContactSheet(const std::vector<std::uint8_t>& page) {
  const std::string text = Lower(std::string(page.begin(), page.end()));
  const std::size_t head_end = text.find("</head>");
  const std::size_t tag = text.find(Lower(SheetGeneratorTag()));
  return tag != std::string::npos && head_end != std::string::npos && tag < head_end;
}

std::string SheetRefusal(const std::filesystem::path& sheet,
                         const std::filesystem::path& export_folder,
                         const std::vector<std::filesystem::path>& inputs) {
  return SheetRefusal(sheet, export_folder, inputs, "the contact sheet", "a contact sheet", IsContactSheet);
}

std::string SheetRefusal(const std::filesystem::path& sheet,
                         const std::filesystem::path& export_folder,
                         const std::vector<std::filesystem::path>& inputs, const std::string& named,
                         const std::string& kind, bool (*is_ours)(const std::vector<std::uint8_t>&)) {
  const std::string what = named + " " + Quoted(sheet);
  const std::filesystem::path folder = platform::NormalPath(sheet).parent_path();
  // The export folder itself may be missing yet: the run creates it, and the
  // sheet is written only after a run that succeeded.
  if (!platform::FolderExists(folder) && !platform::SameFile(folder, export_folder))
    return what + " cannot be written: its folder " + Quoted(folder) + " does not exist";
  if (platform::FolderExists(sheet)) return what + " is a folder";
  for (const std::filesystem::path& input : inputs)
    if (platform::SameFile(sheet, input)) return what + " is an input GIF of this run";
  if (engine::IsExportSetFile(sheet, export_folder))
    return what + " is a file of the export folder (liste.txt or a frame file)";
  if (!platform::EntryExists(sheet)) return {};
  bool ours = false;
  try {
    ours = is_ours(platform::ReadFileShared(sheet));
  } catch (const platform::Exception&) {
    ours = false;  // a dangling link, a pipe, a file we may not read
  }
  if (!ours)
    return what + " is a file that tessevar-convert did not write (it replaces only " + kind + " of its own)";
  return {};
}

void WriteSheetFile(const std::filesystem::path& sheet, const std::string& text) {
  // A run killed while it wrote a sheet here left its temporary file beside
  // it; it is removed now, as the export folder's are at the start of a run
  // (only files of the temporary-name pattern whose process no longer runs).
  platform::RemoveStaleTemporaryFiles(platform::AbsolutePath(sheet).parent_path());
  // Replaced whole, as every file the program writes: a failure leaves an
  // old sheet whole, a link at the path is replaced, not written through.
  platform::ExclusiveFile file = platform::ExclusiveFile::Create(sheet);
  file.Write(text.data(), text.size());
  // A stop asked for meanwhile: the temporary file goes with `file`, and an
  // older sheet stays whole.
  platform::ThrowIfStopRequested();
  file.Close();
}

}  // namespace cli
