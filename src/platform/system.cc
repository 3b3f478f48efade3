/*
 * Writes whole files in one call and manages the temporary names that such writes go through.
 * TemporaryPathBeside puts the writer's process id into the name, and TemporaryFileOwner reads it
 * back, so RemoveStaleTemporaryFiles can delete what an ended process left behind. The two must
 * agree on the name's form. File steps are reported through one hook, which does nothing until it
 * is set.
 */
#include "platform/system.h"

#include <atomic>
#include <charconv>
#include <system_error>

#include "platform/files.h"
#include "platform/seams.h"

namespace platform {

std::string TrimSystemText(std::string text) {
  while (!text.empty()) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not count as negative and get trimmed where
    // char is signed.
    const auto last = static_cast<unsigned char>(text.back());
    if (last > ' ' && last != '.') break;
    text.pop_back();
  }
  return text;
}

void WriteWholeFile(const std::filesystem::path& path, std::initializer_list<ConstBytes> pieces,
                    const std::filesystem::path& shown) {
  ExclusiveFile file = ExclusiveFile::Create(path, shown);
  file.Write(pieces);
  // The rename to the final name happens here; without it the destructor would discard the new
  // file.
  file.Close();
}

KeptFile WriteNewFileKept(const std::filesystem::path& path, std::initializer_list<ConstBytes> pieces,
                          const std::filesystem::path& shown) {
  ExclusiveFile file = ExclusiveFile::CreateNew(path, shown);
  file.Write(pieces);
  return file.CloseKept();
}

KeptFile& KeptFile::operator=(KeptFile&& other) noexcept {
  // Assigning to itself would otherwise close the handle and lose it.
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    // Only one object may close the handle.
    other.handle_ = kNone;
  }
  return *this;
}

namespace {

constexpr std::string_view kTemporaryPrefix = ".tessevar-";
constexpr std::string_view kTemporarySuffix = ".tmp";

void (*file_step_hook)(FileStep, const std::filesystem::path&) = nullptr;

}  // namespace

void SetFileStepHookForTesting(void (*hook)(FileStep step, const std::filesystem::path& path)) {
  file_step_hook = hook;
}

void FileStepDone(FileStep step, const std::filesystem::path& path) {
  if (file_step_hook != nullptr) file_step_hook(step, path);
}

std::filesystem::path TemporaryPathBeside(const std::filesystem::path& path) {
  // The process id tells a later run whether the file's writer still runs;
  // the number keeps the files of one process (the converter writes on two
  // threads) apart. O_EXCL (CREATE_NEW) makes sure a name is never shared.
  static std::atomic<unsigned long long> next{0};
  std::string name(kTemporaryPrefix);
  name += std::to_string(CurrentProcessId()) + "-" + std::to_string(next.fetch_add(1)) +
          std::string(kTemporarySuffix);
  std::filesystem::path temporary = path;
  // The same folder means the same file system, which the later rename needs.
  temporary.replace_filename(name);
  return temporary;
}

unsigned long TemporaryFileOwner(const std::string& name) {
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return 0;
  // ".tessevar-412-7.tmp" leaves "412-7", owner 412. Prefix and suffix cannot overlap, so the
  // length never wraps below zero.
  const std::string_view middle = std::string_view(name).substr(
      kTemporaryPrefix.size(), name.size() - kTemporaryPrefix.size() - kTemporarySuffix.size());
  const std::size_t dash = middle.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == middle.size()) return 0;
  auto all_digits = [](std::string_view text) {
    return text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!all_digits(middle.substr(0, dash)) || !all_digits(middle.substr(dash + 1))) return 0;
  unsigned long owner = 0;
  const auto [end, error] = std::from_chars(middle.data(), middle.data() + dash, owner);
  // An id too large for the type gives 0, nobody's file, and so is left alone.
  if (error != std::errc() || end != middle.data() + dash) return 0;
  return owner;
}

std::error_code MakeFolderPath(const std::filesystem::path& path) {
  std::error_code error;
  const bool made = std::filesystem::create_directories(path, error);
  // A folder that already stood there is success too, but no step is reported.
  if (!error && made) FileStepDone(FileStep::FolderMade, path);
  return error;
}

void RemoveStaleTemporaryFiles(const std::filesystem::path& folder) {
  for (const FolderEntry& entry : ListFolder(folder)) {
    const unsigned long owner = TemporaryFileOwner(entry.name);
    // A link or a folder of that name is nobody's temporary file of ours.
    if (owner == 0 || !entry.regular_file || ProcessRunning(owner)) continue;
    // The name is ASCII: the pattern allows nothing else.
    RemoveFile(folder / entry.name);
  }
}

}  // namespace platform
